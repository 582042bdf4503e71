// The tutorial. Trigger volumes tagged "Demo" along a level's track are its stops: when the bull
// reaches one, the running rig halts, the stop's panel shows (the n-th stop shows panel n) and the
// Next button waits; Next hides the panel and the rig runs on at the speed it had before the
// first frame. A stop reached in rage mode halts the rig for 0.7 s only, shows no button, and
// leaves the tutorial waiting for good: every later stop of that run is skipped. Each stop's
// collider goes off, so it never fires twice. It sits on the bull's body, which enters the stops.
//
//   Running ──"Demo" volume──> Waiting ──Next──> Running
#pragma once
#include <vector>

#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "game/core/mono_singleton.h"

namespace game {

class DemoMode : public MonoSingletonGeneric<DemoMode> {
 public:
  std::vector<engine::Ref<engine::Canvas>> canvas;  // the tutorial panels, in the order of the stops
  engine::Ref<engine::Object> player;               // the running rig
  engine::Ref<engine::Button> _buttonNext;          // shown only while the rig waits at a stop
  engine::Ref<engine::PathFollower> follow;         // found on `player` before the first frame
  float speed = 0.0f;                               // the rig's speed before the first frame
  int count = 0;                                    // stops reached so far
  bool isDemoStarted = false;                       // a stop is in progress

  static constexpr float kRageStopSeconds = 0.7f;

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  friend struct DemoModeProbe;  // tests
  void NextTutorial();
  void ResetSpeed();
};

}  // namespace game
