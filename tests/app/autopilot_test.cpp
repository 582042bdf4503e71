// The autopilot on the small run scene: it taps to play, steers the bull towards the thing worth
// most ahead, and taps through the failed and complete panels.
#include "app/autopilot.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "game/crowd/human_ai.h"
#include "game/rage/rage_mode.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;

namespace {

// Adds the autopilot as a system to the engine of the run fixture, so that Step() drives it along
// with the game. The base SetUp has to run first, as it provides that engine.
class AutopilotTest : public run_test::RunFixture {
 protected:
  app::Autopilot* pilot = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    pilot = &engine->AddSystem<app::Autopilot>();
  }
  // Takes a place relative to the rig, x sideways and z ahead, and turns it into a world position
  // once. The object does not follow the rig afterwards, so in a moving run the distance ahead
  // holds only at the moment of the call.
  Object& Thing(const char* tag, Vec3 rigLocal) {
    Object& o = engine->ActiveScene().CreateObject(tag);
    o.SetTag(tag);
    o.SetPosition(s.rig->TransformPoint(rigLocal));
    return o;
  }
};

// The objects pile up in one scene, so each expectation is judged against everything placed before
// it. The last car, at x = 8, is near enough to win, but the goal is held at the reach of 4.6.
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
  // Not started after 40 frames and started after 60: the test pins the tap between these two, not
  // to an exact frame.
  Step(40);
  EXPECT_FALSE(s.move->isGameStart) << "the lobby shows for a moment first";
  Step(20);
  EXPECT_TRUE(s.move->isGameStart);
  EXPECT_TRUE(Log::Contains("Autopilot: tap to play"));
  // Placed only after the start, so that it is 30 ahead of where the rig is now. The 120 frames
  // give the bull time to move across to it.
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
  // The fixture's load count is 1 from Load(). It must still be 1 after 60 frames and 2 after 100,
  // so Retry is tapped somewhere between. A failed level leaves mLevel at 0.
  Step(60);
  EXPECT_EQ(loads, 1) << "the failed panel shows for a moment";
  Step(40);
  EXPECT_EQ(loads, 2) << "then Retry";
  EXPECT_EQ(pilot->LevelsFailed(), 1);
  EXPECT_EQ(Store::GetInt("mLevel"), 0);

  Step(60);
  ASSERT_TRUE(s.move->isGameStart) << "a new run after the reload";
  s.lobby->LevelCompleted();
  // Long enough for the end bar and the tap on Next, which brings the third load and mLevel 1.
  // RunsStarted() still counts two: the first run and the one after Retry.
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
  // A door is given as left edge, right edge and distance ahead, and a goal exactly on an edge
  // counts as clear. Goal 1.0 in 0.1 to 8.3 moves 0.9 left to 0.1. With a second door from -3.0 to
  // 0.5, that 0.1 is blocked too, and 0.5 lies inside the first door, which leaves -3.0. When both
  // edges are beyond the reach of 4.6, as with -6 and 6, the goal stays.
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

