/*
 * Drops a unit box onto the floor and checks it settles at half its height, asleep.
 */
#include "tests/physics/physics_fixture.h"

using namespace physics_test;

TEST_F(PhysicsTest, SmokeBoxFallsAndRests) {
  Floor();
  Object& box = Make("Box", {0, 3, 0});
  AddBox(box);
  auto& rb = AddBody(box);
  Step(200);
  EXPECT_NEAR(box.Position().y, 0.5f, 0.05f);
  EXPECT_NEAR(glm::length(rb.Velocity()), 0.0f, 0.05f);
  EXPECT_TRUE(rb.IsSleeping());
}
