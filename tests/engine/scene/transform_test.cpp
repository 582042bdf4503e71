// Transforms: axes, the Euler order, the heading value, and re-parenting that keeps the world pose.
#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {

// These tests set poses through the object setters and compare what the getters give with
// hand-worked vectors, with values read before a move, or with a matrix multiplied out afresh from
// the root. Pose checks allow a small tolerance, and rotations are compared without regard to
// quaternion sign. The tests of the kept world matrix instead use exact equality and a visit
// counter, so they read a matrix once before changing anything: only then is there a kept value
// that could go stale.
class TransformTest : public test_support::SceneTest {};

// The tolerance bounds the length of the whole difference, not each component. A NaN in the actual
// vector fails too, because the less-than comparison is then false.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_LT(glm::distance(actual, expected), tolerance)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

// The same rotation, whatever the quaternion's sign.
void ExpectSameRotation(const Quat& a, const Quat& b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f); }

}  // namespace

TEST_F(TransformTest, EulerAnglesApplyZThenXThenY) {
  // Each case tells two of the orders apart: the wrong order sends the vector elsewhere.
  struct Case {
    Vec3 euler;
    Vec3 in;
    Vec3 out;
  };
  // The last case traced: z by 90 turns +x to +y, then x by 90 turns +y to +z, and the y angle of
  // 0 leaves it there.
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // a positive turn about y turns +z towards +x
      {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},  // x before y (y first would give +x)
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // z before y (y first would give -z)
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // z before x (x first would give +y)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
    ExpectNear(FromEuler(c.euler) * c.in, c.out);
    Object& o = Make("O");
    o.SetEulerAngles(c.euler);
    // The object has no parent, so its local and world rotations agree and the setter must give
    // the same result as FromEuler above.
    ExpectNear(o.TransformDirection(c.in), c.out);
  }
}

TEST_F(TransformTest, EulerAnglesReadBackAsTheSameRotation) {
  for (const Vec3 e : {Vec3(0, 0, 0), Vec3(10, 20, 30), Vec3(-45, 200, 15), Vec3(80, -170, -60), Vec3(0, 270, 0)}) {
    SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
    const Vec3 back = ToEuler(FromEuler(e));
    // Every angle must come back in [0, 360), so an input such as -45 cannot return unchanged.
    // That is why the triples are not compared with each other.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // Different Euler triples can describe one rotation, so the angles are turned back into a
    // quaternion before comparing.
    ExpectSameRotation(FromEuler(back), FromEuler(e));
  }
}

