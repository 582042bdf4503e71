/*
 * Checks the velocities and poses that pushes, drag, limits, constraints, interpolation and
 * teleports give a body. The tests on FreeBody start from a ball that nothing else acts on, so the
 * expected numbers follow from its mass 2 and inertia 0.2; the others build their own bodies. The
 * usual path is to set fields on the body, push it, advance by fixed steps of 0.02 s and read the
 * velocity or position back. Some tests read without stepping, to show that a push took effect at
 * once.
 */
#include <cmath>
#include <functional>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// A free sphere (radius 0.5, mass 2, no gravity, no drag): inertia 2/5 m r^2 = 0.2.
struct FreeBody : PhysicsTest {
  Object* ball = nullptr;
  Rigidbody* rb = nullptr;
  // The base fixture is set up first, because Make and AddBody build on it. The pointers refer to
  // objects the scene holds, so nothing here frees them.
  void SetUp() override {
    PhysicsTest::SetUp();
    ball = &Make("Ball", {0, 10, 0});
    ball->AddComponent<SphereCollider>().radius = 0.5f;
    rb = &AddBody(*ball, false, 2.0f);
    rb->useGravity = false;
    // With drag left on, the spin of 5 expected from a torque impulse would already have decayed
    // by the end of the step.
    rb->angularDrag = 0.0f;
    rb->maxAngularVelocity = 100.0f;
  }
};

}  // namespace

