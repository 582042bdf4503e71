// The frames the step reads of many objects at once, sharing the walk down from the root between
// objects of one branch, against each object's own walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/internal/frames.h"
#include "tests/physics/physics_fixture.h"

using namespace physics_test;
using engine::physics_internal::Frame;
using engine::physics_internal::FrameOf;
using engine::physics_internal::FrameReader;

namespace {

void ExpectSameBits(const Frame& a, const Frame& b, const std::string& what) {
  SCOPED_TRACE(what);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.position[i], b.position[i]);
    EXPECT_EQ(a.scale[i], b.scale[i]);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.rotation[i], b.rotation[i]);
}

}  // namespace

// Branches that part at every depth, read in an order that goes down, back up, across to another
// root and back, with turns and uneven (and mirrored) scales on the way: each frame is its own
// walk's, to the bit, whatever was read before it.
TEST_F(PhysicsTest, FramesReadTogetherAreEachObjectsOwn) {
  Object& root = Make("Root", {1, 2, 3});
  root.SetLocalRotation(FromEuler({10, 20, 30}));
  root.SetLocalScale({1.5f, 0.5f, 2.0f});
  Object& arm = Make("Arm", {0.3f, 1.1f, -0.2f}, &root);
  arm.SetLocalRotation(FromEuler({-45, 5, 80}));
  Object& hand = Make("Hand", {0.0f, 0.7f, 0.1f}, &arm);
  hand.SetLocalScale({-1.0f, 1.0f, 1.0f});
  Object& finger = Make("Finger", {0.05f, 0.2f, 0.0f}, &hand);
  finger.SetLocalRotation(FromEuler({0, 0, 33}));
  Object& leg = Make("Leg", {-0.3f, -1.0f, 0.0f}, &root);
  leg.SetLocalRotation(FromEuler({95, -20, 0}));
  Object& other = Make("Other", {-4, 0, 7});
  other.SetLocalRotation(FromEuler({0, 135, 0}));
  Object& under = Make("Under", {0.5f, 0.5f, 0.5f}, &other);

  FrameReader reader;
  const std::vector<Object*> order = {&finger, &hand, &leg, &finger, &under, &other, &arm, &finger, &root, &finger, &finger};
  for (std::size_t i = 0; i < order.size(); ++i)
    ExpectSameBits(reader.Of(*order[i]), FrameOf(*order[i]), std::to_string(i) + ": " + order[i]->Name());

  // A chain deeper than the reader keeps is still read right, and so is what follows it.
  Object* deep = &root;
  for (int i = 0; i < 70; ++i) {
    deep = &Make("Link" + std::to_string(i), {0.0f, 0.1f, 0.0f}, deep);
    deep->SetLocalRotation(FromEuler({1, 2, 3}));
  }
  ExpectSameBits(reader.Of(*deep), FrameOf(*deep), "the deepest link");
  ExpectSameBits(reader.Of(finger), FrameOf(finger), "the finger after it");
}

// The poses the step works out from the tree are those of what moved: a tumbling body's pose is
// the one the world gave it, while one moved by code, or under an object moved by code, is read
// again and its body follows.
TEST_F(PhysicsTest, AStepReadsThePosesOfWhatMovedAndNoOthers) {
  Floor();
  Object& holder = Make("Holder", {10, 0, 0});
  Object& box = Make("Box", {10, 3, 0}, &holder);
  AddBox(box);
  auto& rb = AddBody(box);
  rb.SetAngularVelocity({0, 0, 3});
  Object& slider = Make("Slider", {-10, 0.5f, 0});
  AddBox(slider);
  AddBody(slider, true);
  Step(3);
  PhysicsWorld& world = *PhysicsWorld::Find();
  ASSERT_FALSE(rb.IsSleeping());
  Step(1);
  EXPECT_EQ(world.PosesRead(), 0u) << "the falling, spinning box and everything standing still";

  slider.SetPosition({-9, 0.5f, 0});
  Step(1);
  EXPECT_EQ(world.PosesRead(), 1u) << "the kinematic body moved by code";

  const float y = box.Position().y;
  box.SetPosition({12, y, 0});
  Step(1);
  EXPECT_EQ(world.PosesRead(), 1u);
  EXPECT_NEAR(rb.Position().x, 12.0f, 1e-3f) << "moved by code: taken where it was put";

  holder.SetPosition({15, 0, 0});
  Step(1);
  EXPECT_EQ(world.PosesRead(), 1u);
  EXPECT_NEAR(rb.Position().x, 17.0f, 1e-3f) << "its holder moved it, and it with the holder";
  Step(1);
  EXPECT_EQ(world.PosesRead(), 0u);
}