TEST_F(TransformTest, HeadingValueIsTheRotationsYComponent) {
  // However the turn is built (one yaw, Euler angles past 180, or a chain of parents), the
  // heading reads 0 ahead, about 0.71 turned right and about -0.71 turned left.
  struct Case {
    const char* what;
    float parentYaw;
    float rigYaw;
    float heading;
    Vec3 forward;
  };
  // For a pure yaw the quaternion's y is sin(yaw / 2): 90 gives sin 45 = 0.7071 and 45 gives sin
  // 22.5 = 0.3827. For 270 that formula gives +0.7071 with w = -0.7071; the expected -0.7071 is
  // the same rotation with both signs flipped. The table therefore needs the quaternion whose w is
  // not negative, also for the parent chain 170 + 100 = 270.
  const Case cases[] = {
      {"ahead", 0, 0, 0.0f, {0, 0, 1}},
      {"turned right", 0, 90, 0.7071f, {1, 0, 0}},
      {"turned left", 0, -90, -0.7071f, {-1, 0, 0}},
      {"turned left as 270", 0, 270, -0.7071f, {-1, 0, 0}},
      {"right, through a parent", 45, 45, 0.7071f, {1, 0, 0}},
      {"left, through a parent past 180", 170, 100, -0.7071f, {-1, 0, 0}},
      {"half right", 0, 45, 0.3827f, {0.7071f, 0, 0.7071f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object& parent = Make("Parent");
    parent.SetEulerAngles({0, c.parentYaw, 0});
    Object& rig = Make("Rig", &parent);
    rig.SetLocalEulerAngles({0, c.rigYaw, 0});
    // Read without taking the absolute value, unlike ExpectSameRotation: here the quaternion's
    // sign matters, as it tells left from right.
    EXPECT_NEAR(rig.Rotation().y, c.heading, 1e-3f);
    ExpectNear(rig.Forward(), c.forward);
  }
  EXPECT_NEAR(AngleAxis(90, {0, 1, 0}).y, 0.7071f, 1e-3f);
  EXPECT_NEAR(AngleAxis(-90, {0, 1, 0}).y, -0.7071f, 1e-3f);
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPose) {
  struct Pose {
    Vec3 position;
    Vec3 euler;
    // One number for all three axes: uneven scale above a rotated child can produce shear, which a
    // position, rotation and scale cannot hold, so the world pose could not be kept exactly.
    float scale;
  };
  const Pose parents[] = {
      {{0, 0, 0}, {0, 0, 0}, 1},
      {{5, -2, 7}, {0, 90, 0}, 1},
      {{-3, 4, 1}, {30, -120, 10}, 2},
      {{1, 1, 1}, {0, 0, 0}, 0.5f},
  };
  // All 16 ordered pairs run, including moves between two parents with equal poses.
  for (const Pose& from : parents)
    for (const Pose& to : parents) {
      Object& a = Make("A");
      a.SetPosition(from.position);
      a.SetEulerAngles(from.euler);
      a.SetLocalScale(Vec3(from.scale));
      Object& b = Make("B");
      b.SetPosition(to.position);
      b.SetEulerAngles(to.euler);
      b.SetLocalScale(Vec3(to.scale));
      Object& child = Make("Child", &a);
      child.SetLocalPosition({1, 2, 3});
      child.SetLocalEulerAngles({10, 20, 30});
      // Taken while the child is still under a; both moves below are measured against these
      // values. To keep a world scale of 2 under a parent of scale 0.5, for example, the local
      // scale has to become 4.
      const Vec3 position = child.Position();
      const Quat rotation = child.Rotation();
      const Vec3 scale = child.LossyScale();

      child.SetParent(&b);
      ASSERT_EQ(child.Parent(), &b);
      // A re-parented child joins at the end of its new parent's children.
      EXPECT_EQ(b.Children().back(), &child);
      EXPECT_EQ(a.ChildCount(), 0u);
      ExpectNear(child.Position(), position);
      ExpectSameRotation(child.Rotation(), rotation);
      ExpectNear(child.LossyScale(), scale);

      // Making the child a root must fold b's pose into its local one. The comparison still uses
      // the values from before the first move, so rounding from both moves has to fit the
      // tolerance.
      child.SetParent(nullptr);
      ExpectNear(child.Position(), position);
      ExpectSameRotation(child.Rotation(), rotation);
    }
}

TEST_F(TransformTest, ReparentingCanKeepTheLocalPoseInstead) {
  Object& a = Make("A");
  Object& b = Make("B");
  b.SetPosition({10, 0, 0});
  Object& child = Make("Child", &a);
  child.SetLocalPosition({1, 0, 0});
  // With false the local (1, 0, 0) stays and the world position follows the new parent: 10 + 1 =
  // 11 on x. Keeping the world pose would have left x at 1.
  child.SetParent(&b, false);
  ExpectNear(child.LocalPosition(), {1, 0, 0});
  ExpectNear(child.Position(), {11, 0, 0});
}

TEST_F(TransformTest, ReparentingRefusesCycles) {
  Object& a = Make("A");
  Object& b = Make("B", &a);
  // B is already A's child, so this would close a loop, and the next call would make A its own
  // parent. Both must leave the tree as it was, or a walk up the parents would never end.
  a.SetParent(&b);
  a.SetParent(&a);
  EXPECT_EQ(a.Parent(), nullptr);
  EXPECT_EQ(b.Parent(), &a);
}

namespace {

// The world matrix as a walk down from the root builds it, with nothing kept.
glm::mat4 WalkedWorld(const Object& o) {
  // The product is grouped from the root down, ((I * top) * middle) * leaf. Float multiplication
  // is not associative, so another grouping could differ in the last bits and fail the exact
  // comparisons below.
  return (o.Parent() ? WalkedWorld(*o.Parent()) : glm::mat4(1.0f)) * o.LocalMatrix();
}

}  // namespace

// The kept world matrix follows every way a pose can change, on the object and above it, and is
// the very numbers a walk of the tree gives; nothing is built again while nothing moves.
TEST_F(TransformTest, TheKeptWorldMatrixFollowsEveryPoseChange) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing and reach the
    // objects only through these four parameters.
    void (*change)(Object& top, Object& middle, Object& leaf, Object& other);
  };
  const Case cases[] = {
      {"leaf local position", [](Object&, Object&, Object& l, Object&) { l.SetLocalPosition({1, 2, 3}); }},
      {"leaf local rotation", [](Object&, Object&, Object& l, Object&) { l.SetLocalRotation(AngleAxis(30, {0, 1, 0})); }},
      {"leaf local scale", [](Object&, Object&, Object& l, Object&) { l.SetLocalScale({2, 2, 2}); }},
      {"leaf local euler angles", [](Object&, Object&, Object& l, Object&) { l.SetLocalEulerAngles({0, 0, 45}); }},
      {"leaf world position", [](Object&, Object&, Object& l, Object&) { l.SetPosition({5, 0, 0}); }},
      {"leaf world rotation", [](Object&, Object&, Object& l, Object&) { l.SetRotation(AngleAxis(60, {1, 0, 0})); }},
      {"leaf rotated", [](Object&, Object&, Object& l, Object&) { l.Rotate({0, 10, 0}); }},
      {"leaf translated", [](Object&, Object&, Object& l, Object&) { l.Translate({0, 1, 0}); }},
      {"parent moved", [](Object&, Object& m, Object&, Object&) { m.SetLocalPosition({0, 0, 7}); }},
      {"root turned", [](Object& t, Object&, Object&, Object&) { t.SetLocalRotation(AngleAxis(90, {0, 1, 0})); }},
      {"root scaled", [](Object& t, Object&, Object&, Object&) { t.SetLocalScale({1, 3, 1}); }},
      {"leaf moved to another parent, keeping its world pose",
       [](Object&, Object&, Object& l, Object& o) { l.SetParent(&o); }},
      {"leaf moved to another parent, keeping its local pose",
       [](Object&, Object&, Object& l, Object& o) { l.SetParent(&o, false); }},
      {"leaf made a root", [](Object&, Object&, Object& l, Object&) { l.SetParent(nullptr, false); }},
      {"parent moved under another object", [](Object&, Object& m, Object&, Object& o) { m.SetParent(&o, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object& top = scene().CreateObject("Top");
    Object& middle = scene().CreateObject("Middle", &top);
    Object& leaf = scene().CreateObject("Leaf", &middle);
    Object& other = scene().CreateObject("Other");
    top.SetLocalPosition({1, 0, 0});
    middle.SetLocalRotation(AngleAxis(20, {0, 0, 1}));
    other.SetLocalPosition({0, 4, 0});
    other.SetLocalScale({0.5f, 0.5f, 0.5f});
    leaf.SetLocalPosition({0, 1, 0});
    // This read makes the leaf keep a matrix before the change. Without it the later read would be
    // the first build, and a change that failed to mark the matrix as stale would go unnoticed.
    const glm::mat4 before = leaf.WorldMatrix();
    EXPECT_TRUE(before == WalkedWorld(leaf));
    c.change(top, middle, leaf, other);
    const glm::mat4 after = leaf.WorldMatrix();
    EXPECT_TRUE(after == WalkedWorld(leaf)) << "a kept matrix stayed as it was";
    EXPECT_FALSE(after == before) << "the case changes the leaf's world pose";
    // Taken after the reads above, so only the next WorldMatrix call can raise the count; an equal
    // count means the kept matrix was returned.
    const std::uint64_t builds = TreeWalks::objectsVisited;
    EXPECT_TRUE(leaf.WorldMatrix() == after);
    EXPECT_EQ(TreeWalks::objectsVisited, builds) << "built again without a change";
    // By now the middle or the leaf may hang under either root, so both roots are destroyed before
    // the next case builds its own four objects.
    scene().Destroy(top);
    scene().Destroy(other);
    scene().RunDestruction();
  }
}

TEST_F(TransformTest, AChangeElsewhereBuildsNoOtherWorldMatrixAgain) {
  Object& parent = scene().CreateObject("Parent");
  Object& a = scene().CreateObject("A", &parent);
  Object& b = scene().CreateObject("B", &parent);
  // Both siblings, and the parent they share, must be up to date before counting starts, or a
  // first build would be mistaken for a rebuild.
  a.WorldMatrix();
  b.WorldMatrix();
  const std::uint64_t version = a.PoseVersion();
  b.SetLocalPosition({3, 0, 0});
  EXPECT_EQ(a.PoseVersion(), version);
  const std::uint64_t builds = TreeWalks::objectsVisited;
  a.WorldMatrix();
  EXPECT_EQ(TreeWalks::objectsVisited, builds) << "a sibling's move rebuilt this one";
  b.WorldMatrix();
  // Exactly one more visit: b is built again, while the unmoved parent's matrix is reused.
  EXPECT_EQ(TreeWalks::objectsVisited, builds + 1);
}
