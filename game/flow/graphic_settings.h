// Picks the graphics quality level from the device's memory, once, before its first frame:
// 1024 MB or less gives 0, 1025 to 2048 gives 1, 6144 or more gives 4; in between the level
// stays as the project sets it (engine::DeviceInfo::kDefaultQuality). The graphics memory is
// measured and not used. A level the player pinned (--quality) is left alone by the device.
#pragma once
#include "engine/scene/component.h"

namespace game {

class GraphicSettings : public engine::Component {
 public:
  int deviceMem = 0;  // system memory, MB
  int deviceRam = 0;  // graphics memory, MB

  void OnStart() override;
};

}  // namespace game
