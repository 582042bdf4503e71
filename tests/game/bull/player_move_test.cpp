// Touch steering: the phases of a one-finger drag, the ±5 clamp, the run start's 1.5 s wait, the
// lobby's halted rig, the finish stop and the glide back to the centre line.
#include "game/bull/player_move.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/path/path_follower.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "tests/engine/scene_test_support.h"
#include "tests/game/flow/run_parts.h"

using namespace engine;
using game::PlayerMove;

namespace {

constexpr float kDt = 0.02f;
constexpr float kSwipe = 0.5f;   // units per second per pixel
constexpr float kTurn = 100.0f;  // degrees per second
const glm::vec2 kStart{360.0f, 640.0f};

class PlayerMoveTest : public test_support::SceneTest {
 protected:
  Object* rig = nullptr;
  Object* bull = nullptr;
  Object* smoke = nullptr;
  PlayerMove* move = nullptr;
  Animator* animator = nullptr;
  PathFollower* follower = nullptr;

  // Also called for each row of the phase table, so every pointer is assigned afresh here and no
  // held finger carries over.
  void SetUp() override {
    Input::Reset();
    SceneTest::SetUp();
    scene().Build([&] {
      rig = &Make("Rig");
      follower = &rig->AddComponent<PathFollower>();
      bull = &Make("Bull", rig);
      smoke = &Make("Smoke", bull);
      animator = &bull->AddComponent<Animator>();
      move = &run_test::AddPlayerMove(*bull, *rig, *animator, *smoke, kSwipe, kTurn);
    });
  }
  void TearDown() override { Input::Reset(); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kDt);
  }
  float X() const { return bull->LocalPosition().x; }
  // Local x is the offset from the rig, the value that steering changes and clamps; y and z are
  // set to 0 along with it.
  void SetX(float x) { bull->SetLocalPosition({x, 0.0f, 0.0f}); }
  // The bull's yaw relative to its start rotation, in degrees.
  float Yaw() const {
    // Taking out the start rotation makes 0 mean "as at the start" whatever that rotation was. The
    // formula holds while the rest is a turn about y alone.
    const Quat rel = glm::inverse(move->startRotation) * bull->LocalRotation();
    return glm::degrees(2.0f * std::atan2(rel.y, rel.w));
  }
};

TEST_F(PlayerMoveTest, AtCreationTheSmokeIsHiddenAndTheInstanceIsSet) {
  EXPECT_FALSE(smoke->ActiveSelf());
  EXPECT_EQ(PlayerMove::instance.Get(), move);
}

TEST_F(PlayerMoveTest, TheRigStopsAFifthOfASecondAfterTheFirstFrameAndTheStartRotationIsTaken) {
  bull->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
  Step();  // the first frame: the delayed call is scheduled for 0.1 s later
  EXPECT_NEAR(std::abs(glm::dot(move->startRotation, FromEuler({0.0f, 180.0f, 0.0f}))), 1.0f, 1e-6f);
  Step(3);
  EXPECT_TRUE(follower->Enabled()) << "0.06 s in";
  Step(3);
  EXPECT_FALSE(follower->Enabled()) << "0.12 s in, the rig stands still in the lobby";
}

// One frame of input after a finger has gone down (its Began frame sets isDragging); the bull's
// state is set just before that frame.
struct PhaseCase {
  const char* name;
  bool gameStarted;
  bool dragging;
  float startX;
  // The direction flags going into the frame. The move and the yaw of that frame follow these; the
  // direction decided from the new delta shows in expectRight and expectLeft.
  bool right, left;
  std::function<void()> input;  // what the finger does in the frame under test
  float expectX;
  bool expectRight, expectLeft, expectDragging;
  float expectYaw;  // degrees about the bull's up axis, from its start rotation
};

// Counted from kStart, not from the last position: calls with 10, 20 and 30 in successive frames
// each give a delta of 10.
void MoveBy(float dx, float dy = 0.0f) { Input::PushTouchMove(0, kStart + glm::vec2(dx, dy)); }
// Move and lift fall into the same frame, so the lift is handled with a delta of dx.
void LiftAfter(float dx) {
  MoveBy(dx);
  Input::PushTouchUp(0);
}

