#include "game/bull/player_move.h"

#include "engine/path/path_follower.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/core/require.h"

namespace game {

using engine::Input;
using engine::TouchPhase;

static const auto registeredPlayerMove = engine::Register<PlayerMove>("PlayerMove")
                            .Field("swipeSpeed", &PlayerMove::swipeSpeed)
                            .Field("parent", &PlayerMove::parent)
                            .Field("mAnimatior", &PlayerMove::mAnimatior)
                            .Field("smokeEffect", &PlayerMove::smokeEffect)
                            .Field("isGameStart", &PlayerMove::isGameStart)
                            .Field("turnSpeed", &PlayerMove::turnSpeed)
                            .Field("isRight", &PlayerMove::isRight)
                            .Field("isLeft", &PlayerMove::isLeft)
                            .Field("tparam", &PlayerMove::tparam)
                            .Field("speedModifier", &PlayerMove::speedModifier)
                            .Field("isDragging", &PlayerMove::isDragging);

void PlayerMove::OnCreate() {
  smokeEffect->SetActive(false);
  instance = engine::Ref<PlayerMove>(this);
}

void PlayerMove::OnStart() {
  Invoke("InItGame", 0.1f, [this] { InItGame(); });
  // Taken once here, as the pose that a resting finger brings back during a drag.
  startRotation = GetObject().LocalRotation();
}

void PlayerMove::AddTouch() {
  if (Input::TouchCount() != 1) return;
  touch = Input::GetTouch(0);
  engine::Object& bull = GetObject();
  switch (touch.phase) {
    case TouchPhase::Began:
      isDragging = true;
      break;
    case TouchPhase::Moved:
      // A finger that was not seen going down, or a run that has not started, moves nothing. With
      // both direction flags still false, the first moved frame only picks a side.
      if (!isDragging || !isGameStart) break;
      // Move and turn the way the previous moved frame decided, then decide for the next one.
      if (isRight) {
        MoveVector(0.0f);
        bull.Rotate({0.0f, turnSpeed * engine::Time::deltaTime, 0.0f});
      }
      if (isLeft) {
        MoveVector(0.0f);
        bull.Rotate({0.0f, -turnSpeed * engine::Time::deltaTime, 0.0f});
      }
      // The delta is compared with the bull's position, not with 0.
      if (touch.deltaPosition.x > bull.LocalPosition().x) {
        isRight = true;
        isLeft = false;
      } else if (touch.deltaPosition.x < bull.LocalPosition().x) {
        isRight = false;
        isLeft = true;
      }
      break;
    case TouchPhase::Stationary:
      bull.SetLocalRotation(startRotation);
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      MoveVector(0.0f);
      // Lifting the finger sets the fixed facing (0, 180, 0), whereas a resting finger restores
      // startRotation.
      RotatePlayer(0.0f);
      isDragging = false;
      break;
  }
}

void PlayerMove::MoveVector(float /*value*/) {
  engine::Object& bull = GetObject();
  engine::Vec3 p = bull.LocalPosition();
  // With swipeSpeed 2, a 30 pixel delta and a 0.02 s frame the step is 1.2 units. From x = 4.5
  // that gives 5.7, which the limit below brings back to 5; y and z stay as they were.
  p.x = p.x + (touch.deltaPosition.x * swipeSpeed) * engine::Time::deltaTime;
  bull.SetLocalPosition(p);
  if (p.x > kSideLimit) {
    p.x = kSideLimit;
    bull.SetLocalPosition(p);
  } else if (p.x < -kSideLimit) {
    p.x = -kSideLimit;
    bull.SetLocalPosition(p);
  }
}

void PlayerMove::RotatePlayer(float value) { GetObject().SetLocalEulerAngles({-11.0f * value, 180.0f, 0.0f}); }

void PlayerMove::InItGame() { Require<engine::PathFollower>(*parent, "PathFollower").SetEnabled(false); }

// The inner call, without arguments, creates the coroutine; the outer one is the engine's
// overload, which runs it.
void PlayerMove::StartGame() { StartRoutine(StartRoutine()); }

engine::Routine PlayerMove::StartRoutine() {
  smokeEffect->SetActive(false);
  Require<engine::PathFollower>(*parent, "PathFollower").SetEnabled(false);
  mAnimatior->SetTrigger("Angry");
  // The follower stays off during this wait, so the bull plays its animation on the spot, and the
  // smoke appears only once the rig moves.
  co_await engine::WaitSeconds{1.5f};
  Require<engine::PathFollower>(*parent, "PathFollower").SetEnabled(true);
  smokeEffect->SetActive(true);
}

void PlayerMove::StopBull() {
  smokeEffect->SetActive(false);
  Require<engine::PathFollower>(*parent, "PathFollower").SetEnabled(false);
  mAnimatior->SetTrigger("Dance");
}

void PlayerMove::PositionCenter() {
  auto* follower = GetObject().GetComponentInParent<engine::PathFollower>();
  if (!follower) throw engine::Fault(GetObject().Name() + " has no PathFollower on itself or above it");
  StartRoutine(CenterPosiiton(engine::Ref<engine::Object>(&follower->GetObject())));
}

engine::Routine PlayerMove::CenterPosiiton(engine::Ref<engine::Object> /*bull*/) {
  while (tparam < 1.0f) {
    tparam += engine::Time::deltaTime * speedModifier;
    engine::Object& self = GetObject();
    engine::Vec3 p = self.LocalPosition();
    // Each frame closes a tenth of the remaining distance: 5, 4.5, 4.05 and so on. tparam sets
    // only how long this lasts, about 3.3 s at a speedModifier of 0.3, and not the size of a step.
    p.x = p.x + (0.0f - p.x) * 0.1f;
    self.SetLocalPosition(p);
    co_await engine::EndOfFrame{};
  }
}

}  // namespace game
