// The waypoint loop and the guide curve: the wrap to the first waypoint in the same frame, the
// capped step, and the 20 spheres of the 32-bit loop with the two handle lines.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/character_controller.h"
#include "engine/render/guides.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "game/bull/bull_controller.h"
#include "game/level/bezier_gizmos.h"
#include "game/level/follow_the_path.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;
using game::FollowThePath;

namespace {

constexpr float kDt = 0.02f;

struct WaypointTest : test_support::SceneTest {
  Object* bull = nullptr;
  FollowThePath* path = nullptr;
  std::vector<Object*> w;

  // W0 (0, 0, 0), W1 (10, 0, 10), W2 (0, 0, 20); the bull somewhere, heading for `target`.
  void Make(const Vec3& bullAt, int target) {
    scene().Build([&] {
      bull = &scene().CreateObject("Bull");
      bull->SetPosition(bullAt);
      auto& controller = bull->AddComponent<CharacterController>();
      bull->AddComponent<game::BullController>().mController = Ref<CharacterController>(&controller);
      Object& loop = scene().CreateObject("Loop");
      path = &loop.AddComponent<FollowThePath>();
      for (const Vec3& p : {Vec3(0, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 20)}) {
        w.push_back(&scene().CreateObject("W", &loop));
        w.back()->SetPosition(p);
        path->waypoints.emplace_back(w.back());
      }
      path->targetWaypointIndex = target;
    });
    // The bull's own per-frame step is not under test here.
    bull->GetComponent<game::BullController>()->SetEnabled(false);
  }
};

TEST_F(WaypointTest, HalfAUnitFromTheLastWaypointTheIndexWrapsAndTheBullHeadsForTheFirstInTheSameFrame) {
  Make({0.0f, 0.0f, 20.5f}, 2);
  engine.Frame(kDt);
  EXPECT_EQ(path->targetWaypointIndex, 0);
  EXPECT_EQ(path->TargetWaypoint().Get(), w[0]);
  EXPECT_NEAR(bull->Position().z, 20.5f - 10.0f * kDt, 1e-4f) << "moved towards W0, not onto W2";
  EXPECT_NEAR(bull->Position().x, 0.0f, 1e-5f);
}

TEST_F(WaypointTest, FartherThanOneTheBullMovesExactlyMovementSpeedTimesDtAndKeepsItsTarget) {
  Make({10.0f, 0.0f, 0.0f}, 1);
  const Vec3 before = bull->Position();
  engine.Frame(kDt);
  EXPECT_EQ(path->targetWaypointIndex, 1);
  EXPECT_NEAR(glm::distance(bull->Position(), before), 10.0f * kDt, 1e-5f);
  EXPECT_NEAR(bull->Position().x, 10.0f, 1e-5f);
  // It turns towards the waypoint by the factor 2 x dt, from facing +z it is already right.
  EXPECT_NEAR(std::abs(glm::dot(bull->Rotation(), kIdentity)), 1.0f, 1e-6f);
}

TEST_F(WaypointTest, FartherThanOneButCloserThanAStepItStopsOnTheWaypointWithoutAdvancing) {
  Make({10.0f, 0.0f, 8.5f}, 1);
  engine.Frame(0.2f);  // a step of 2 units
  EXPECT_EQ(path->targetWaypointIndex, 1);
  EXPECT_NEAR(glm::distance(bull->Position(), w[1]->Position()), 0.0f, 1e-5f);
  engine.Frame(kDt);
  EXPECT_EQ(path->targetWaypointIndex, 2);
}

TEST_F(WaypointTest, ItGoesRoundTheRingForEver) {
  Make({0.0f, 0.0f, -5.0f}, 0);
  int wraps = 0, last = 0;
  for (int i = 0; i < 2000; ++i) {
    engine.Frame(kDt);
    if (path->targetWaypointIndex == 0 && last == 2) ++wraps;
    last = path->targetWaypointIndex;
  }
  EXPECT_GE(wraps, 4);  // 40 s at 10 units per second round a ring of about 48 units
}

TEST_F(WaypointTest, AWaypointIndexOutsideTheListSwitchesTheLoopOffWithOneLine) {
  Make({0.0f, 0.0f, 0.0f}, 3);
  engine.Frame(kDt);
  engine.Frame(kDt);
  EXPECT_FALSE(path->Enabled());
  EXPECT_EQ(Log::ErrorCount(), 1u);
}

TEST_F(WaypointTest, TheGuideCurveHas20SpheresAndTwoHandleLinesInTheCurrentColour) {
  Object& curve = scene().CreateObject("Curve");
  auto& gizmos = curve.AddComponent<game::BezierGizmos>();
  const Vec3 p[4] = {{0, 0, 0}, {0, 4, 10}, {10, 4, 10}, {10, 0, 0}};
  for (const Vec3& at : p) {
    Object& cp = scene().CreateObject("P", &curve);
    cp.SetPosition(at);
    gizmos.controlPoints.emplace_back(&cp);
  }
  const Color cyan{0.0f, 1.0f, 1.0f, 1.0f};
  Guides::SetColor(cyan);
  engine.Frame(kDt);
  EXPECT_TRUE(Guides::Spheres().empty()) << "outside the authoring view nothing is drawn";
  engine.SetAuthoringView(true);
  engine.Frame(kDt);
  const auto& spheres = Guides::Spheres();
  ASSERT_EQ(spheres.size(), 20u);
  EXPECT_EQ(spheres.front().centre, p[0]);
  const float t = 0.95f, u = 1.0f - t;
  const Vec3 last = u * u * u * p[0] + 3.0f * u * u * t * p[1] + 3.0f * u * t * t * p[2] + t * t * t * p[3];
  EXPECT_NEAR(glm::distance(spheres.back().centre, last), 0.0f, 1e-3f);
  EXPECT_GT(glm::distance(spheres.back().centre, p[3]), 0.1f) << "no sphere at t = 1";
  for (const auto& s : spheres) {
    EXPECT_EQ(s.radius, 0.25f);
    EXPECT_EQ(s.color, cyan);
  }
  const auto& lines = Guides::Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].from, p[0]);
  EXPECT_EQ(lines[lines.size() - 2].to, p[1]);
  EXPECT_EQ(lines.back().from, p[2]);
  EXPECT_EQ(lines.back().to, p[3]);
  Guides::SetColor(Color::White());
}

}  // namespace

