// The locomotion bull: the jump and its gravity, the three running directions of MoveBull and
// RotateBull, the 1.6 s start routine, ground alignment, the volume-exit triggers and the
// keyboard walker.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "game/bull/bull_controller.h"
#include "game/bull/locomotion_triggers.h"
#include "game/bull/player_movement.h"
#include "game/bull/player_rotation.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;
using game::BullController;

namespace {

// Step time of the frames. Durations below are counted in it: 79 steps are 1.58 s, and 40 steps at
// speed 25 cover 20 units.
constexpr float kDt = 0.02f;

// Yaw in degrees from y = sin(half angle) and w = cos(half angle). This holds for a rotation about
// the y axis alone; with pitch or roll mixed in, the result is not the heading.
float Yaw(const Quat& q) { return glm::degrees(2.0f * std::atan2(q.y, q.w)); }

class LocomotionTest : public test_support::SceneTest {
 protected:
  Object* bullObject = nullptr;
  Object* smoke = nullptr;
  CharacterController* controller = nullptr;
  Animator* animator = nullptr;
  BullController* bull = nullptr;

  // Input is static state, so it is cleared before the scene is set up and again in TearDown; a
  // key left down by one test would otherwise still be held in the next.
  void SetUp() override {
    Input::Reset();
    SceneTest::SetUp();
  }
  void TearDown() override { Input::Reset(); }

