/*
 * Moves camera objects by rewriting their world transform from a target's on each update, with no
 * smoothing.
 */
#include "game/bull/cameras.h"

#include "engine/serialize/registry.h"
#include "game/bull/bull_controller.h"

namespace game {

static const auto regFollow = engine::Register<FollowCamera>("FollowCamera")
                                  .Field("player", &FollowCamera::player)
                                  .Field("offset", &FollowCamera::offset)
                                  .Field("newtrans", &FollowCamera::newtrans);
static const auto regScript = engine::Register<CameraScript>("CameraScript");

void FollowCamera::OnLateFrame() {
  const engine::Object& target = *player;
  // A target at z 50 with offset z 20 puts the camera at z 30; a negative y offset raises it above
  // the target.
  GetObject().SetPosition(target.Position() - offset);
  GetObject().SetRotation(target.Rotation());
}

void CameraScript::OnFrame() {
  // Looked up every frame, so a newly created bull is followed at once; one must exist before this
  // runs.
  const BullController& bull = *BullController::instance;
  engine::Object& self = GetObject();
  const engine::Vec3 p = self.Position();
  self.SetPosition({p.x, p.y, bull.GetObject().Position().z - kBehind});
}

}  // namespace game
