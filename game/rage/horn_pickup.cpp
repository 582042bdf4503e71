/*
 * Counts a horn pick-up asked for by name or by the H key, both ending in CountHornPickup. That
 * function finds the horns and the rage counter before touching either, so a scene lacking one of
 * them changes nothing. An engine::Fault raised on the way becomes a logged line and a false
 * result.
 */
#include "game/rage/horn_pickup.h"

#include <string>

#include "engine/input/input.h"
#include "engine/runtime/log.h"
#include "game/core/tags.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"

namespace game {

namespace {

// Counts a horn pick-up in every frame in which the H key went down.
class PickupKey : public engine::System {
 public:
  void Animate(engine::Scene&) override {
    if (engine::Input::GetKeyDown(engine::Key::H)) CountHornPickup();
  }
};

}  // namespace

bool CountHornPickup() {
  Horns* horns = Horns::instance.Get();
  RageMode* rage = RageMode::Instance().Get();
  if (!horns || !rage) {
    engine::Log::Error(std::string("A horn pick-up was not counted: the scene has no ") + (horns ? "RageMode" : "Horns"));
    return false;
  }
  try {
    // The horns must grow first: a count that takes the counter from 30 to 31 turns rage mode on,
    // and IncreaseHorns returns at once in rage mode.
    horns->IncreaseHorns();
    rage->IncreaseHornCount();
  } catch (const engine::Fault& fault) {
    engine::Log::Error(std::string("A horn pick-up stopped: ") + fault.what());
    return false;
  }
  return true;
}

bool CountPickup(std::string_view item) {
  if (item == tags::Horn) return CountHornPickup();
  engine::Log::Error("No pick-up is named '" + std::string(item) + "' (the one there is: Horn)");
  return false;
}

void InstallPickupAids(engine::Engine& engine) {
  engine::Input::SetPickupHandler(&CountPickup);
  // Without this check a second install would add a second PickupKey, and one press would count
  // twice.
  if (!engine.GetSystem<PickupKey>()) engine.AddSystem<PickupKey>();
}

}  // namespace game