TEST_F(PlayerMoveTest, PhasesOfOneFinger) {
  const float step10 = 10.0f * kSwipe * kDt;  // the move of a 10-pixel delta in one frame
  const float turn = kTurn * kDt;
  const PhaseCase cases[] = {
      {"the first moved frame only decides the direction", true, true, 0.0f, false, false, [] { MoveBy(10); },
       0.0f, true, false, true, 0.0f},
      {"a right turn moves by the delta and yaws right", true, true, 0.0f, true, false, [] { MoveBy(10); },
       step10, true, false, true, turn},
      {"a left turn moves by the delta, keeping its sign, and yaws left", true, true, 0.0f, false, true,
       [] { MoveBy(10); }, step10, true, false, true, -turn},
      {"the delta is compared with the bull's x, not with 0", true, true, 3.0f, true, false, [] { MoveBy(2); },
       3.0f + 2.0f * kSwipe * kDt, false, true, true, turn},
      {"a delta equal to the bull's x keeps both flags", true, true, 4.0f, false, false, [] { MoveBy(4); }, 4.0f,
       false, false, true, 0.0f},
      {"moving before the run does nothing", false, true, 1.0f, true, false, [] { MoveBy(10); }, 1.0f, true, false,
       true, 0.0f},
      {"moving without dragging does nothing", true, false, 1.0f, true, false, [] { MoveBy(10); }, 1.0f, true, false,
       false, 0.0f},
      {"a step past +5 ends at exactly 5", true, true, 4.9f, true, false, [] { MoveBy(1000); }, 5.0f, true, false,
       true, turn},
      {"a step past -5 ends at exactly -5", true, true, -4.9f, false, true, [] { MoveBy(-1000); }, -5.0f, false, true,
       true, -turn},
      {"a step to 5.5 ends at exactly 5", true, true, 4.9f, true, false, [] { MoveBy(60); }, 5.0f, true, false, true,
       turn},
      {"a step to -5.5 ends at exactly -5", true, true, -4.9f, false, true, [] { MoveBy(-60); }, -5.0f, false, true,
       true, -turn},
      {"a local x of exactly 5 is not changed", true, true, 5.0f, true, false, [] { MoveBy(0, 30); }, 5.0f, false,
       true, true, turn},
      {"lifting moves by the last delta, sets the 180 yaw and ends the drag, even before the run", false, true, 0.0f,
       false, false, [] { LiftAfter(10); }, step10, false, false, false, 180.0f},
      {"lifting clamps too", true, true, 4.9f, false, true, [] { LiftAfter(1000); }, 5.0f, false, true, false, 180.0f},
      {"a cancelled touch acts like a lift", false, true, -1.0f, true, false,
       [] {
         MoveBy(-10);
         Input::PushTouchCancel(0);
       },
       -1.0f - step10, true, false, false, 180.0f},
      {"two fingers do nothing, and the drag flag keeps its value", true, false, 1.0f, true, false,
       [] {
         Input::PushTouchDown(1, {100.0f, 100.0f});
         MoveBy(10);
       },
       1.0f, true, false, false, 0.0f},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Input::PushTouchDown(0, kStart);
    Step();
    ASSERT_TRUE(move->isDragging) << "a began phase sets isDragging";
    move->isGameStart = c.gameStarted;
    move->isDragging = c.dragging;
    move->isRight = c.right;
    move->isLeft = c.left;
    SetX(c.startX);
    bull->SetLocalRotation(move->startRotation);
    c.input();
    Step();
    EXPECT_NEAR(X(), c.expectX, 1e-5f);
    EXPECT_EQ(move->isRight, c.expectRight);
    EXPECT_EQ(move->isLeft, c.expectLeft);
    EXPECT_EQ(move->isDragging, c.expectDragging);
    if (c.expectYaw == 180.0f)
      EXPECT_NEAR(std::abs(glm::dot(bull->LocalRotation(), FromEuler({0.0f, 180.0f, 0.0f}))), 1.0f, 1e-6f);
    else
      EXPECT_NEAR(Yaw(), c.expectYaw, 1e-3f);
    TearDown();
  }
}

TEST_F(PlayerMoveTest, AHeldFingerSnapsTheYawBackWhateverTheFlags) {
  move->isGameStart = true;
  Input::PushTouchDown(0, kStart);
  Step();
  MoveBy(10);
  Step();  // decides right
  MoveBy(20);
  Step();
  MoveBy(30);
  Step();
  // Of the three moved frames the first only picks the direction, so two of them turn: 2 x 100 x
  // 0.02 = 4 degrees.
  EXPECT_NEAR(Yaw(), 2 * kTurn * kDt, 1e-3f) << "the yaw builds up while the finger keeps moving";
  Step();  // the finger holds still
  EXPECT_NEAR(Yaw(), 0.0f, 1e-4f);

  // Before the run, not dragging: still snaps back.
  move->isGameStart = false;
  move->isDragging = false;
  bull->SetLocalEulerAngles({0.0f, 40.0f, 0.0f});
  Step();
  EXPECT_NEAR(Yaw(), 0.0f, 1e-4f);
}

