// The horns: a stage up per pick-up with a "Flash" per stage, never in rage or past the top, and
// the shrink back to stage 1 on a 0.16 s beat that reads the end-point flag on every pass.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/rage/rage_fixture.h"

namespace {

using namespace rage_test;

// Checks how the horns grow and shrink by watching hornCount, which stage object is active, the
// triggers sent and the running routines. IncreaseHorns acts at once, while DecreaseHornSize takes
// its first step inside the call and the rest in a routine that waits 0.16 s between passes.
// Growth depends on isRageMode and the shrink on the manager's end-point flag, so tests set these
// before or between steps. Time moves through the fixture's fixed frames of 0.01 s, and a shrink
// is over when Routines() is back at its earlier value.
class HornsTest : public RageFixture {};

TEST_F(HornsTest, APickUpGrowsOneStageUnlessRagingOrAtTheTop) {
  struct Case {
    const char* why;
    int stages, start;
    bool rage;
    int expected;
    // Total triggers for one pick-up: with six stages a single growth sends "Flash" six times.
    std::size_t flashes;
  };
  const Case cases[] = {
      {"one stage up, a flash sent once per stage", kStages, 0, false, 1, kStages},
      {"from the last but one to the top", kStages, kStages - 2, false, kStages - 1, kStages},
      {"at the top nothing changes and nothing flashes", kStages, kStages - 1, false, kStages - 1, 0},
      {"in rage mode nothing changes", kStages, 2, true, 2, 0},
      {"with a single stage the horns never grow", 1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The single-stage case has to stay last: cutting the list drops references, and a later
    // resize back to six would add empty ones.
    s.horns->hornsList.resize(static_cast<std::size_t>(c.stages));
    ShowStage(c.start);
    s.rage->isRageMode = c.rage;
    s.hornsAnim->ClearRecord();
    s.horns->IncreaseHorns();
    EXPECT_EQ(s.horns->hornCount, c.expected);
    EXPECT_EQ(s.hornsAnim->TriggerCount("Flash"), c.flashes);
    EXPECT_TRUE(s.stages[static_cast<std::size_t>(c.expected)]->ActiveSelf());
    EXPECT_EQ(ShownStages(), 1);
  }
}

TEST_F(HornsTest, TheShrinkFromStageFiveStepsDownEverySixteenHundredthsAndEndsAtStageOne) {
  ShowStage(5);
  const double start = Time::time;
  const std::size_t before = Routines();
  s.horns->DecreaseHornSize();
  EXPECT_TRUE(Log::Contains("Horn count :5"));
  // The first pass has already run, so the record opens with stage 4 at 0.0; stages 3, 2 and 1
  // follow at 0.16, 0.32 and 0.48.
  std::vector<std::pair<double, int>> shown{{0.0, s.horns->hornCount}};
  double ended = -1;
  while (Time::time - start < 1.0) {
    Step();
    if (s.horns->hornCount != shown.back().second) shown.emplace_back(Time::time - start, s.horns->hornCount);
    if (ended < 0 && Routines() == before) ended = Time::time - start;
    ASSERT_EQ(ShownStages(), 1);
  }
  ASSERT_EQ(shown.size(), 4u);
  const double at[] = {0.0, 0.16, 0.32, 0.48};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].second, 4 - static_cast<int>(i));
    EXPECT_NEAR(shown[i].first, at[i], kFrame * 1.01) << "stage " << shown[i].second;
  }
  // Stage 1 is followed by one more wait, so the routine ends at 0.48 + 0.16 = 0.64.
  EXPECT_NEAR(ended, 0.64, kFrame * 1.01);
  EXPECT_TRUE(s.stages[1]->ActiveSelf());
}

