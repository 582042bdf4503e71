// Whether the bull is in rage mode now, for the props and people that react differently then. No
// registered RageMode (a scene without one) reads as off.
#pragma once
#include "game/rage/rage_mode.h"

namespace game {

inline bool InRageMode() {
  const RageMode* rage = RageMode::Instance().Get();
  return rage && rage->isRageMode;
}

}  // namespace game
