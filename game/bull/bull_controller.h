// The locomotion bull: a bull on a capsule character controller instead of the running rig. It
// keeps the forward speed (25 once the start routine has run), a jump with its own gravity, a move
// for three running directions and a rotate for them, and the start routine. Scenes bind MoveBull
// and OnPlay to controls; the turn volumes of the collision rules set controlsHandle.
#pragma once
#include "engine/anim/animator.h"
#include "engine/physics/character_controller.h"
#include "engine/scene/object.h"
#include "game/rage/horns.h"

namespace game {

class BullController : public engine::Component {
 public:
  static inline engine::Ref<BullController> instance;  // the scene's locomotion bull, set at creation

  engine::Ref<engine::CharacterController> mController;  // the body that is moved and turned
  float forwardSpeed = 0.0f;    // units per second in direction 0 (and along world x in 1 and -1)
  float horSpeed = 0.0f;        // sideways speed factor in directions 1 and -1
  float clampMin = 0.0f;        // not read by any operation
  float clampMax = 0.0f;        // not read by any operation
  float rotationAngle = 0.0f;   // not read by any operation
  float jumpPower = 0.0f;       // the vertical step at the start of a jump; twice this is the fall rate
  float yVelocity = 0.0f;       // the vertical step of each move
  bool isJump = false;          // a jump has started; cleared in the air, and on the ground once falling
  bool swipeUp = false;         // the jump key went down this frame
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::Object> smokeBottom;  // the smoke under the bull while it runs
  engine::Ref<Horns> hornsInstance;         // not otherwise read
  std::int32_t controlsHandle = 0;          // 0 along its own heading, 1 along world +x, -1 along world -x
  bool onNavmesh = false;                   // while true the forward speed is held at 0
  engine::Ref<engine::Object> target;       // not read by any operation
  bool hasMove = false;                     // the start routine has finished, so the bull runs
  float mValue = 0.0f;                      // a constant turn input added in direction 0
  engine::Vec3 mVelocity{0.0f};             // not read by any operation

  static constexpr float kRunSpeed = 25.0f;
  static constexpr float kStartWait = 1.6f;  // seconds of the start routine's "Angry"

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  void Jump();
  void MoveBull(float value);   // the turn (direction 0) or sideways (1, -1) input
  void RotateBull(float value); // degrees
  void OnPlay();
  engine::Routine OnPlayRoutine();
};

}  // namespace game