TEST_F(FreeBody, ForceImpulseAndTorqueChangeVelocityAsExpected) {
  struct Case {
    const char* name;
    std::function<void(Rigidbody&)> push;
    Vec3 linear;   // after one fixed step
    Vec3 angular;
  };
  // For F = 10, m = 2 and I = 0.2: a force gives 10 / 2 * 0.02 = 0.1, an impulse 10 / 2 = 5, a
  // torque of 1 gives 1 / 0.2 * 0.02 = 0.1. The last two modes leave the mass out.
  const std::vector<Case> cases = {
      {"force: F / m * dt", [](Rigidbody& r) { r.AddForce({10, 0, 0}); }, {0.1f, 0, 0}, {0, 0, 0}},
      {"impulse: J / m", [](Rigidbody& r) { r.AddForce({10, 0, 0}, ForceMode::Impulse); }, {5, 0, 0}, {0, 0, 0}},
      {"acceleration: a * dt", [](Rigidbody& r) { r.AddForce({0, 0, 10}, ForceMode::Acceleration); }, {0, 0, 0.2f}, {0, 0, 0}},
      {"velocity change", [](Rigidbody& r) { r.AddForce({0, -3, 0}, ForceMode::VelocityChange); }, {0, -3, 0}, {0, 0, 0}},
      {"torque: T / I * dt", [](Rigidbody& r) { r.AddTorque({0, 1, 0}); }, {0, 0, 0}, {0, 0.1f, 0}},
      {"torque impulse: T / I", [](Rigidbody& r) { r.AddTorque({0, 1, 0}, ForceMode::Impulse); }, {0, 0, 0}, {0, 5, 0}},
      {"forces add up within a step",
       [](Rigidbody& r) {
         r.AddForce({10, 0, 0});
         r.AddForce({10, 0, 0});
       },
       {0.2f, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // All cases share one ball, so both velocities are zeroed before each push.
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
    c.push(*rb);
    Step(1);
    ExpectNear(rb->Velocity(), c.linear, 1e-4f, c.name);
    ExpectNear(rb->AngularVelocity(), c.angular, 1e-4f, c.name);
  }
}

TEST_F(FreeBody, AForceLastsOneStepOnly) {
  rb->AddForce({10, 0, 0});
  // A force that stayed on would have reached 0.3 after three steps.
  Step(3);
  EXPECT_NEAR(rb->Velocity().x, 0.1f, 1e-4f);
}

TEST_F(FreeBody, KinematicBodyIgnoresForcesAndStartsAtRestWhenReleased) {
  rb->isKinematic = true;
  rb->AddForce({10, 0, 0}, ForceMode::Impulse);
  // The conveyor moves the transform by 3 * 0.02 * 10 = 0.6, yet the body's own velocity stays
  // zero.
  ball->AddComponent<Conveyor>().velocity = {3, 0, 0};
  Step(10);
  EXPECT_EQ(rb->Velocity(), Vec3(0.0f));
  EXPECT_NEAR(ball->Position().x, 0.6f, 1e-4f);  // it followed its transform
  // Stopped before the release, so that it no longer moves the ball once the body is dynamic.
  ball->GetComponent<Conveyor>()->SetEnabled(false);
  rb->isKinematic = false;
  rb->AddForce({1, 0, 0}, ForceMode::VelocityChange);  // settings apply before the push
  // Read without a step in between. Exactly 1 also shows that neither the ignored impulse nor the
  // conveyor's 3 was carried over.
  EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-4f);
}

TEST_F(FreeBody, DragSlowsByOneOverOnePlusDragTimesStep) {
  rb->drag = 5.0f;
  rb->SetVelocity({10, 0, 0});
  Step(10);
  // Each step divides the speed by 1 + 5 * 0.02 = 1.1, so ten steps leave about 3.86 of 10.
  EXPECT_NEAR(rb->Velocity().x, 10.0f * std::pow(1.0f / (1.0f + 5.0f * 0.02f), 10.0f), 1e-3f);
}

TEST_F(FreeBody, SpinIsClampedToMaxAngularVelocity) {
  rb->maxAngularVelocity = 7.0f;
  // Unclamped, this would be 1000 / 0.2 = 5000 radians per second.
  rb->AddTorque({0, 1000, 0}, ForceMode::Impulse);
  Step(1);
  EXPECT_NEAR(glm::length(rb->AngularVelocity()), 7.0f, 1e-3f);
}

TEST_F(FreeBody, MassChangeAppliesToTheNextPush) {
  rb->mass = 0.8f;
  rb->AddForce({0, 0, 4}, ForceMode::Impulse);
  // 4 / 0.8 = 5, where the old mass of 2 would give 2.
  EXPECT_NEAR(rb->Velocity().z, 5.0f, 1e-4f);
}

// Unit box of mass 1 at (3, 0, 0), no gravity; its near face is 2.5 from the origin.
TEST_F(PhysicsTest, ExplosionForceDirectionFalloffAndUpwardModifier) {
  struct Case {
    const char* name;
    Vec3 centre;
    float radius;
    float upwards;
    ForceMode mode;
    Vec3 expected;  // velocity after the push
  };
  const float r2 = std::sqrt(0.5f);
  // The falloff is 1 - distance / radius, measured to the near face: 1 - 2.5 / 5 = 0.5 gives 5 of
  // 10, and from the side 1 - 4 / 8 gives the same. The upward modifier lowers the centre by 3 for
  // the direction only, which from 3 units away makes 45 degrees, hence r2 on both axes.
  const std::vector<Case> cases = {
      {"radius 0: full force at any distance", {0, 0, 0}, 0.0f, 0.0f, ForceMode::Impulse, {10, 0, 0}},
      {"falls off with the distance to the collider", {0, 0, 0}, 5.0f, 0.0f, ForceMode::Impulse, {5, 0, 0}},
      {"nothing beyond the radius", {0, 0, 0}, 2.0f, 0.0f, ForceMode::Impulse, {0, 0, 0}},
      {"from the side", {3, 0, -4.5f}, 8.0f, 0.0f, ForceMode::Impulse, {0, 0, 5}},
      {"upward modifier tilts the push up, not the falloff", {0, 0, 0}, 5.0f, 3.0f, ForceMode::Impulse,
       {5 * r2, 5 * r2, 0}},
      {"centre inside the collider: full force, away from the centre", {3.2f, 0, 0}, 5.0f, 0.0f, ForceMode::Impulse,
       {-10, 0, 0}},
      {"force mode spreads over the step", {0, 0, 0}, 0.0f, 0.0f, ForceMode::Force, {0.2f, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object& box = Make("Box", {3, 0, 0});
    AddBox(box);
    auto& rb = AddBody(box);
    rb.useGravity = false;
    rb.AddExplosionForce(10.0f, c.centre, c.radius, c.upwards, c.mode);
    // Force mode shows up in the velocity only after a step; without gravity the step leaves the
    // other modes' results alone.
    Step(1);
    ExpectNear(rb.Velocity(), c.expected, 1e-3f, c.name);
    Destroy(box);
    // Lets the destroyed box go before the next one is made in the same place.
    Step(1);
  }
}

TEST_F(PhysicsTest, FreezingTheVerticalPositionHoldsHeightUnderGravityAndPushes) {
  Object& car = Make("Car", {0, 3, 0});
  AddBox(car);
  auto& rb = AddBody(car);
  rb.constraints = RigidbodyConstraints::FreezePositionY;
  // The upward 5 must be dropped along with gravity, while the sideways 2 passes through.
  rb.AddForce({2, 5, 0}, ForceMode::Impulse);
  Step(50);
  EXPECT_NEAR(car.Position().y, 3.0f, 1e-4f);
  EXPECT_NEAR(car.Position().x, 2.0f, 0.05f);  // 2 units per second for 1 s
  EXPECT_NEAR(rb.Velocity().y, 0.0f, 1e-6f);
}

TEST_F(PhysicsTest, InterpolatedBodyShowsABlendBetweenTheLastTwoSteps) {
  auto makeBall = [&](const char* name, float x, RigidbodyInterpolation mode) -> Rigidbody& {
    Object& o = Make(name, {x, 10, 0});
    o.AddComponent<SphereCollider>();
    auto& rb = AddBody(o);
    rb.interpolation = mode;
    return rb;
  };
  Rigidbody& plain = makeBall("Plain", 0, RigidbodyInterpolation::None);
  Rigidbody& smooth = makeBall("Smooth", 5, RigidbodyInterpolation::Interpolate);
  Step(10);
  const float y10 = plain.GetObject().Position().y;
  // 0.03 s holds one step of 0.02 and leaves 0.01, a blend factor of 0.5. The next frame adds
  // 0.005, so 0.015 / 0.02 = 0.75 between the same two steps.
  engine.Frame(0.03f);  // one fixed step, and half a step left over
  const float y11 = plain.GetObject().Position().y;
  EXPECT_NEAR(smooth.Position().y, y11, 1e-5f);  // the simulation is the same
  // The object shows the blend of the last two steps by the time left over: one step behind at
  // most, never ahead of the simulation.
  EXPECT_NEAR(smooth.GetObject().Position().y, y10 + (y11 - y10) * 0.5f, 1e-4f);
  engine.Frame(0.005f);  // no step
  EXPECT_NEAR(smooth.GetObject().Position().y, y10 + (y11 - y10) * 0.75f, 1e-4f);
  EXPECT_NEAR(plain.GetObject().Position().y, y11, 1e-6f);
  Step(20);  // drawing poses never feed back into the simulation
  EXPECT_NEAR(smooth.Position().y, plain.Position().y, 1e-5f);
}

TEST_F(PhysicsTest, MovingADynamicBodysObjectTeleportsItKeepingItsVelocity) {
  Object& o = Make("Ball", {0, 0, 0});
  o.AddComponent<SphereCollider>();
  auto& rb = AddBody(o);
  rb.useGravity = false;
  rb.SetVelocity({1, 0, 0});
  Step(1);
  o.SetPosition({10, 0, 0});
  Step(1);
  // The step starts from the new place and adds 1 * 0.02 to it.
  EXPECT_NEAR(o.Position().x, 10.02f, 1e-4f);
  EXPECT_NEAR(rb.Velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, BodyNotInTheWorldIgnoresEverything) {
  Object& o = Make("Off", {0, 0, 0});
  o.SetActive(false);
  auto& rb = o.AddComponent<Rigidbody>();
  rb.AddForce({1, 0, 0}, ForceMode::Impulse);
  rb.AddExplosionForce(10, {0, 0, 0}, 0);
  rb.SetVelocity({1, 2, 3});
  // The velocity set on an inactive object's body is dropped, not kept for later.
  EXPECT_EQ(rb.Velocity(), Vec3(0.0f));
  EXPECT_FALSE(rb.IsSleeping());
  Step(1);
  EXPECT_EQ(o.Position(), Vec3(0.0f));
}
