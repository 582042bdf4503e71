/*
 * Compares the rig's travelled distance after a frame's fixed steps with the last one kept,
 * dropping it when rig or scene goes.
 */
#include "app/rig_watch.h"

#include "game/flow/game_manager.h"

namespace app {

void RigWatch::PhysicsInterpolate(engine::Scene&) {
  // Zeroed before any return, so steps counted without a rig never carry over.
  const int steps = std::exchange(steps_, 0);
  const game::GameManager* manager = game::GameManager::Instance().Get();
  const engine::PathFollower* rig = manager ? manager->path.Get() : nullptr;
  if (!rig) {
    known_ = moving_ = false;
    return;
  }
  if (steps == 0 && known_) return;
  moving_ = known_ && rig->distanceTravelled != last_;
  last_ = rig->distanceTravelled;
  known_ = true;
}

void RigWatch::SceneDiscarding(engine::Scene&) { known_ = moving_ = false; }

}  // namespace app
