#include "engine/render/render_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/device/device.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto regEnvironment = Register<RenderEnvironment>("RenderEnvironment")
                                       .Field("fog", &RenderEnvironment::fog)
                                       .Field("fogColor", &RenderEnvironment::fogColor)
                                       .Field("fogStart", &RenderEnvironment::fogStart)
                                       .Field("fogEnd", &RenderEnvironment::fogEnd)
                                       .Field("skybox", &RenderEnvironment::skybox)
                                       .Field("ambientLight", &RenderEnvironment::ambientLight);
static const auto regLight = Register<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);

QualityValues QualityFor(int level) {
  static constexpr QualityValues kLevels[DeviceInfo::kQualityLevels] = {
      {0, 0.25f, 120.0f, 1'100'000}, {2, 0.5f, 250.0f}, {4, 1.0f, 0.0f}, {8, 1.0f, 0.0f}, {16, 1.0f, 0.0f}};
  return kLevels[std::clamp(level, 0, DeviceInfo::kQualityLevels - 1)];
}

glm::ivec2 DrawnSize(glm::ivec2 screen, int maxPixels) {
  const glm::ivec2 size = glm::max(screen, glm::ivec2(1));
  const double pixels = static_cast<double>(size.x) * static_cast<double>(size.y);
  if (maxPixels <= 0 || pixels <= maxPixels) return size;
  const double scale = std::sqrt(maxPixels / pixels);
  return glm::max(glm::ivec2(static_cast<int>(size.x * scale), static_cast<int>(size.y * scale)), glm::ivec2(1));
}

QualityValues CurrentQuality() { return QualityFor(DeviceServices::GetInfo().QualityLevel()); }

RenderSettings::RenderSettings() : values(Defaults()) {}

EnvironmentValues RenderSettings::Defaults() {
  EnvironmentValues v;
  v.skybox = MaterialKey::Named("Default-Skybox");
  return v;
}

RenderSettings& RenderSettings::Get() {
  Engine& engine = Engine::Get();
  if (auto* s = engine.GetSystem<RenderSettings>()) return *s;
  return engine.AddSystem<RenderSettings>();
}

// Copies once, at creation: later changes to the component's fields have no effect, and with two
// of them the last created wins.
void RenderEnvironment::OnCreate() {
  EnvironmentValues& v = RenderSettings::Get().values;
  v.fog = fog;
  v.fogColor = fogColor;
  v.fogStart = fogStart;
  v.fogEnd = fogEnd;
  v.skybox = skybox;
  v.ambientLight = ambientLight;
}

}  // namespace engine