TEST_F(HornsTest, AShrinkAfterTheEndPointKeepsTheStageShownAndSwitchesItsColliderOff) {
  ShowStage(3);
  s.manager->_isBullReachedEndPoint = true;
  const double start = Time::time;
  const std::size_t before = Routines();
  s.horns->DecreaseHornSize();
  // The count drops to 1 although stage 3 is still displayed, so past the end point hornCount no
  // longer tells which stage is shown.
  EXPECT_EQ(s.horns->hornCount, 1);
  EXPECT_TRUE(s.stages[3]->ActiveSelf()) << "the stage stays shown";
  EXPECT_FALSE(s.stages[1]->ActiveSelf()) << "and no other is shown";
  EXPECT_FALSE(s.stages[3]->GetComponent<MeshCollider>()->Enabled());
  while (Routines() != before) Step();
  EXPECT_NEAR(Time::time - start, 0.16, kFrame * 1.01) << "one wait";
}

TEST_F(HornsTest, TheEndPointReachedMidShrinkStopsItAtTheNextPass) {
  ShowStage(5);
  s.horns->DecreaseHornSize();
  StepFor(0.05);
  ASSERT_EQ(s.horns->hornCount, 4);
  s.manager->_isBullReachedEndPoint = true;
  // 0.05 + 0.12 = 0.17 s, just past the beat at 0.16 where the flag is read again.
  StepFor(0.12);
  EXPECT_EQ(s.horns->hornCount, 1);
  EXPECT_TRUE(s.stages[4]->ActiveSelf());
  EXPECT_FALSE(s.stages[4]->GetComponent<MeshCollider>()->Enabled());
}

TEST_F(HornsTest, AShrinkFromStageOneOrZeroLogsAndEndsAtOnce) {
  for (int stage : {0, 1}) {
    ShowStage(stage);
    Log::ClearCapture();
    const std::size_t before = Routines();
    s.horns->DecreaseHornSize();
    EXPECT_TRUE(Log::Contains("Horn count :" + std::to_string(stage)));
    EXPECT_EQ(Routines(), before) << "no wait";
    EXPECT_EQ(s.horns->hornCount, stage);
  }
}

TEST_F(HornsTest, TwoShrinksAtOnceEachStepOnItsOwnBeatAndBothStopAtStageOne) {
  ShowStage(5);
  const std::size_t before = Routines();
  s.horns->DecreaseHornSize();         // as rage mode starts it
  s.manager->DecreaseHornSize();       // and as the game manager does, on the same component
  EXPECT_EQ(s.horns->hornCount, 3) << "each first pass takes one stage";
  // On this beat both routines take a stage, 3 to 2 to 1, and their last waits must not take the
  // count to 0.
  StepFor(0.16);
  EXPECT_EQ(s.horns->hornCount, 1);
  StepFor(0.2);
  EXPECT_EQ(Routines(), before);
  EXPECT_EQ(s.horns->hornCount, 1);
  EXPECT_EQ(ShownStages(), 1);
  EXPECT_TRUE(s.stages[1]->ActiveSelf());
}

TEST_F(HornsTest, DisableMeshColliderSwitchesOffTheShownStagesColliderOnly) {
  ShowStage(2);
  s.horns->DisableMeshCollider();
  for (int i = 0; i < kStages; ++i)
    EXPECT_EQ(s.stages[static_cast<std::size_t>(i)]->GetComponent<MeshCollider>()->Enabled(), i != 2) << i;
}

TEST_F(HornsTest, AStageOutsideTheListIsAFaultNotAReadPastItsEnd) {
  s.horns->hornCount = kStages + 3;
  EXPECT_THROW(s.horns->DisableMeshCollider(), Fault);
}

TEST_F(HornsTest, BeforeItsFirstFrameItFindsItsAnimatorAndIsTheScenesHorns) {
  EXPECT_EQ(game::Horns::instance.Get(), s.horns);
  // The fixture never sets anim, so the horns must have found the animator on their own object.
  EXPECT_EQ(s.horns->anim.Get(), s.hornsAnim);
  game::ICollectable& collectable = *s.horns;
  collectable.CollectItem();
  EXPECT_EQ(s.horns->hornCount, 0) << "collecting changes nothing by itself";
}

}  // namespace
