// Puts the bottom banner ad up when its scene starts, unless one is on screen already (it stays
// across scene loads). The ads service itself is initialised by the boot loader.
#pragma once
#include "engine/scene/component.h"

namespace game {

class AdManager : public engine::Component {
 public:
  void OnStart() override;
  void ShowBanner();  // bottom, smart banner (the screen's width)
};

}  // namespace game
