#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/path/path_follower.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"

using namespace engine;

namespace {

constexpr float kRightAngle = 0.70710678f;
constexpr float kQuarterCircle = 0.5522847498f;

float Heading(const Object& o) { return o.Rotation().y; }

void ExpectNear(const Vec3& actual, const Vec3& expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A straight run of 10 along +z, a quarter circle of radius 10 to the right or left, then a
// straight run of 30 along +x or -x. Control points are given, so every straight part is exact.
struct Turn {
  std::vector<Vec3> anchors, controls;
};
Turn QuarterTurn(float side) {
  const float k = kQuarterCircle * 10.0f;
  return {{{0, 0, 0}, {0, 0, 10}, {side * 10, 0, 20}, {side * 40, 0, 20}},
          {{0, 0, 10.0f / 3}, {0, 0, 20.0f / 3}, {0, 0, 10 + k}, {side * (10 - k), 0, 20}, {side * 20, 0, 20},
           {side * 30, 0, 20}}};
}

struct PathScene : ::testing::Test {
  Engine engine;
  Object* rig = nullptr;
  PathFollower* follower = nullptr;

  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Test", [](Scene&) {});
    engine.LoadSceneNow("Test");
    rig = &engine.ActiveScene().CreateObject("Rig");
    follower = &rig->AddComponent<PathFollower>();
  }
  BezierPath& MakePath(const std::string& name, std::vector<Vec3> anchors, std::vector<Vec3> controls = {},
                       const Vec3& at = Vec3(0.0f)) {
    Object& o = engine.ActiveScene().CreateObject(name);
    o.SetPosition(at);
    auto& p = o.AddComponent<BezierPath>();
    p.SetAnchors(std::move(anchors), std::move(controls));
    return p;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);  // one fixed step per frame
  }
};

}  // namespace

TEST_F(PathScene, StraightPathMovesBySpeedTimesStep) {
  follower->SetPath(&MakePath("Track", {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}}));
  follower->speed = 10.0f;
  Steps(50);
  EXPECT_NEAR(follower->distanceTravelled, 10.0, 1e-5);
  ExpectNear(rig->Position(), {0, 0, 10}, 1e-3f);
  EXPECT_NEAR(Heading(*rig), 0.0f, 1e-5f);
  ExpectNear(rig->Up(), {0, 1, 0}, 1e-5f);
}

