// Bodies that rest fall asleep, also those that rock in place faster than the sleeping speeds,
// and wake when something reaches them.
#include "tests/physics/physics_fixture.h"

namespace physics_test {
namespace {

// Sets its body's angular velocity about y at every fixed step: `spin` each time, or `spin` and
// then its opposite in turn (a body rocking on the spot, as a box balanced on the road's corners
// does). It stops once it finds the body asleep, and notes the step.
struct Rocker : Component {
  float spin = 0.5f;
  bool alternate = true;
  int step = 0;
  int asleepAt = -1;
  void OnFixedStep() override {
    Rigidbody* body = GetObject().GetComponent<Rigidbody>();
    if (!body || asleepAt >= 0) return;
    if (body->IsSleeping()) {
      asleepAt = step;
      return;
    }
    const float sign = alternate && step % 2 == 1 ? -1.0f : 1.0f;
    body->SetAngularVelocity({0.0f, sign * spin, 0.0f});
    ++step;
  }
};

TEST_F(PhysicsTest, ABodyThatStaysInPlaceSleepsEvenIfItNeverSlowsDown) {
  struct Case {
    const char* what;
    bool alternate;
    float spin;
    bool sleeps;
  };
  const Case cases[] = {
      {"rocking on the spot", true, 0.5f, true},
      {"rocking hard on the spot", true, 3.0f, false},  // turns 3.4 degrees each way: moving
      {"turning steadily", false, 0.5f, false},
  };
  for (const Case& c : cases) {
    Object& o = Make("Rocking", {0, 2, 0});
    AddBox(o);
    AddBody(o).useGravity = false;
    auto& rocker = o.AddComponent<Rocker>();
    rocker.alternate = c.alternate;
    rocker.spin = c.spin;
    Step(150);
    if (c.sleeps) {
      // A second of rest, give or take the step it takes to notice.
      EXPECT_GE(rocker.asleepAt, 49) << c.what;
      EXPECT_LE(rocker.asleepAt, 52) << c.what;
    } else {
      EXPECT_EQ(rocker.asleepAt, -1) << c.what;
    }
    Destroy(o);
    Step();
  }
}

TEST_F(PhysicsTest, ARestingBodyWakesWhenItIsHit) {
  Object& o = Make("Rocking", {0, 2, 0});
  AddBox(o);
  Rigidbody& body = AddBody(o);
  body.useGravity = false;
  auto& rocker = o.AddComponent<Rocker>();
  Step(60);
  ASSERT_GE(rocker.asleepAt, 0);
  Step(20);
  EXPECT_TRUE(body.IsSleeping());
  EXPECT_NEAR(o.Position().x, 0.0f, 1e-4f);

  Object& ball = Make("Ball", {-3, 2, 0});
  ball.AddComponent<SphereCollider>().radius = 0.25f;
  Rigidbody& thrown = AddBody(ball);
  thrown.useGravity = false;
  Step();
  thrown.SetVelocity({8, 0, 0});
  Step(30);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_GT(o.Position().x, 0.2f);
}

}  // namespace
}  // namespace physics_test
