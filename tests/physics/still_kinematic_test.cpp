// Kinematic bodies that stand still: Bullet is told they sleep, so their pairs with static
// colliders and with other sleepers are not examined again. What they touched stays touched, and
// anything that could start a new touch (they move, a neighbour appears or is moved, the layer
// changes) has them examined again at once.
#include <algorithm>
#include <functional>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

struct StillKinematic : PhysicsTest {
  Object* runner = nullptr;
  Conveyor* drive = nullptr;
  // A kinematic unit box "Runner" at `at`, driven by a conveyor that starts at rest.
  void MakeRunner(const Vec3& at) {
    runner = &Make("Runner", at);
    AddBox(*runner);
    AddBody(*runner, true);
    drive = &runner->AddComponent<Conveyor>();
    Record(*runner);
  }
  std::size_t Count(const std::string& line) const { return static_cast<std::size_t>(std::count(log.begin(), log.end(), line)); }
};

}  // namespace

TEST_F(StillKinematic, AStillBodyKeepsItsTouchesUntilItMovesAway) {
  struct Case {
    const char* what;
    bool trigger;  // the static "Wall" is a trigger volume, else a solid box
  };
  for (const Case c : {Case{"trigger", true}, Case{"solid", false}}) {
    SCOPED_TRACE(c.what);
    engine.LoadSceneNow("Physics");
    log.clear();
    Object& wall = Make("Wall", {0, 0, 0});
    AddBox(wall, Vec3(1.0f), c.trigger);
    // Overlapping the trigger, or pressed a little into the solid's side.
    MakeRunner(c.trigger ? Vec3(0.5f, 0, 0) : Vec3(0.995f, 0, 0));
    Step(60);  // still all along: 60 steps asleep after the first
    if (c.trigger) {
      EXPECT_EQ(Count("Runner enter Wall"), 1u);
      EXPECT_EQ(Count("Runner stay Wall"), 59u);
      EXPECT_EQ(Count("Runner exit Wall"), 0u);
    } else {
      EXPECT_EQ(log, std::vector<std::string>{"Runner contact Wall"});
    }
    // It moves off: the touch ends; back again: a new one begins.
    log.clear();
    drive->velocity = {5, 0, 0};
    Step(20);
    if (c.trigger) {
      EXPECT_EQ(Count("Runner exit Wall"), 1u);
    }
    drive->velocity = {-5, 0, 0};
    Step(20);
    drive->velocity = {0, 0, 0};
    Step(10);
    EXPECT_EQ(Count(c.trigger ? "Runner enter Wall" : "Runner contact Wall"), 1u);
  }
}

TEST_F(StillKinematic, ANeighbourThatAppearsMovesOrChangesLayerIsNoticed) {
  struct Case {
    const char* what;
    std::function<void(StillKinematic&, Object& gate)> change;  // after 30 still steps
  };
  const Case cases[] = {
      {"a trigger made around it",
       [](StillKinematic& t, Object& gate) {
         gate.SetPosition({0, 0, 0});
         t.AddBox(gate, Vec3(1.0f), true);
       }},
      {"a trigger moved onto it", [](StillKinematic&, Object& gate) { gate.SetPosition({0, 0, 0}); }},
      {"a trigger switched on around it", [](StillKinematic&, Object& gate) { gate.GetComponent<Collider>()->SetEnabled(true); }},
      {"its own layer now meets the trigger's", [](StillKinematic& t, Object&) { t.runner->SetLayer(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.LoadSceneNow("Physics");
    log.clear();
    Physics::SetLayerCollision(8, 9, false);
    MakeRunner({0, 0, 0});
    Object& gate = Make("Gate", {10, 0, 0});
    const std::string what = c.what;
    if (what != "a trigger made around it") AddBox(gate, Vec3(1.0f), true);
    if (what == "a trigger switched on around it") {
      gate.SetPosition({0, 0, 0});
      gate.GetComponent<Collider>()->SetEnabled(false);
    }
    if (what == "its own layer now meets the trigger's") {
      gate.SetPosition({0, 0, 0});
      gate.SetLayer(9);
      runner->SetLayer(8);
    }
    Step(30);
    EXPECT_TRUE(log.empty());
    c.change(*this, gate);
    Step(2);
    EXPECT_EQ(Count("Runner enter Gate"), 1u);
    EXPECT_EQ(Count("Runner stay Gate"), 1u);
    Physics::SetLayerCollision(8, 9, true);
  }
}

TEST_F(StillKinematic, ABoxSleepsOnAStillPlatformAndFallsWhenItIsPulledAway) {
  MakeRunner({0, 0, 0});
  runner->SetLocalScale({4, 1, 4});
  Object& box = Make("Box", {0, 1.0f, 0});
  AddBox(box);
  Rigidbody& body = AddBody(box);
  Step(100);  // settled and asleep on the still platform
  EXPECT_TRUE(body.IsSleeping());
  EXPECT_NEAR(box.Position().y, 1.0f, 0.02f);
  drive->velocity = {20, 0, 0};  // out from under it in a few steps
  Step(40);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_LT(box.Position().y, 0.0f);
}

TEST_F(StillKinematic, ASleepingBodysTriggerKeepsItsTouchesAndNoticesNewcomers) {
  Floor();
  Object& gate = Make("Gate", {0, 0.5f, 0});
  AddBox(gate, Vec3(3.0f), true);
  Object& box = Make("Box", {0, 0.5f, 0});
  AddBox(box);
  Rigidbody& body = AddBody(box);
  Object& sensor = Make("Sensor", {0, 0.5f, 0}, &box);
  auto& sphere = sensor.AddComponent<SphereCollider>();
  sphere.radius = 0.8f;
  sphere.isTrigger = true;
  Record(sensor);
  Step(80);
  ASSERT_TRUE(body.IsSleeping());
  EXPECT_EQ(Count("Sensor enter Gate"), 1u);
  EXPECT_EQ(Count("Sensor stay Gate"), 79u);
  EXPECT_EQ(Count("Sensor exit Gate"), 0u);

  log.clear();
  Object& late = Make("Late", {0, 0.5f, 0});  // a volume made around it
  AddBox(late, Vec3(2.0f), true);
  Step(2);
  EXPECT_EQ(Count("Sensor enter Late"), 1u);
  MakeRunner({3, 0.5f, 0});  // and a body coming to it
  drive->velocity = {-5, 0, 0};
  Step(20);
  EXPECT_EQ(Count("Sensor enter Runner"), 1u);
  EXPECT_EQ(Count("Sensor exit Gate"), 0u);
}
