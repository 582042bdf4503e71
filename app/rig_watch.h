// Whether the running rig advanced during the last frame, for the report: the rig's distance
// travelled after the frame's fixed steps against the same after the last frame that had any.
// A frame without a fixed step (a 60 Hz frame now and then, at 50 fixed steps a second) keeps
// the answer of the frame before, so a rig running at a steady speed always reads as moving.
// It stands still when its follower is disabled, at speed 0, or at the end of its track.
#pragma once
#include "engine/runtime/engine.h"

namespace app {

class RigWatch : public engine::System {
 public:
  void PhysicsStep(engine::Scene&, float) override { ++steps_; }
  void PhysicsInterpolate(engine::Scene&) override;
  void SceneDiscarding(engine::Scene&) override;
  bool Moving() const { return moving_; }

 private:
  int steps_ = 0;
  bool known_ = false;  // a distance has been seen in this scene
  double last_ = 0.0;
  bool moving_ = false;
};

}  // namespace app
