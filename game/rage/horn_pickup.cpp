#include "game/rage/horn_pickup.h"

#include "engine/runtime/log.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"

namespace game {

bool CountHornPickup() {
  Horns* horns = Horns::instance.Get();
  RageMode* rage = RageMode::Instance().Get();
  if (!horns || !rage) {
    engine::Log::Error(std::string("A horn pick-up was not counted: the scene has no ") + (horns ? "RageMode" : "Horns"));
    return false;
  }
  try {
    horns->IncreaseHorns();
    rage->IncreaseHornCount();
  } catch (const engine::Fault& fault) {
    engine::Log::Error(std::string("A horn pick-up stopped: ") + fault.what());
    return false;
  }
  return true;
}

}  // namespace game
