#include "game/flow/effects_manager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "engine/render/mesh_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/level/particle_spawner.h"

namespace game {

static const auto registeredEffectsManager = engine::Register<EffectsManager>("EffectsManager")
                            .Field("currentProgress", &EffectsManager::currentProgress)
                            .Field("maxProgress", &EffectsManager::maxProgress)
                            .Field("_textPopUp", &EffectsManager::_textPopUp)
                            .Field("_carExplosionMat", &EffectsManager::_carExplosionMat)
                            .Field("_particleSpawner", &EffectsManager::_particleSpawner);

namespace {

constexpr float kPopUpHeight = 5.0f;
constexpr float kRiseStep = 0.01f;    // each step blends a tenth of the way towards 0.01 higher
constexpr float kRiseBlend = 0.1f;
constexpr float kRiseRate = 0.3f;     // of the time step, summed until it reaches 1

EffectsManager::TargetFlashFinder& FlashFinder() {
  static EffectsManager::TargetFlashFinder finder;
  return finder;
}

int ParseScore(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) throw engine::Fault("DoFloatingText: \"" + text + "\" is not a decimal integer");
  return value;
}

}  // namespace

EffectsManager::TargetFlashFinder EffectsManager::SetTargetFlashFinder(TargetFlashFinder finder) {
  return std::exchange(FlashFinder(), std::move(finder));
}

void EffectsManager::RequestSpawnParticle(int index, const engine::Vec3& pos) {
  _particleSpawner->Spawn(index, pos, GetObject());
}

void EffectsManager::DoFloatingText(const engine::Vec3& position, const std::string& text, const engine::Color& c,
                                    const engine::Quat& rot) {
  (void)c;
  if (const TargetFlashFinder& finder = FlashFinder())
    if (engine::Animator* flash = finder()) flash->SetTrigger("FlashText");

  engine::Object& popUp =
      engine::Instantiate(*_textPopUp, {position.x, position.y + kPopUpHeight, position.z}, rot);
  popUp.SetParent(&GetObject(), true);
  auto* label = popUp.GetComponent<engine::TextMesh>();
  if (!label) throw engine::Fault("the floating text " + _textPopUp.Key() + " has no TextMesh on its root");
  label->SetText("+$" + text);

  // The rise runs to its end within this call: 1 / (0.3 x step) steps, 167 at a 0.02 s physics
  // step. A step of 0 (a paused game) would never end it; it rises as the physics step would.
  const float step = engine::Time::deltaTime > 0.0f ? engine::Time::deltaTime : engine::Time::kFixedStep;
  float sum = 0.0f;
  while (sum < 1.0f) {
    engine::Vec3 p = popUp.Position();
    p.y = p.y + (p.y + kRiseStep - p.y) * kRiseBlend;
    popUp.SetPosition(p);
    sum += kRiseRate * step;
  }

  ModifyGameProgress(ParseScore(text));
}

void EffectsManager::ModifyGameProgress(int amount) {
  const long long sum = static_cast<long long>(currentProgress) + amount;
  currentProgress = static_cast<int>(
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  OnDamagedIncreased.Invoke(Fraction());
}

void EffectsManager::ChangeCarMaterial(engine::Object& Car) {
  // A car model built of parts carries its body's renderer on a child: the first one found.
  auto* renderer = Car.GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = Car.GetComponentInChildren<engine::MeshRenderer>();
  if (!renderer) throw engine::Fault("ChangeCarMaterial: " + Car.Name() + " has no MeshRenderer");
  renderer->SetMaterial(_carExplosionMat);
}

float EffectsManager::Fraction() const {
  // No target gives no fraction to divide out; the end-of-run rule sees any score as enough.
  if (maxProgress <= 0) return 1.0f;
  return static_cast<float>(currentProgress) / static_cast<float>(maxProgress);
}

}  // namespace game