// The heading value after a 90 degree turn: about 0.71 to the right, about -0.71 to the left,
// with the rig on the straight part after the turn and still upright.
TEST_F(PathScene, HeadingAfterQuarterTurns) {
  struct Case {
    const char* name;
    Turn turn;
    Vec3 expected;     // after 4 s at speed 10: 40 along, 14.29 into the last straight
    float heading;
  };
  const float along = 40.0f - 10.0f - 3.14159265f * 5.0f;
  const std::vector<Case> cases = {
      {"right", QuarterTurn(+1), {10 + along, 0, 20}, +kRightAngle},
      {"left", QuarterTurn(-1), {-10 - along, 0, 20}, -kRightAngle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    follower->SetPath(&MakePath(c.name, c.turn.anchors, c.turn.controls));
    follower->distanceTravelled = 0.0;
    follower->speed = 10.0f;
    Steps(200);
    ExpectNear(rig->Position(), c.expected, 0.01f);
    EXPECT_NEAR(Heading(*rig), c.heading, 1e-3f);
    ExpectNear(rig->Up(), {0, 1, 0}, 1e-4f);
    ExpectNear(rig->Forward(), {c.heading > 0 ? 1.0f : -1.0f, 0, 0}, 1e-3f);
  }
}

// With smoothly derived control points the rig ends a right-angle corner facing along the last leg.
TEST_F(PathScene, SmoothCornerEndsFacingTheLastLeg) {
  follower->SetPath(&MakePath("Corner", {{0, 0, 0}, {0, 0, 20}, {20, 0, 20}}));
  follower->speed = 10.0f;
  Steps(300);  // far past the end: Stop holds it there
  ExpectNear(rig->Position(), {20, 0, 20}, 1e-3f);
  EXPECT_NEAR(Heading(*rig), kRightAngle, 1e-3f);
  EXPECT_NEAR(follower->distanceTravelled, follower->Path()->Length(), 1e-4);
}

// A new path takes over at once with the distance already travelled; the path object's own
// transform places it in the world.
TEST_F(PathScene, ReplacedPathKeepsTheDistance) {
  follower->SetPath(&MakePath("First", {{0, 0, 0}, {0, 0, 100}}));
  follower->speed = 10.0f;
  Steps(50);
  ExpectNear(rig->Position(), {0, 0, 10}, 1e-3f);

  BezierPath& second = MakePath("Second", {{0, 0, 0}, {100, 0, 0}}, {}, {100, 0, 5});
  follower->SetPath(&second);
  EXPECT_NEAR(follower->distanceTravelled, 10.0, 1e-5);
  Steps(1);
  EXPECT_NEAR(follower->distanceTravelled, 10.2, 1e-5);
  ExpectNear(rig->Position(), {110.2f, 0, 5}, 1e-3f);
  EXPECT_NEAR(Heading(*rig), kRightAngle, 1e-4f);
}

TEST_F(PathScene, SpeedZeroOrDisabledHalts) {
  follower->SetPath(&MakePath("Track", {{0, 0, 0}, {0, 0, 100}}));
  follower->speed = 10.0f;
  Steps(10);
  const Vec3 at = rig->Position();
  follower->speed = 0.0f;
  Steps(10);
  ExpectNear(rig->Position(), at, 0.0f);
  follower->speed = 10.0f;
  follower->SetEnabled(false);
  Steps(10);
  ExpectNear(rig->Position(), at, 0.0f);
  EXPECT_NEAR(follower->distanceTravelled, 2.0, 1e-5);
  follower->SetEnabled(true);
  Steps(10);
  ExpectNear(rig->Position(), {0, 0, 4}, 1e-3f);
}

// The end-of-path rules on a straight path of length 10 along +z.
TEST_F(PathScene, EndOfPathRules) {
  struct Case {
    EndOfPath rule;
    float speed;
    int steps;
    float z;           // where the rig stands
    double travelled;  // the follower's count
  };
  const std::vector<Case> cases = {
      {EndOfPath::Stop, 10, 75, 10, 10},     // held at the end, and no further distance counted
      {EndOfPath::Stop, -10, 25, 0, 0},      // held at the start when running backwards
      {EndOfPath::Loop, 10, 75, 5, 15},      // started over
      {EndOfPath::Loop, -10, 25, 5, -5},     // backwards past the start: from the end
      {EndOfPath::Reverse, 10, 60, 8, 12},   // on the way back
      {EndOfPath::Reverse, 10, 125, 5, 25},  // there and back, then out again
  };
  BezierPath& track = MakePath("Track", {{0, 0, 0}, {0, 0, 10}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.rule)) + " at speed " + std::to_string(c.speed));
    follower->SetPath(&track);
    follower->endOfPath = c.rule;
    follower->distanceTravelled = 0.0;
    follower->speed = c.speed;
    Steps(c.steps);
    EXPECT_NEAR(rig->Position().z, c.z, 1e-3f);
    EXPECT_NEAR(follower->distanceTravelled, c.travelled, 1e-5);
    EXPECT_NEAR(Heading(*rig), 0.0f, 1e-5f);  // facing along the path, whichever way it runs
  }
}

