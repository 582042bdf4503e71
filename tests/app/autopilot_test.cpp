// The autopilot on the small run scene: it taps to play, steers the bull towards the thing worth
// most ahead, and taps through the failed and complete panels.
#include "app/autopilot.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;

namespace {

class AutopilotTest : public run_test::RunFixture {
 protected:
  app::Autopilot* pilot = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    pilot = &engine->AddSystem<app::Autopilot>();
  }
  Object& Thing(const char* tag, Vec3 rigLocal) {
    Object& o = engine->ActiveScene().CreateObject(tag);
    o.SetTag(tag);
    o.SetPosition(s.rig->TransformPoint(rigLocal));
    return o;
  }
};

TEST_F(AutopilotTest, TheGoalIsTheThingWorthMostForItsDistance) {
  Load();
  EXPECT_FALSE(app::Autopilot::SteeringGoal(engine->ActiveScene(), *s.rig)) << "nothing ahead";
  Thing("Fly", {-2, 0, 10});
  EXPECT_EQ(app::Autopilot::SteeringGoal(engine->ActiveScene(), *s.rig), -2.0f);
  Thing("Car", {3, 0, 25});
  EXPECT_EQ(app::Autopilot::SteeringGoal(engine->ActiveScene(), *s.rig), 3.0f) << "a car further on is worth more";
  Thing("Car", {-20, 0, 12});  // off the road
  Thing("Car", {0, 0, -5});    // behind
  Thing("HeavyVehicle", {1, 0, 8});  // scores nothing
  EXPECT_EQ(app::Autopilot::SteeringGoal(engine->ActiveScene(), *s.rig), 3.0f);
  Thing("Car", {8, 0, 8});
  EXPECT_EQ(app::Autopilot::SteeringGoal(engine->ActiveScene(), *s.rig), 4.6f) << "kept inside the bull's reach";
}

TEST_F(AutopilotTest, TapsToPlayThenSteersTowardsTheCarAhead) {
  Load();
  Step(40);
  EXPECT_FALSE(s.move->isGameStart) << "the lobby shows for a moment first";
  Step(20);
  EXPECT_TRUE(s.move->isGameStart);
  EXPECT_TRUE(Log::Contains("Autopilot: tap to play"));
  Thing("Car", {3.5f, 0, 30});
  Step(120);
  EXPECT_NEAR(s.bull->LocalPosition().x, 3.5f, 0.3f);
  EXPECT_LE(std::abs(s.bull->LocalPosition().x), 5.0f);
}

TEST_F(AutopilotTest, RetriesAFailedLevelAndGoesOnAfterACompleteOne) {
  Load();
  Step(60);
  ASSERT_TRUE(s.move->isGameStart);
  s.lobby->GameOver();
  Step(60);
  EXPECT_EQ(loads, 1) << "the failed panel shows for a moment";
  Step(40);
  EXPECT_EQ(loads, 2) << "then Retry";
  EXPECT_EQ(pilot->LevelsFailed(), 1);
  EXPECT_EQ(Store::GetInt("mLevel"), 0);

  Step(60);
  ASSERT_TRUE(s.move->isGameStart) << "a new run after the reload";
  s.lobby->LevelCompleted();
  Step(200);
  EXPECT_EQ(loads, 3) << "Next after the end bar";
  EXPECT_EQ(Store::GetInt("mLevel"), 1);
  EXPECT_EQ(pilot->LevelsCompleted(), 1);
  EXPECT_EQ(pilot->RunsStarted(), 2);
}

}  // namespace

namespace {

TEST(AutopilotDoors, AGoalInsideADoorsStretchMovesToItsNearerSideWithinReach) {
  using K = app::Autopilot::Keepout;
  struct Case {
    const char* what;
    float goal;
    std::vector<K> doors;
    float expected;
  };
  const Case cases[] = {
      {"clear of the door", -2.0f, {{0.1f, 8.3f, 20.0f}}, -2.0f},
      {"inside, the left side is nearer", 1.0f, {{0.1f, 8.3f, 20.0f}}, 0.1f},
      {"inside, only the right side fits", -1.0f, {{-8.3f, -0.1f, 20.0f}}, -0.1f},
      {"inside, the right side is nearer but out of reach", 4.0f, {{0.1f, 8.3f, 20.0f}}, 0.1f},
      {"out of one door into another", 1.0f, {{0.1f, 8.3f, 20.0f}, {-3.0f, 0.5f, 30.0f}}, -3.0f},
      {"no room either side: stay", 0.0f, {{-6.0f, 6.0f, 20.0f}}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(app::Autopilot::AvoidKeepouts(c.goal, c.doors, 4.6f), c.expected);
  }
}

}  // namespace
