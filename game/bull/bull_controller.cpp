#include "game/bull/bull_controller.h"

#include "engine/input/input.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace game {

using engine::Time;
using engine::Vec3;

static const auto registeredBullController = engine::Register<BullController>("BullController")
                            .Field("mController", &BullController::mController)
                            .Field("forwardSpeed", &BullController::forwardSpeed)
                            .Field("horSpeed", &BullController::horSpeed)
                            .Field("clampMin", &BullController::clampMin)
                            .Field("clampMax", &BullController::clampMax)
                            .Field("rotationAngle", &BullController::rotationAngle)
                            .Field("jumpPower", &BullController::jumpPower)
                            .Field("yVelocity", &BullController::yVelocity)
                            .Field("isJump", &BullController::isJump)
                            .Field("swipeUp", &BullController::swipeUp)
                            .Field("anim", &BullController::anim)
                            .Field("smokeBottom", &BullController::smokeBottom)
                            .Field("hornsInstance", &BullController::hornsInstance)
                            .Field("controlsHandle", &BullController::controlsHandle)
                            .Field("onNavmesh", &BullController::onNavmesh)
                            .Field("target", &BullController::target)
                            .Field("hasMove", &BullController::hasMove)
                            .Field("mValue", &BullController::mValue)
                            .Field("mVelocity", &BullController::mVelocity);

// If several are created, the latest one becomes the instance.
void BullController::OnCreate() { instance = engine::Ref<BullController>(this); }

void BullController::OnStart() {
  // Both normally give back the component already referenced.
  anim = engine::Ref<engine::Animator>(anim->GetObject().GetComponent<engine::Animator>());
  if (hornsInstance) hornsInstance = engine::Ref<Horns>(hornsInstance->GetObject().GetComponent<Horns>());
}

void BullController::OnFrame() {
  swipeUp = engine::Input::GetKeyDown(engine::Key::Space);
  // onNavmesh wins over hasMove. With neither set the speed is left alone, so the zero set by the
  // start routine lasts through its wait.
  if (onNavmesh)
    forwardSpeed = 0.0f;
  else if (hasMove)
    forwardSpeed = kRunSpeed;
  Jump();
}

void BullController::Jump() {
  const engine::CharacterController& controller = *mController;
  if (controller.IsGrounded()) {
    // A grounded frame while the body still rises, as right after take-off, does not clear the
    // flag.
    if (controller.Velocity().y < -0.1f) isJump = false;
    if (!swipeUp) return;
    engine::Log::Info("Jumping");
    yVelocity = jumpPower;
    isJump = true;
  } else {
    // With jumpPower 0.5 and a frame of 0.02 s, the step drops by 0.02 each airborne frame. On the
    // ground without a jump it keeps its last value.
    yVelocity = yVelocity + jumpPower * -2.0f * Time::deltaTime;
    isJump = false;
  }
}

void BullController::MoveBull(float value) {
  engine::CharacterController& controller = *mController;
  engine::Object& body = controller.GetObject();
  const float dt = Time::deltaTime;
  switch (controlsHandle) {
    case 0: {
      // Turned before Forward() is read, so this move already follows the new heading. An input of
      // 1 over 0.02 s turns by 1.
      body.Rotate({0.0f, (mValue + value) * 50.0f * dt, 0.0f});
      const Vec3 forward = body.Forward();  // its vertical part is not used
      controller.Move({forward.x * forwardSpeed * dt, yVelocity, forward.z * forwardSpeed * dt});
      break;
    }
    // Along world +x or -x, the forward part scaled like direction 0's: forwardSpeed x frame time.
    case 1: controller.Move({forwardSpeed * dt, yVelocity, -(dt * value * horSpeed)}); break;
    case -1: controller.Move({-(forwardSpeed * dt), yVelocity, dt * value * horSpeed}); break;
    default: break;
  }
}

// Sets an absolute yaw, replacing the whole rotation, where MoveBull adds to it. A value of 10
// gives 10, 100 or -80 degrees for directions 0, 1 and -1.
void BullController::RotateBull(float value) {
  float yaw = 0.0f;
  switch (controlsHandle) {
    case 0: yaw = value; break;
    case 1: yaw = value + 90.0f; break;
    case -1: yaw = value - 90.0f; break;
    default: return;
  }
  mController->GetObject().SetRotation(engine::AngleAxis(yaw, {0.0f, 1.0f, 0.0f}));
}

void BullController::OnPlay() { StartRoutine(OnPlayRoutine()); }

engine::Routine BullController::OnPlayRoutine() {
  smokeBottom->SetActive(false);
  // Cleared along with the speed because OnFrame keeps running during the wait and would otherwise
  // restore kRunSpeed.
  hasMove = false;
  forwardSpeed = 0.0f;
  anim->SetTrigger("Angry");
  co_await engine::WaitSeconds{kStartWait};
  smokeBottom->SetActive(true);
  hasMove = true;
  forwardSpeed = kRunSpeed;
}

}  // namespace game
