#include <algorithm>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {
std::size_t Count(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}
}  // namespace

TEST_F(PhysicsTest, ContactOncePerNewTouchNotWhileResting) {
  Record(Floor());
  Object& box = Make("Box", {0, 2, 0});
  AddBox(box);
  AddBody(box);
  Record(box);
  Step(150);  // falls, lands, rests (and falls asleep)
  EXPECT_EQ(Count(log, "Box contact Floor"), 1u);
  EXPECT_EQ(Count(log, "Floor contact Box"), 1u);
  EXPECT_EQ(log.size(), 2u);

  // Lifted and dropped again: a new touch.
  box.SetPosition({0, 1.5f, 0});
  Step(100);
  EXPECT_EQ(Count(log, "Box contact Floor"), 2u);
  EXPECT_EQ(Count(log, "Floor contact Box"), 2u);
}

TEST_F(PhysicsTest, SlidingAlongTheGroundIsOneTouch) {
  Floor();
  Object& box = Make("Box", {0, 0.5f, 0});
  AddBox(box);
  auto& rb = AddBody(box);
  Record(box);
  Step(5);
  rb.SetVelocity({4, 0, 0});
  Step(100);
  EXPECT_GT(box.Position().x, 1.0f);
  EXPECT_EQ(Count(log, "Box contact Floor"), 1u);
}

TEST_F(PhysicsTest, ContactRecordNamesTheOtherSideAndPointsAtTheReceiver) {
  Object& floor = Floor();
  auto& floorLog = Record(floor);
  Object& box = Make("Box", {0, 1.0f, 0});
  AddBox(box);
  auto& rb = AddBody(box);
  auto& boxLog = Record(box);
  Step(60);
  ASSERT_EQ(boxLog.contacts.size(), 1u);
  ASSERT_EQ(floorLog.contacts.size(), 1u);

  const Contact& seenByBox = boxLog.contacts[0];
  EXPECT_EQ(seenByBox.object.Get(), &floor);
  EXPECT_EQ(seenByBox.collider.Get(), floor.GetComponent<BoxCollider>());
  EXPECT_FALSE(seenByBox.rigidbody);  // the floor is static
  ASSERT_FALSE(seenByBox.points.empty());
  for (const auto& p : seenByBox.points) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the floor towards the box
    EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
    EXPECT_LE(p.separation, 0.02f);
  }
  const Contact& seenByFloor = floorLog.contacts[0];
  EXPECT_EQ(seenByFloor.object.Get(), &box);
  EXPECT_EQ(seenByFloor.rigidbody.Get(), &rb);
  ASSERT_FALSE(seenByFloor.points.empty());
  EXPECT_NEAR(seenByFloor.points[0].normal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicAgainstStaticReportsAContactEachTimeItPassesIn) {
  Object& wall = Make("Wall", {0, 0, 0});
  AddBox(wall, {1, 4, 4});
  Record(wall);
  Object& ram = Make("Ram", {-3, 0, 0});
  AddBox(ram);
  AddBody(ram, true);
  auto& belt = ram.AddComponent<Conveyor>();
  belt.velocity = {5, 0, 0};
  Record(ram);
  Step(60);  // through the wall and out
  EXPECT_EQ(Count(log, "Ram contact Wall"), 1u);
  EXPECT_EQ(Count(log, "Wall contact Ram"), 1u);
  belt.velocity = {-5, 0, 0};
  Step(60);  // back through it
  EXPECT_EQ(Count(log, "Ram contact Wall"), 2u);
}

TEST_F(PhysicsTest, KinematicBodyOnAMovingParentKnocksADynamicBoxAway) {
  Floor();
  // The rig moves, as a path follower moves it; the pusher is its child and only follows.
  Object& rig = Make("Rig", {-4, 0, 0});
  rig.AddComponent<Conveyor>().velocity = {8, 0, 0};
  Object& pusher = Make("Pusher", {0, 0, 0}, &rig);
  pusher.SetLocalPosition({0, 0.6f, 0});
  AddBox(pusher, {1, 1, 2});
  AddBody(pusher, true);
  Record(pusher);
  Object& box = Make("Crate", {0, 0.5f, 0});
  AddBox(box);
  auto& rb = AddBody(box);
  Record(box);
  Step(30);  // settle, and the rig reaches the crate at about step 20
  EXPECT_GE(Count(log, "Pusher contact Crate"), 1u);
  EXPECT_GE(Count(log, "Crate contact Pusher"), 1u);
  // Pushed ahead of the pusher, along +x.
  EXPECT_GT(box.Position().x, pusher.Position().x + 0.9f);
  EXPECT_GT(rb.Velocity().x, 4.0f);
}

TEST_F(PhysicsTest, TwoStaticSolidsNeverReportAContact) {
  Object& a = Make("A", {0, 0, 0});
  AddBox(a);
  Record(a);
  Object& b = Make("B", {0.5f, 0, 0});
  AddBox(b);
  Record(b);
  Step(5);
  EXPECT_TRUE(log.empty());
}

TEST_F(PhysicsTest, AKinematicJumpIsATeleportAndLaunchesNothing) {
  Floor();
  Object& crate = Make("Crate", {0, 0.5f, 0});
  AddBox(crate);
  auto& rb = AddBody(crate);
  Object& block = Make("Block", {-20, 0.5f, 0});
  AddBox(block);
  AddBody(block, true);
  Step(30);
  block.SetPosition({-0.9f, 0.5f, 0});  // 19 units in one step, overlapping the crate a little
  Step(1);
  EXPECT_LT(glm::length(rb.Velocity()), 10.0f);  // pushed out, not thrown at 950 units per second
  // A move of a few units per step is motion, and pushes with its speed.
  block.SetPosition({-3.0f, 0.5f, 3});
  crate.SetPosition({0, 0.5f, 3});
  Step(30);
  block.SetPosition({-1.0f, 0.5f, 3});  // 2 units in one step: 100 units per second
  Step(1);
  EXPECT_GT(rb.Velocity().x, 20.0f);
}
