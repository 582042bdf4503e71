#include "game/rage/background_manager.h"

#include <string>

#include "engine/render/render_settings.h"
#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"

namespace game {

static const auto registeredBackgroundManager = engine::Register<BackgroundManager>("BackgroundManager")
                            .Field("colorID", &BackgroundManager::colorID)
                            .Field("cubeMaterial", &BackgroundManager::cubeMaterial)
                            .Field("verticalFogColor", &BackgroundManager::verticalFogColor)
                            .Field("skyboxes", &BackgroundManager::skyboxes)
                            .Field("fogColors", &BackgroundManager::fogColors)
                            .Field("backgroundCubes", &BackgroundManager::backgroundCubes)
                            .Field("rageFog", &BackgroundManager::rageFog)
                            .Field("vertiNormalFog", &BackgroundManager::vertiNormalFog)
                            .Field("verticalRageFog", &BackgroundManager::verticalRageFog)
                            .Field("rageSkyMaterial", &BackgroundManager::rageSkyMaterial);

namespace {

// Entry `id` of a per-theme list; a list shorter than the themes is a set-up fault.
template <class T>
const T& Theme(const std::vector<T>& list, int id, const char* field) {
  // A list of two entries asked for theme 2 throws here instead of reading past its end.
  if (id < 0 || static_cast<std::size_t>(id) >= list.size())
    throw engine::Fault(std::string("BackgroundManager: ") + field + " has no theme " + std::to_string(id) + " (it holds " +
                        std::to_string(list.size()) + ")");
  return list[static_cast<std::size_t>(id)];
}

}  // namespace

void BackgroundManager::OnStart() {
  // Replaces any colorID the template set. Both theme lists need at least kThemeCount entries, or
  // some draws will throw.
  colorID = RandomRange(0, kThemeCount);
  SetRandomBackground();
}

// Draws nothing itself: it applies the theme that colorID already holds, so repeated calls give
// the same sky and fog.
void BackgroundManager::SetRandomBackground() {
  verticalFogColor->SetColor("_Color", vertiNormalFog);
  engine::RenderSettings::SetFogColor(Theme(fogColors, colorID, "fogColors"));
  engine::RenderSettings::SetSkybox(Theme(skyboxes, colorID, "skyboxes"));
  engine::RenderSettings::SetFog(true);
}

// Leaves colorID alone, which is what lets SetRelaxMode find the earlier theme again.
void BackgroundManager::SetRageMode() {
  backgroundCubes->SetTrigger("Rage");
  verticalFogColor->SetColor("_Color", verticalRageFog);
  cubeMaterial->SetColor("_Color", engine::Color::White());
  engine::RenderSettings::SetSkybox(rageSkyMaterial);
  engine::RenderSettings::SetFogColor(rageFog);
  engine::RenderSettings::SetFog(true);
}

void BackgroundManager::SetRelaxMode() {
  backgroundCubes->SetTrigger("Relax");
  SetRandomBackground();
}

}  // namespace game