// Without a usable path nothing moves and nothing is counted; a path destroyed under the
// follower just stops it where it stood.
TEST_F(PathScene, NoUsablePathLeavesTheRigAlone) {
  rig->SetPosition({1, 2, 3});
  follower->speed = 10.0f;
  Steps(5);  // no path at all
  BezierPath& single = MakePath("Single", {{5, 5, 5}});
  follower->SetPath(&single);
  Steps(5);
  follower->SetPath(&MakePath("Point", {{5, 5, 5}, {5, 5, 5}}));
  Steps(5);
  ExpectNear(rig->Position(), {1, 2, 3}, 0.0f);
  EXPECT_EQ(follower->distanceTravelled, 0.0);

  BezierPath& track = MakePath("Track", {{0, 0, 0}, {0, 0, 100}});
  follower->SetPath(&track);
  Steps(5);
  Destroy(track.GetObject());
  Steps(1);  // the object goes at the end of this frame
  const Vec3 at = rig->Position();
  Steps(5);
  EXPECT_EQ(follower->Path(), nullptr);
  ExpectNear(rig->Position(), at, 0.0f);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(PathScene, WrongNumberOfControlPointsIsReportedOnce) {
  BezierPath& p = MakePath("Odd", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}});
  follower->SetPath(&p);
  follower->speed = 10.0f;
  Steps(20);
  p.GetObject().SetPosition({0, 1, 0});  // a rebuild for the move says nothing new
  Steps(5);
  EXPECT_EQ(Log::CountContaining("Error: BezierPath on 'Odd': 3 control points for 2 segments"), 1u);
  ExpectNear(rig->Position(), {0, 1, 5}, 1e-3f);
}

namespace {
// Stands in for the scene loader: fails by throwing, like a load that stops.
struct ThrowingContext : ReadContext {
  [[noreturn]] void Fail(const std::string& expected) override { throw Fault("expected " + expected); }
  void Push(const std::string&) override {}
  void Pop() override {}
  void ResolveObject(const std::string&, std::function<void(Object&)>) override {}
  void ResolveComponent(const std::string&, std::function<bool(Object&)>, const char*) override {}
};
struct NoPaths : WriteContext {
  std::string PathOf(const Object&) override { return ""; }
};

void SetField(Component& c, const char* field, const Json& value) {
  const ComponentType* type = ComponentRegistry::Get().TypeOf(c);
  ASSERT_NE(type, nullptr);
  const FieldInfo* f = type->FindField(field);
  ASSERT_NE(f, nullptr) << field;
  ThrowingContext ctx;
  f->codec->Read(f->address(c), value, ctx);
}
}  // namespace

// Scene files name both components and set their fields by these names.
TEST_F(PathScene, FieldsSetFromData) {
  ASSERT_NE(ComponentRegistry::Get().Find("PathFollower"), nullptr);
  ASSERT_NE(ComponentRegistry::Get().Find("BezierPath"), nullptr);
  SetField(*follower, "speed", 12.5);
  SetField(*follower, "distanceTravelled", 3);
  for (const char* rule : {"Loop", "Reverse", "Stop"}) {
    SetField(*follower, "endOfPath", rule);
    EXPECT_STREQ(ToString(follower->endOfPath), rule);
  }
  EXPECT_EQ(follower->speed, 12.5f);
  EXPECT_EQ(follower->distanceTravelled, 3.0);
  for (const Json& bad : {Json("loop"), Json("Sideways"), Json(1), Json(nullptr)})
    EXPECT_THROW(SetField(*follower, "endOfPath", bad), Fault) << bad.dump();
  EXPECT_EQ(follower->endOfPath, EndOfPath::Stop);
  NoPaths w;
  EXPECT_EQ(Codec<EndOfPath>::Write(EndOfPath::Reverse, w), Json("Reverse"));

  Object& o = engine.ActiveScene().CreateObject("FromData");
  auto& path = o.AddComponent<BezierPath>();
  SetField(path, "anchors", Json::parse("[[0,0,0],[0,0,4]]"));
  SetField(path, "closed", false);
  EXPECT_NEAR(path.Length(), 4.0f, 1e-4f);
}
