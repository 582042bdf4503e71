#include "game/flow/graphic_settings.h"

#include "engine/device/device.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredGraphicSettings = engine::Register<GraphicSettings>("GraphicSettings")
                            .Field("deviceMem", &GraphicSettings::deviceMem)
                            .Field("deviceRam", &GraphicSettings::deviceRam);

void GraphicSettings::OnStart() {
  engine::DeviceInfo& info = engine::DeviceServices::GetInfo();
  deviceMem = info.SystemMemoryMB();
  deviceRam = info.GraphicsMemoryMB();
  // The three ranges do not overlap, so at most one call runs: 2048 gives 1, 3000 matches none.
  if (deviceMem <= 1024) info.SetQualityLevel(0);
  if (deviceMem >= 1025 && deviceMem <= 2048) info.SetQualityLevel(1);
  if (deviceMem >= 6144) info.SetQualityLevel(4);
}

}  // namespace game