namespace {

using Sighting = app::Autopilot::Sighting;
using Keepout = app::Autopilot::Keepout;

// A line of horn pick-ups at x, from `from` ahead, one every `step`.
std::vector<Sighting> Trail(float x, float from, int count, float worth, float step = 3.0f) {
  std::vector<Sighting> out;
  // The values go in as x, distance ahead and worth. Trail(-3, 8, 6, w) gives six sightings at 8,
  // 11, 14, 17, 20 and 23.
  for (int i = 0; i < count; ++i) out.push_back({x, from + step * static_cast<float>(i), worth});
  return out;
}

// Lets one table row mix trails with single sightings; they are appended in the order given.
std::vector<Sighting> Joined(std::initializer_list<std::vector<Sighting>> parts) {
  std::vector<Sighting> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(AutopilotHorns, AHornIsWorthMoreAsRageNearsAndLittleInRage) {
  // The arguments are the horns collected so far and whether rage is on. Apart from the clamping
  // to 0 and 30, only the order of the worths is checked, so they can be tuned as long as they
  // stay on the right side of a person's 10.
  const float none = app::Autopilot::HornWorth(0, false);
  const float half = app::Autopilot::HornWorth(15, false);
  const float last = app::Autopilot::HornWorth(30, false);
  EXPECT_LT(none, half);
  EXPECT_LT(half, last);
  EXPECT_FLOAT_EQ(app::Autopilot::HornWorth(45, false), last) << "the counter never passes 30 outside rage";
  EXPECT_FLOAT_EQ(app::Autopilot::HornWorth(-3, false), none);
  EXPECT_LT(app::Autopilot::HornWorth(20, true), 10.0f) << "in rage a horn is worth less than a person";
  EXPECT_GT(none, 10.0f) << "outside rage a horn is worth more than a person";
}

TEST(AutopilotHorns, TheGoalIsTheLaneWorthMost) {
  // Two horns collected is near the bottom of the scale, so the trails below win by their number
  // and not by a counter that is almost full.
  const float horn = app::Autopilot::HornWorth(2, false);
  const float rageHorn = app::Autopilot::HornWorth(2, true);
  const Keepout rightDoor{0.1f, 8.3f, 30.0f};
  struct Case {
    const char* what;
    std::vector<Sighting> things;
    std::vector<Keepout> doors;
    std::optional<float> expected;
  };
  // Worth adds up along a lane, and x values that differ a little share one: 2.5 and 3.2 do, and
  // the nearest sets the goal. The door at 30 leaves horns at 6, 9 and 12 worth taking, but not
  // those at 24, 27 and 30. In the longer trail only 20, 24 and 28 come before the door, and two
  // cars outweigh them. In the last row the goal 3 is blocked, the edge at 6 is out of reach, so
  // it moves to -1.
  const Case cases[] = {
      {"nothing ahead", {}, {}, std::nullopt},
      {"a trail of horns beats a car beside it", Joined({Trail(-3, 8, 6, horn), {{3, 8, 25}}}), {}, -3.0f},
      {"one horn loses to a car", {{-3, 8, horn}, {3, 8, 25}}, {}, 3.0f},
      {"a trail further on still beats a near fly", Joined({Trail(3, 20, 6, horn), {{-2, 5, 5}}}), {}, 3.0f},
      {"the nearest of a trail's horns leads it", Joined({Trail(2.5f, 6, 1, horn), Trail(3.2f, 9, 4, horn)}), {}, 2.5f},
      {"in rage a crowd beats a trail of horns",
       Joined({Trail(-3, 8, 6, rageHorn), {{3, 8, 10}, {3.5f, 11, 10}, {2.5f, 14, 10}}}), {}, 3.0f},
      {"horns in a door's stretch well before it are taken", Joined({Trail(3, 6, 3, horn), {{-3, 6, 10}}}), {rightDoor},
       3.0f},
      {"horns just before a door are left", Joined({Trail(3, 24, 3, horn), {{-3, 24, 10}}}), {rightDoor}, -3.0f},
      {"a trail running past the door counts up to it only",
       Joined({Trail(3, 20, 6, horn, 4.0f), {{-3, 20, 25}, {-3, 30, 25}}}), {rightDoor}, -3.0f},
      {"a close door across the middle moves the goal off it", {{3, 20, 25}}, {{-1.0f, 6.0f, 6.0f}}, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<float> goal = app::Autopilot::ChooseGoal(c.things, c.doors, 4.6f);
    // An empty goal means there is nothing to steer for, which differs from a goal of 0. The
    // assertion comes first because *c.expected may only be read when both hold a value.
    ASSERT_EQ(goal.has_value(), c.expected.has_value());
    if (goal) {
      EXPECT_FLOAT_EQ(*goal, *c.expected);
    }
  }
}

// Has no autopilot system: the test calls only the static SteeringGoal and never steps, so
// everything stays where it was put.
class AutopilotRageTest : public run_test::RunFixture {};

TEST_F(AutopilotRageTest, HornsLeadOutsideRageAndPeopleInIt) {
  Load();
  Scene& scene = engine->ActiveScene();
  auto& rage = s.rig->AddComponent<game::RageMode>();
  // The return type is spelled out because a lambda would otherwise deduce a plain Object and not
  // a reference to the one in the scene, to which HumanAI is added below.
  auto add = [&](const char* tag, Vec3 at) -> Object& {
    Object& o = scene.CreateObject(tag);
    o.SetTag(tag);
    o.SetPosition(s.rig->TransformPoint(at));
    return o;
  };
  // Five horns at 8 to 20 ahead on the left face three people at 8 to 14 on the right. Only the
  // rage flag changes between the two checks, so it alone must turn the goal from one side to the
  // other.
  for (int i = 0; i < 5; ++i) add("Horn", {-3.0f, 0, 8.0f + 3.0f * static_cast<float>(i)});
  for (int i = 0; i < 3; ++i) add("Human", {3.0f, 0, 8.0f + 3.0f * static_cast<float>(i)}).AddComponent<game::HumanAI>();
  add("Human", {-1.0f, 0, 6.0f});  // a spectator: no HumanAI, scores nothing
  EXPECT_EQ(app::Autopilot::SteeringGoal(scene, *s.rig), -3.0f) << "the horn trail";
  rage.isRageMode = true;
  EXPECT_EQ(app::Autopilot::SteeringGoal(scene, *s.rig), 3.0f) << "the crowd";
}

}  // namespace
