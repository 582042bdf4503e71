// Two components that move a camera object after a target; neither changes the field of view.
//   FollowCamera: after all per-frame steps, at the target's world position minus `offset` (world
//     axes, so it does not turn with the target), with the target's world rotation.
//   CameraScript: each frame, 20 units behind the locomotion bull along world z; its x and y keep
//     whatever the scene or an animation gives them.
#pragma once
#include "engine/scene/object.h"

namespace game {

class FollowCamera : public engine::Component {
 public:
  engine::Ref<engine::Object> player;   // the target
  engine::Vec3 offset{0.0f};            // subtracted from the target's world position
  engine::Vec3 newtrans{0.0f};          // not read by any operation

  void OnLateFrame() override;
};

class CameraScript : public engine::Component {
 public:
  static constexpr float kBehind = 20.0f;

  void OnFrame() override;
};

}  // namespace game
