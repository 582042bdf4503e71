#include "game/smash/doors.h"

#include "engine/device/device.h"
#include "engine/physics/collider.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/bull/player_move.h"
#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"
#include "game/smash/rage_check.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto regHit = engine::Register<HitDoor>("HitDoor").Field("Cubes", &HitDoor::Cubes);
static const auto regMetal = engine::Register<MetalDoorController>("MetalDoorController");
static const auto regOpen = engine::Register<OpenDoor>("OpenDoor").Field("doorAnimator", &OpenDoor::doorAnimator);

namespace {

// The bull's body carries PlayerMove; nothing else opens or breaks a door.
bool IsBullBody(const engine::Collider& other) { return other.GetObject().GetComponent<PlayerMove>() != nullptr; }

void EndTheRun(engine::Object& bull, const engine::Object& door) {
  GameManager* manager = GameManager::Instance().Get();
  if (!manager) throw engine::Fault("no GameManager to end the run at " + door.Name());
  feedback::Tally().failure = feedback::Failure::Door;
  feedback::Emit(feedback::Cue::Door, door.Position(), 1.0f);
  manager->EndGame(bull, door.Position());
}

}  // namespace

void HitDoor::OnTriggerEnter(engine::Collider& other) {
  if (!IsBullBody(other)) return;
  if (InRageMode()) {
    GetObject().SetActive(false);
    Cubes->SetActive(true);
    SmashTally::Smashed("HitDoor");
    ++feedback::Tally().doors;
    feedback::Emit(feedback::Cue::Door, GetObject().Position(), 1.0f);
    feedback::Emit(feedback::Cue::SmashWood, GetObject().Position(), 1.0f);
    return;
  }
  engine::Log::Info("Plater hit door");
  EndTheRun(other.GetObject(), GetObject());
}

void MetalDoorController::OnTriggerEnter(engine::Collider& other) {
  if (!IsBullBody(other)) return;
  if (InRageMode()) {
    engine::Object* whole = GetObject().Child(0);
    engine::Object* broken = GetObject().Child(1);
    if (!whole || !broken) throw engine::Fault(GetObject().Name() + " needs the whole door and the broken door as children");
    whole->SetActive(false);
    broken->SetActive(true);
    SmashTally::Smashed("MetalDoorController");
    ++feedback::Tally().doors;
    feedback::Emit(feedback::Cue::Door, GetObject().Position(), 1.0f);
    feedback::Emit(feedback::Cue::SmashMetal, GetObject().Position(), 1.0f);
    return;
  }
  EndTheRun(other.GetObject(), GetObject());
}

void OpenDoor::UnlockDoor() { doorAnimator->SetTrigger("OpenDoor"); }

void OpenDoor::OnTriggerExit(engine::Collider& other) {
  if (!IsBullBody(other)) return;
  UnlockDoor();
  engine::DeviceServices::GetHaptics().Pulse(1);
}

}  // namespace game
