// Touch steering of the bull: a one-finger drag moves the bull sideways inside its running rig,
// along the rig's local x, within 5 units of the centre line, and yaws it while the finger moves.
// It also owns three moments of a run: the start ("Angry", the rig moving 1.5 s later), the glide
// back to the centre line when steering ends, and the stop at the finish point ("Dance").
//
// Every position and rotation it reads or writes is the bull's local one, relative to the rig.
// Other code recognises the bull by this component and finds the bull through `instance`.
#pragma once
#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/scene/object.h"

namespace game {

class PlayerMove : public engine::Component {
 public:
  // The scene's steering component, set at creation; the last one wins: the bull created last is
  // the one the player steers (an older one is on its way out with its scene or template).
  static inline engine::Ref<PlayerMove> instance;

  float swipeSpeed = 0.0f;                  // local units per second per pixel of finger movement
  engine::Ref<engine::Object> parent;       // the running rig, which carries the path follower
  engine::Ref<engine::Animator> mAnimatior; // the bull's animations
  engine::Ref<engine::Object> smokeEffect;  // shown while the bull runs
  engine::Touch touch;                      // touch 0 of the last frame with exactly one touch
  bool isGameStart = false;                 // a run has started; must be false for a tap to start one
  float turnSpeed = 0.0f;                   // yaw rate while dragging, degrees per second
  bool isRight = false;                     // the last decided steering direction
  bool isLeft = false;
  engine::Quat startRotation = engine::kIdentity;  // the local rotation before the first frame
  float tparam = 0.0f;                      // progress of the centring, 0 to 1; never reset
  float speedModifier = 0.3f;               // growth of tparam per second
  bool isDragging = false;                  // a finger is down

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override { AddTouch(); }

  void AddTouch();
  void MoveVector(float value);    // `value` is not used: the move comes from the touch's delta
  void RotatePlayer(float value);  // Euler (-11 x value, 180, 0)
  void InItGame();                 // the rig stands still in the lobby
  void StartGame();
  void StopBull();
  void PositionCenter();

  using engine::Component::StartRoutine;
  engine::Routine StartRoutine();
  // The glide to the centre line; its steps do not depend on `bull`.
  engine::Routine CenterPosiiton(engine::Ref<engine::Object> bull);

  static constexpr float kSideLimit = 5.0f;  // local units either side of the centre line
};

}  // namespace game