TEST_F(PlayerMoveTest, TheStartPlaysAngryAndMovesTheRigOneAndAHalfSecondsLater) {
  // Ten frames are 0.2 s, past the delayed halt, so that halt cannot fall into the wait measured
  // below.
  Step(10);  // the lobby: the rig has been halted
  ASSERT_FALSE(follower->Enabled());
  // The smoke has been hidden since creation; unless it is switched on here, the check after
  // StartGame would pass without StartGame doing anything.
  smoke->SetActive(true);
  move->StartGame();
  EXPECT_FALSE(smoke->ActiveSelf()) << "the first pass runs at once";
  EXPECT_FALSE(follower->Enabled());
  EXPECT_EQ(animator->TriggerCount("Angry"), 1u);
  // 73 steps, then 76 in total, enclose the 1.5 s wait at 1.46 and 1.52 s without relying on the
  // exact frame that ends it.
  Step(73);  // 1.46 s
  EXPECT_FALSE(follower->Enabled());
  EXPECT_FALSE(smoke->ActiveSelf());
  Step(3);  // 1.52 s
  EXPECT_TRUE(follower->Enabled());
  EXPECT_TRUE(smoke->ActiveSelf());
}

TEST_F(PlayerMoveTest, StopBullHidesTheSmokeHaltsTheRigAndDances) {
  // Shown first for the same reason as in the start test: StopBull must be what hides it.
  smoke->SetActive(true);
  move->StopBull();
  EXPECT_FALSE(smoke->ActiveSelf());
  EXPECT_FALSE(follower->Enabled());
  ASSERT_FALSE(animator->SentTriggers().empty());
  EXPECT_EQ(animator->SentTriggers().back().name, "Dance");
}

TEST_F(PlayerMoveTest, CentringClosesATenthOfTheGapEachFrameAndASecondCallDoesNothing) {
  Step();
  SetX(4.0f);
  move->PositionCenter();
  // Each pass keeps nine tenths of the gap: 4 x 0.9 = 3.6, and 3.6 x 0.9 = 3.24 after the next
  // frame.
  EXPECT_NEAR(X(), 3.6f, 1e-5f) << "the first pass runs at once";
  move->SetEnabled(false);  // as the game manager does right afterwards
  Step();
  EXPECT_NEAR(X(), 3.24f, 1e-5f) << "the routine goes on after the component is disabled";
  int frames = 1;
  // tparam grows by 0.3 x 0.02 = 0.006 a pass and reaches 1 after 167. The limit of 1000 ends the
  // loop should it stop growing.
  while (move->tparam < 1.0f && frames < 1000) {
    Step();
    ++frames;
  }
  // 0.3 per second at 0.02 s a frame: 167 passes, about 3.3 s.
  EXPECT_NEAR(frames, 167, 1);
  EXPECT_NEAR(X(), 0.0f, 1e-6f);

  SetX(3.0f);
  move->PositionCenter();
  Step(5);
  // Compared exactly, because x must not be touched at all here, not merely stay close.
  EXPECT_EQ(X(), 3.0f) << "tparam is never reset: the second glide ends at once";
}

TEST_F(PlayerMoveTest, MissingSceneReferencesAreLoggedFaultsNotCrashes) {
  Step();
  move->parent = Ref<Object>(bull);  // no path follower there
  // Called directly, while StopBull and PositionCenter below run inside Scene::Guard; either way
  // the fault has to show up in the error count.
  move->StartGame();
  EXPECT_GE(Log::ErrorCount(), 1u);
  move->smokeEffect.Reset();
  Scene::Guard(*move, "test", [&] { move->StopBull(); });
  EXPECT_GE(Log::ErrorCount(), 2u);
  // Takes the bull off the rig, so PositionCenter runs for an object without a parent.
  bull->SetParent(nullptr);
  Scene::Guard(*move, "test", [&] { move->PositionCenter(); });
  EXPECT_GE(Log::ErrorCount(), 3u);
  // Gives anything the failed calls may have left scheduled a chance to run; the test only has to
  // get through it.
  Step(10);
}

}  // namespace
