/*
 * Checks the curve that paths are made of, and the two helpers that turn a direction into a
 * rotation and a travelled distance into a place on the path. Curves are built from anchors with
 * either given or derived control points, then queried by distance from the start. Expected values
 * come from shapes with known answers, such as straight lines and a quarter circle. The last tests
 * cover degenerate anchors, headings to both sides, and distances before the start and past the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/path/bezier_curve.h"
#include "engine/path/end_of_path.h"

using namespace engine;

namespace {
// Equal to 4/3 * (sqrt(2) - 1), the value that puts the middle of the cubic exactly on the circle.
constexpr float kQuarterCircle = 0.5522847498f;  // control offset per unit radius for a circular quarter

void ExpectNear(const Vec3& actual, const Vec3& expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}
}  // namespace

// Distance means arc length, not the curve parameter: control points bunched at the start make
// the parameter race through the first part, but equal distances still cover equal ground.
TEST(BezierCurve, DistanceIsArcLengthNotParameter) {
  // At parameter 0.5 this cubic is at z = (3 * 0.1 + 3 * 0.2 + 9) / 8, about 1.24, while half the
  // length is 4.5. Treating distance as the parameter would miss by far more than the tolerance.
  const std::vector<Vec3> anchors = {{0, 0, 0}, {0, 0, 9}};
  const std::vector<Vec3> controls = {{0, 0, 0.1f}, {0, 0, 0.2f}};
  BezierCurve c;
  c.Build(anchors, controls, false);
  EXPECT_NEAR(c.Length(), 9.0f, 1e-3f);
  for (float d : {0.0f, 1.0f, 4.5f, 7.25f, 9.0f}) ExpectNear(c.PointAt(d), {0, 0, d}, 0.02f);
}

TEST(BezierCurve, QuarterCircleLengthAndMidpoint) {
  // The circle's centre is (10, 0, 0). The curve leaves the origin along +z and arrives at (10, 0,
  // 10) along +x, so its length is about 15.71.
  const float r = 10.0f, k = kQuarterCircle * r;
  const std::vector<Vec3> anchors = {{0, 0, 0}, {r, 0, r}};
  const std::vector<Vec3> controls = {{0, 0, k}, {r - k, 0, r}};
  BezierCurve c;
  c.Build(anchors, controls, false);
  EXPECT_NEAR(c.Length(), 3.14159265f * r / 2.0f, 0.01f);
  // Halfway round, at 45 degrees, h is about 7.07 and the point is (2.93, 0, 7.07).
  const float h = std::sqrt(0.5f) * r;
  ExpectNear(c.PointAt(c.Length() / 2.0f), {r - h, 0, h}, 0.01f);
  ExpectNear(c.DirectionAt(c.Length() / 2.0f), glm::normalize(Vec3(1, 0, 1)), 1e-3f);
}

// Smooth derived controls: evenly spaced anchors on a line give an evenly paced line, and a
// corner is rounded with the curve passing through every anchor.
TEST(BezierCurve, SmoothControlsPassThroughAnchors) {
  BezierCurve line;
  const std::vector<Vec3> onLine = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}};
  line.Build(onLine, {}, false);
  EXPECT_NEAR(line.Length(), 30.0f, 1e-3f);
  ExpectNear(line.PointAt(13.0f), {0, 0, 13}, 1e-3f);

  BezierCurve corner;
  const std::vector<Vec3> bend = {{0, 0, 0}, {0, 0, 20}, {20, 0, 20}};
  corner.Build(bend, {}, false);
  ASSERT_EQ(corner.Segments().size(), 2u);
  // Element 3 of a segment is its end anchor. The comparison is exact, so the anchor must be
  // stored unchanged.
  EXPECT_EQ(corner.Segments()[0][3], bend[1]);
  EXPECT_EQ(corner.Segments()[1][3], bend[2]);
  ExpectNear(corner.DirectionAt(0.0f), {0, 0, 1}, 1e-4f);
  ExpectNear(corner.DirectionAt(corner.Length()), {1, 0, 0}, 1e-4f);
  ExpectNear(corner.PointAt(corner.Length() / 2.0f), bend[1], 1e-3f);  // symmetric about the corner
  // The two straight legs add up to 40, the shortest way through the three anchors.
  EXPECT_GT(corner.Length(), 40.0f);  // through the corner anchor, rounded on either side of it
  EXPECT_LT(corner.Length(), 44.0f);
}

TEST(BezierCurve, ClosedCurveJoinsItsEnds) {
  const std::vector<Vec3> square = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
  BezierCurve c;
  c.Build(square, {}, true);
  // Four anchors give four segments, the last one running back to the first anchor; an open curve
  // would have three.
  ASSERT_EQ(c.Segments().size(), 4u);
  ExpectNear(c.PointAt(c.Length()), square[0], 1e-4f);
  ExpectNear(c.DirectionAt(0.0f), c.DirectionAt(c.Length()), 1e-4f);
}

// Degenerate input gives finite answers, never a crash or a NaN.
TEST(BezierCurve, DegenerateInputStaysFinite) {
  struct Case {
    const char* name;
    std::vector<Vec3> anchors;
    std::vector<Vec3> controls;
    bool empty;
  };
  // Only fewer than two anchors count as empty. Two equal anchors still form a curve of no length,
  // and a wrong control count still leaves one that can be used.
  const std::vector<Case> cases = {
      {"no anchors", {}, {}, true},
      {"one anchor", {{1, 2, 3}}, {}, true},
      {"two equal anchors", {{1, 2, 3}, {1, 2, 3}}, {}, false},
      {"repeated anchor inside", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}, {}, false},
      {"hairpin", {{0, 0, 0}, {0, 0, 5}, {0, 0, 0}}, {}, false},
      {"straight up", {{0, 0, 0}, {0, 10, 0}}, {}, false},
      {"controls on their anchors", {{0, 0, 0}, {0, 0, 5}}, {{0, 0, 0}, {0, 0, 5}}, false},
      {"wrong number of controls", {{0, 0, 0}, {0, 0, 5}}, {{0, 0, 1}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BezierCurve c;
    c.Build(k.anchors, k.controls, false);
    EXPECT_EQ(c.Empty(), k.empty);
    for (float d : {-1.0f, 0.0f, 0.5f, 2.5f, 1e6f}) {
      const PathPose p = c.PoseAt(d);
      EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
      EXPECT_TRUE(std::isfinite(p.rotation.w) && std::isfinite(p.rotation.y));
      // The unit length must hold even where the curve has no direction. It also catches a NaN in
      // x or z, which the line above does not look at.
      EXPECT_NEAR(glm::length(p.rotation), 1.0f, 1e-4f);
    }
  }
}

TEST(LookRotation, HeadingValueAndUpright) {
  struct Case {
    Vec3 forward;
    float heading;  // y of the quaternion
  };
  const std::vector<Case> cases = {
      {{0, 0, 1}, 0.0f},
      {{1, 0, 0}, 0.70710678f},
      {{-1, 0, 0}, -0.70710678f},
      {{1, 0, 1}, 0.38268343f},  // 45 degrees right
      {{-1, 0, 1}, -0.38268343f},
  };
  for (const Case& c : cases) {
    // For a turn about y, the quaternion's y is the sine of half the angle: 90 degrees gives sin
    // 45 = 0.7071, and 45 degrees gives sin 22.5 = 0.3827.
    const Quat q = LookRotation(c.forward);
    EXPECT_NEAR(q.y, c.heading, 1e-4f);
    // q and -q are the same rotation, so the sign of y tells right from left only while w is not
    // negative.
    EXPECT_GE(q.w, 0.0f);
    const Vec3 f = q * Vec3(0, 0, 1), right = q * Vec3(1, 0, 0);
    EXPECT_NEAR(glm::dot(f, glm::normalize(c.forward)), 1.0f, 1e-4f);
    EXPECT_NEAR(right.y, 0.0f, 1e-4f);  // no roll
    // A level right axis alone would also pass for a rotation that is upside down.
    EXPECT_GT((q * Vec3(0, 1, 0)).y, 0.0f);
  }
}

TEST(DistanceOnPath, RulesAtAndBeyondTheEnds) {
  struct Case {
    EndOfPath rule;
    double travelled;
    double expected;
  };
  // Loop wraps every 10, so -3 becomes 7 and exactly 10 becomes 0. Reverse repeats every 20 and
  // folds the second half back: 13 gives 20 - 13 = 7, and 23 gives 3.
  const std::vector<Case> cases = {
      {EndOfPath::Stop, 4, 4},     {EndOfPath::Stop, 10, 10},   {EndOfPath::Stop, 13, 10},
      {EndOfPath::Stop, -3, 0},    {EndOfPath::Loop, 10, 0},    {EndOfPath::Loop, 13, 3},
      {EndOfPath::Loop, 1003, 3},  {EndOfPath::Loop, -3, 7},    {EndOfPath::Reverse, 10, 10},
      {EndOfPath::Reverse, 13, 7}, {EndOfPath::Reverse, 20, 0}, {EndOfPath::Reverse, 23, 3},
      {EndOfPath::Reverse, -3, 3},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DistanceOnPath(c.travelled, 10.0, c.rule), c.expected, 1e-9)
        << ToString(c.rule) << " at " << c.travelled;
  // Wrapping by a length of zero has no meaning, so the answer is the start.
  EXPECT_EQ(DistanceOnPath(5.0, 0.0, EndOfPath::Loop), 0.0);  // no path to run along
  EXPECT_EQ(DistanceOnPath(std::nan(""), 10.0, EndOfPath::Reverse), 0.0);
}