namespace {

// Frame numbers start again with each engine: the guides of one engine's frame 1 are not the next
// engine's frame 1.
TEST(GuidesAcrossEngines, AnEarlierEnginesGuidesAreNotSeenByTheNext) {
  for (int run = 0; run < 2; ++run) {
    Engine engine;
    engine.RegisterScene("Test", [](Scene&) {});
    engine.LoadSceneNow("Test");
    engine.SetAuthoringView(true);
    engine.Frame(kDt);
    EXPECT_TRUE(Guides::Lines().empty()) << "run " << run;
    Guides::DrawLine({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(Guides::Lines().size(), 1u);
  }
}

// A waypoint at 90 degrees to the bull's heading: each frame the bull turns by rotationSpeed x dt
// of the way there (2 a second: 4 percent of 90 degrees in a frame of 0.02 s).
TEST_F(WaypointTest, TheBullTurnsTowardsAWaypointAtRightAnglesByTheTurnRate) {
  const struct {
    const char* name;
    Vec3 bullAt;
    float dt, yaw;
  } cases[] = {{"to the right", {-10, 0, 10}, 0.02f, 3.6f},
               {"to the left", {30, 0, 10}, 0.02f, -3.6f},
               {"to the right, longer frame", {-10, 0, 10}, 0.05f, 9.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.bullAt, 1);
    engine.Frame(c.dt);
    EXPECT_NEAR(glm::degrees(2.0f * std::atan2(bull->Rotation().y, bull->Rotation().w)), c.yaw, 1e-3f);
    scene().Destroy(*bull);
    scene().Destroy(path->GetObject());
    w.clear();
    engine.Frame(c.dt);
  }
}

}  // namespace