  // A static floor whose top is at y = 0.
  Object& Floor(const Vec3& centre = {0.0f, -0.5f, 0.0f}, const Vec3& size = {200.0f, 1.0f, 200.0f}) {
    Object& floor = scene().CreateObject("Floor");
    floor.SetPosition(centre);
    floor.AddComponent<BoxCollider>().size = size;
    return floor;
  }
  void MakeBull(const Vec3& at = {0.0f, 0.1f, 0.0f}) {
    scene().Build([&] {
      bullObject = &scene().CreateObject("Bull");
      // The volume tests contrast this tag with "Car": JumpController is expected to answer the
      // bull and to ignore the car.
      bullObject->SetTag("Player");
      bullObject->SetPosition(at);
      controller = &bullObject->AddComponent<CharacterController>();
      controller->center = {0.0f, 1.0f, 0.0f};
      smoke = &scene().CreateObject("Smoke", bullObject);
      animator = &bullObject->AddComponent<Animator>();
      bull = &bullObject->AddComponent<BullController>();
      bull->mController = Ref<CharacterController>(controller);
      bull->anim = Ref<Animator>(animator);
      bull->smokeBottom = Ref<Object>(smoke);
      // Becomes yVelocity when a jump starts. It is a distance per move, not per second, which is
      // why the first move of a jump is expected to rise by more than 0.15.
      bull->jumpPower = 0.2f;
      bull->horSpeed = 12.0f;
    });
  }
  // Each step is one engine frame followed by MoveBull(0), the call that displaces the bull. Pass
  // false to run the frame alone, for tests that call MoveBull or Jump themselves or must keep the
  // bull where it is.
  void Step(int frames = 1, bool move = true) {
    for (int i = 0; i < frames; ++i) {
      engine.Frame(kDt);
      if (move) bull->MoveBull(0.0f);
    }
  }
  // Looks through the triggers the animator has recorded, so it tells that one was sent at some
  // time, not how often or in which order. Negative checks therefore have to come before the
  // action that sends the trigger.
  bool Sent(const Animator& a, const std::string& trigger) const {
    for (const auto& t : a.SentTriggers())
      if (t.name == trigger) return true;
    return false;
  }
};

TEST_F(LocomotionTest, AtCreationTheInstanceIsSetAndBeforeTheFirstFrameAnimIsTheAnimatorOfItsObject) {
  MakeBull();
  // Nothing has stepped yet: these values come from creation alone, and the bull can already be
  // reached through the static instance.
  EXPECT_EQ(BullController::instance.Get(), bull);
  EXPECT_EQ(bull->forwardSpeed, 0.0f);
  EXPECT_EQ(bull->yVelocity, 0.0f);
  EXPECT_FALSE(bull->isJump);
  EXPECT_EQ(bull->controlsHandle, 0);
  EXPECT_FALSE(bull->hasMove);
  Step(1, false);
  EXPECT_EQ(bull->anim.Get(), animator);
}

// One Jump step from a given controller state: on the ground (with its vertical velocity) or in
// the air, with or without the jump key.
TEST_F(LocomotionTest, JumpStates) {
  MakeBull();
  // Gets the first-frame work over without moving. The rows below call Jump directly, and no
  // further frame passes between them.
  Step(1, false);
  // The first three rows bracket the landing threshold: -0.5 clears isJump, exactly -0.1 does not.
  // A jump replaces yVelocity with jumpPower, so 0.5 becomes 0.2 and not 0.7. In the air it
  // shrinks to 0.5 - 0.2 x 2 x 0.02 = 0.492, and isJump ends up false there even with an upward
  // velocity.
  const struct {
    const char* name;
    bool grounded;
    float velocityY;
    bool swipeUp;
    bool isJumpBefore;
    bool expectIsJump;
    float expectY;  // yVelocity after, from 0.5 before
    bool logsJumping;
  } cases[] = {
      {"grounded and falling faster than 0.1 clears isJump", true, -0.5f, false, true, false, 0.5f, false},
      {"grounded at exactly -0.1 keeps isJump", true, -0.1f, false, true, true, 0.5f, false},
      {"grounded and still keeps isJump", true, 0.0f, false, true, true, 0.5f, false},
      {"the key on the ground starts a jump", true, 0.0f, true, false, true, 0.2f, true},
      {"in the air the step shrinks by 2 x jumpPower per second", false, 3.0f, false, true, false,
       0.5f - 0.2f * 2.0f * kDt, false},
      {"the key in the air does nothing", false, -3.0f, true, false, false, 0.5f - 0.2f * 2.0f * kDt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture is shared by the rows; without clearing it, the "Jumping" of the fourth row
    // would still be found in the two after it.
    Log::ClearCapture();
    controller->SetMoveState(c.grounded ? CollisionFlags::Below : CollisionFlags::None, {0.0f, c.velocityY, 0.0f});
    bull->yVelocity = 0.5f;
    bull->isJump = c.isJumpBefore;
    bull->swipeUp = c.swipeUp;
    // Jump runs outside a frame here, so the step time it reads has to be set by hand.
    Time::deltaTime = kDt;
    bull->Jump();
    EXPECT_EQ(bull->isJump, c.expectIsJump);
    EXPECT_FLOAT_EQ(bull->yVelocity, c.expectY);
    EXPECT_EQ(Log::Contains("Jumping"), c.logsJumping);
  }
}

TEST_F(LocomotionTest, HoldingSpaceJumpsOnceAndOnlyOnTheGround) {
  Floor();
  MakeBull();
  // The bull is placed 0.1 above the floor; 20 steps let it settle, so the height read below is
  // its resting height.
  Step(20);
  ASSERT_TRUE(controller->IsGrounded());
  const float ground = bullObject->Position().y;
  Input::PushKeyDown(Key::Space);
  Step(1);
  EXPECT_EQ(Log::CountContaining("Jumping"), 1u);
  EXPECT_GT(bullObject->Position().y, ground + 0.15f) << "the first move rises by jumpPower";
  Step(100);  // held all the way up, down and on the ground again
  EXPECT_EQ(Log::CountContaining("Jumping"), 1u);
  EXPECT_TRUE(controller->IsGrounded());
  EXPECT_NEAR(bullObject->Position().y, ground, 0.05f);
  // Released for one step, so that the next press is a new one and not part of the long hold.
  Input::PushKeyUp(Key::Space);
  Step(1);
  // A press in the air is not a jump.
  Input::PushKeyPress(Key::Space);
  Step(1);
  EXPECT_EQ(Log::CountContaining("Jumping"), 2u);
  Step(5);
  // If the bull had already landed, the press below would be a valid ground jump and the count of
  // 2 would prove nothing, hence the ASSERT.
  ASSERT_FALSE(controller->IsGrounded());
  Input::PushKeyPress(Key::Space);
  Step(3);
  EXPECT_EQ(Log::CountContaining("Jumping"), 2u);
}

TEST_F(LocomotionTest, MoveBullByRunningDirection) {
  MakeBull({0.0f, 5.0f, 0.0f});  // nothing to collide with
  Step(1, false);
  // The running distance is 25 x 0.02 = 0.5 and the sideways one 0.02 x 0.5 x 12 = 0.12. Handle 0
  // runs along z; 1 runs along +x with positive input steering towards -z; -1 mirrors both. For
  // handle 2 nothing moves, not even by yVelocity.
  const struct {
    int handle;
    float value;
    Vec3 expect;  // displacement of one move, forwardSpeed 25, yVelocity 0.3, dt 0.02
  } cases[] = {
      {0, 0.0f, {0.0f, 0.3f, 25.0f * kDt}},
      {1, 0.5f, {25.0f * kDt, 0.3f, -(kDt * 0.5f * 12.0f)}},
      {-1, 0.5f, {-25.0f * kDt, 0.3f, kDt * 0.5f * 12.0f}},
      {2, 0.5f, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    // Each row starts from the same pose, because the displacement is measured from this point.
    bullObject->SetPositionAndRotation({0.0f, 5.0f, 0.0f}, kIdentity);
    bull->controlsHandle = c.handle;
    bull->forwardSpeed = 25.0f;
    bull->yVelocity = 0.3f;
    Time::deltaTime = kDt;
    bull->MoveBull(c.value);
    const Vec3 d = bullObject->Position() - Vec3(0.0f, 5.0f, 0.0f);
    EXPECT_NEAR(d.x, c.expect.x, 1e-4f);
    EXPECT_NEAR(d.y, c.expect.y, 1e-4f);
    EXPECT_NEAR(d.z, c.expect.z, 1e-4f);
  }
}

TEST_F(LocomotionTest, DirectionZeroTurnsByTheInputAndMValueThenRunsAlongTheNewHeading) {
  MakeBull({0.0f, 5.0f, 0.0f});
  Step(1, false);
  bull->forwardSpeed = 25.0f;
  bull->mValue = 0.5f;
  Time::deltaTime = 0.1f;
  bull->MoveBull(0.5f);  // (0.5 + 0.5) x 50 x 0.1 = 5 degrees
  EXPECT_NEAR(Yaw(bullObject->Rotation()), 5.0f, 1e-3f);
  const Vec3 d = bullObject->Position() - Vec3(0.0f, 5.0f, 0.0f);
  // The distance is 25 x 0.1 = 2.5, which the new heading splits into about 0.218 in x and 2.490
  // in z. Moving before turning would leave x at 0.
  EXPECT_NEAR(d.x, std::sin(glm::radians(5.0f)) * 2.5f, 1e-4f);
  EXPECT_NEAR(d.z, std::cos(glm::radians(5.0f)) * 2.5f, 1e-4f);
}

TEST_F(LocomotionTest, RotateBullAddsTheYawOfTheRunningDirection) {
  MakeBull();
  // The argument is added to a base of 90, -90 or 0 degrees for handles 1, -1 and 0, and the sum
  // replaces the old yaw: with handle 1 the bull goes from 33 to 90 + 10 = 100, where a relative
  // turn would give 133.
  const struct {
    int handle;
    float expectYaw;
  } cases[] = {{1, 100.0f}, {-1, -80.0f}, {0, 10.0f}, {7, 33.0f /* unchanged */}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    bullObject->SetRotation(AngleAxis(33.0f, {0, 1, 0}));
    bull->controlsHandle = c.handle;
    bull->RotateBull(10.0f);
    EXPECT_NEAR(std::abs(glm::dot(bullObject->Rotation(), AngleAxis(c.expectYaw, {0, 1, 0}))), 1.0f, 1e-6f);
  }
}

TEST_F(LocomotionTest, TheStartRoutineStandsAngryFor1Point6SecondsThenRunsAt25) {
  MakeBull();
  bull->forwardSpeed = 7.0f;
  Step(3);
  EXPECT_EQ(bull->forwardSpeed, 7.0f) << "before OnPlay the scene's value stays";
  bull->OnPlay();
  EXPECT_FALSE(smoke->ActiveSelf());
  EXPECT_FALSE(bull->hasMove);
  EXPECT_EQ(bull->forwardSpeed, 0.0f);
  EXPECT_TRUE(Sent(*animator, "Angry"));
  // 1.58 s lies just under the 1.6 s wait and the two steps further down reach 1.62 s, so neither
  // check depends on how rounding treats the step that lands on the limit.
  Step(79);  // 1.58 s
  EXPECT_FALSE(bull->hasMove);
  EXPECT_EQ(bull->forwardSpeed, 0.0f);
  Step(2);
  EXPECT_TRUE(bull->hasMove);
  EXPECT_TRUE(smoke->ActiveSelf());
  EXPECT_EQ(bull->forwardSpeed, 25.0f);
  bull->forwardSpeed = 3.0f;
  Step(1);
  EXPECT_EQ(bull->forwardSpeed, 25.0f) << "the per-frame step holds it at 25";
  // Set while the run is under way, to show that it takes precedence over the 25 which the
  // per-frame step has just restored.
  bull->onNavmesh = true;
  Step(1);
  EXPECT_EQ(bull->forwardSpeed, 0.0f) << "onNavmesh holds it at 0";
}

TEST_F(LocomotionTest, VolumeExitTriggers) {
  MakeBull();
  Object& volume = scene().CreateObject("Volume");
  Animator& capsule = volume.AddComponent<Animator>();
  auto& jump = volume.AddComponent<game::JumpController>();
  jump.anim = Ref<Animator>(animator);
  jump.capsuleAnim = Ref<Animator>(&capsule);
  auto& parent = bullObject->AddComponent<game::bullparent>();
  parent.anim = Ref<Animator>(animator);
  Object& car = scene().CreateObject("Car");
  car.SetTag("Car");
  Collider& carCollider = car.AddComponent<BoxCollider>();

  // The callback is called by hand, with no physics involved. The car has to go first: sent
  // triggers stay recorded, so after the bull's exit the three negative checks could not hold.
  jump.OnTriggerExit(carCollider);
  EXPECT_FALSE(Log::Contains("jump_start"));
  EXPECT_FALSE(Sent(*animator, "jump"));
  EXPECT_FALSE(Sent(capsule, "jump"));
  jump.OnTriggerExit(*controller);
  EXPECT_EQ(Log::CountContaining("jump_start"), 1u);
  EXPECT_TRUE(Sent(*animator, "jump"));
  EXPECT_TRUE(Sent(capsule, "jump"));

  parent.OnTriggerExit(carCollider);
  EXPECT_TRUE(Sent(*animator, "Dash")) << "bullparent answers every volume left";
}

TEST_F(LocomotionTest, LeavingARealVolumeSendsDashAndJump) {
  Floor();
  MakeBull();
  auto& parent = bullObject->AddComponent<game::bullparent>();
  parent.anim = Ref<Animator>(animator);
  Object& volume = scene().CreateObject("JumpZone");
  // With the size below, the zone spans z from 5 to 7 and y from 0 to 2, right across the bull's
  // path from the origin.
  volume.SetPosition({0.0f, 1.0f, 6.0f});
  auto& box = volume.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {10.0f, 2.0f, 2.0f};
  auto& jump = volume.AddComponent<game::JumpController>();
  Animator& capsule = volume.AddComponent<Animator>();
  jump.anim = Ref<Animator>(animator);
  jump.capsuleAnim = Ref<Animator>(&capsule);
  Step(2);
  // Works without OnPlay, because until the start routine runs the per-frame step leaves
  // forwardSpeed as it was set.
  bull->forwardSpeed = 25.0f;
  Step(40);  // 20 units along +z, through the volume
  // Beyond 12 the far side of the zone at z = 7 is well behind the bull, so a missing trigger
  // cannot be blamed on a run that ended too early.
  EXPECT_GT(bullObject->Position().z, 12.0f);
  EXPECT_EQ(Log::CountContaining("jump_start"), 1u);
  EXPECT_TRUE(Sent(*animator, "Dash"));
  EXPECT_TRUE(Sent(capsule, "jump"));
}

TEST_F(LocomotionTest, PlayerRotationTiltsTowardsTheGroundUnlessItIsFartherThan10Below) {
  // A slab tilted 20 degrees about x; its top passes through the origin.
  Object& slope = scene().CreateObject("Slope");
  slope.SetEulerAngles({-20.0f, 0.0f, 0.0f});
  // Moves the centre half the thickness along the slab's own down axis. A plain shift of -0.5 in
  // world y would leave the tilted top face beside the origin.
  slope.SetPosition(slope.Rotation() * Vec3(0.0f, -0.5f, 0.0f));
  slope.AddComponent<BoxCollider>().size = {40.0f, 1.0f, 40.0f};
  const Quat tilted = AngleAxis(-20.0f, {1, 0, 0});
  for (const float height : {5.0f, 10.5f}) {
    SCOPED_TRACE(height);
    Object& o = scene().CreateObject("Tilting");
    o.SetPosition({0.0f, height, 0.0f});
    o.AddComponent<game::PlayerRotation>();
    engine.Frame(kDt);
    // One frame blends by 2 x 0.02 = 0.04: 96% of the old rotation plus 4% of the ground's, then
    // normalised. With the ground 10.5 below, the rotation stays the identity.
    const Quat expect = height < 10.0f ? glm::normalize(kIdentity * (1.0f - 2.0f * kDt) + tilted * (2.0f * kDt)) : kIdentity;
    EXPECT_NEAR(std::abs(glm::dot(o.Rotation(), expect)), 1.0f, 1e-6f);
    // Each frame keeps about 0.96 of the remaining tilt error, so after 200 more roughly 0.0003 of
    // it is left, well inside the tolerance.
    for (int i = 0; i < 200; ++i) engine.Frame(kDt);
    EXPECT_NEAR(std::abs(glm::dot(o.Rotation(), height < 10.0f ? tilted : kIdentity)), 1.0f, 1e-5f);
    // The frame lets the destruction take effect before the next height is tried.
    Destroy(o);
    engine.Frame(kDt);
  }
}

TEST_F(LocomotionTest, PlayerMovementWalksOnTheGroundAndKeepsItsVelocityInTheAir) {
  Floor();
  Object& walker = scene().CreateObject("Walker");
  walker.SetPosition({0.0f, 0.1f, 0.0f});
  walker.AddComponent<CharacterController>().center = {0.0f, 1.0f, 0.0f};
  auto& move = walker.AddComponent<game::PlayerMovement>();
  EXPECT_EQ(move.speed, 6.0f);
  EXPECT_EQ(move.jumpSpeed, 8.0f);
  EXPECT_EQ(move.gravity, 20.0f);
  // Lets the walker drop the last 0.1 onto the floor first, since the keys only count once it is
  // grounded.
  for (int i = 0; i < 10; ++i) engine.Frame(kDt);
  Input::PushKeyDown(Key::D);
  for (int i = 0; i < 10; ++i) engine.Frame(kDt);
  EXPECT_FLOAT_EQ(move.moveDirection.x, 6.0f);
  // Ten frames at 6 x 0.02 give 1.2 units; the bound of 0.9 leaves some slack.
  EXPECT_GT(walker.Position().x, 0.9f);
  Input::PushKeyDown(Key::Space);
  engine.Frame(kDt);
  // Gravity is already taken off in the frame that starts the jump: 8 - 20 x 0.02 = 7.6.
  EXPECT_FLOAT_EQ(move.moveDirection.y, 8.0f - 20.0f * kDt);
  Input::PushKeyUp(Key::Space);
  Input::PushKeyUp(Key::D);
  // D is swapped for A in mid-air. If the axes were read there, x would no longer be the +6 it had
  // at take-off.
  Input::PushKeyDown(Key::A);
  for (int i = 0; i < 5; ++i) engine.Frame(kDt);
  ASSERT_FALSE(walker.GetComponent<CharacterController>()->IsGrounded());
  EXPECT_FLOAT_EQ(move.moveDirection.x, 6.0f) << "the axes are read only on the ground";
}

// The walker's keys are its own axes: turned 90 degrees right, "right" walks along world -z and
// "forward" along world +x.
TEST_F(LocomotionTest, PlayerMovementWalksAlongItsOwnAxesWhenTurned) {
  Floor();
  const struct {
    Key key;
    Vec3 want;
  } cases[] = {{Key::D, {0, 0, -6}}, {Key::A, {0, 0, 6}}, {Key::W, {6, 0, 0}}, {Key::S, {-6, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    Object& walker = scene().CreateObject("Walker");
    walker.SetPositionAndRotation({0.0f, 0.1f, 0.0f}, AngleAxis(90.0f, {0, 1, 0}));
    walker.AddComponent<CharacterController>().center = {0.0f, 1.0f, 0.0f};
    auto& move = walker.AddComponent<game::PlayerMovement>();
    for (int i = 0; i < 10; ++i) engine.Frame(kDt);
    Input::PushKeyDown(c.key);
    for (int i = 0; i < 10; ++i) engine.Frame(kDt);
    EXPECT_NEAR(move.moveDirection.x, c.want.x, 1e-4f);
    EXPECT_NEAR(move.moveDirection.z, c.want.z, 1e-4f);
    EXPECT_GT(glm::dot(walker.Position(), c.want), 0.5f) << "and walks that way";
    Input::PushKeyUp(c.key);
    Destroy(walker);
    engine.Frame(kDt);
  }
}

// A trigger volume is not ground: a tilted trigger slab between the bull and a flat floor leaves
// it upright.
TEST_F(LocomotionTest, PlayerRotationLooksThroughTriggerVolumesToTheGround) {
  Floor();
  Object& slab = scene().CreateObject("Trigger");
  slab.SetPositionAndRotation({0.0f, 2.0f, 0.0f}, AngleAxis(-20.0f, {1, 0, 0}));
  auto& box = slab.AddComponent<BoxCollider>();
  box.size = {40.0f, 0.5f, 40.0f};
  box.isTrigger = true;
  Object& o = scene().CreateObject("Tilting");
  o.SetPosition({0.0f, 5.0f, 0.0f});
  o.AddComponent<game::PlayerRotation>();
  for (int i = 0; i < 100; ++i) engine.Frame(kDt);
  EXPECT_NEAR(std::abs(glm::dot(o.Rotation(), kIdentity)), 1.0f, 1e-6f);
}

}  // namespace
