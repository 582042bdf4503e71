#include <cmath>

#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// A floor with its top at y = 0 and a controller (radius 0.5, height 2) standing on it at `at`.
struct Walker : PhysicsTest {
  Object* body = nullptr;
  CharacterController* cc = nullptr;
  void SetUp() override {
    PhysicsTest::SetUp();
    Floor(100.0f);
  }
  void Spawn(const Vec3& at) {
    body = &Make("Walker", at + Vec3(0, 1.0f + 0.08f, 0));
    cc = &body->AddComponent<CharacterController>();
    Step(1);
  }
  float Feet() const { return body->Position().y - 1.0f; }
  // `n` frames of one fixed step, moving by `perStep` each.
  void Walk(const Vec3& perStep, int n) {
    for (int i = 0; i < n; ++i) {
      Step(1);
      cc->Move(perStep);
    }
  }
};

}  // namespace

TEST_F(Walker, StandsOnTheGroundAndFallsWhenInTheAir) {
  Spawn({0, 0, 0});
  cc->Move({0, -0.1f, 0});
  EXPECT_TRUE(cc->IsGrounded());
  EXPECT_NEAR(Feet(), 0.08f, 0.02f);  // it keeps its skin width off the ground
  EXPECT_NEAR(cc->GroundNormal().y, 1.0f, 1e-3f);

  body->SetPosition({0, 6, 0});
  Step(1);
  cc->Move({0, -0.1f, 0});
  EXPECT_FALSE(cc->IsGrounded());
  EXPECT_NEAR(body->Position().y, 5.9f, 1e-4f);
  EXPECT_NEAR(cc->Velocity().y, -0.1f / Time::kFixedStep, 1e-2f);
  Walk({0, -0.3f, 0}, 30);
  EXPECT_TRUE(cc->IsGrounded());
  EXPECT_NEAR(Feet(), 0.08f, 0.02f);
}

TEST_F(Walker, SlidesAlongAWall) {
  Object& wall = Make("Wall", {2, 2, 0});  // its face at x = 1.5
  AddBox(wall, {1, 4, 60});
  Spawn({0, 0, 0});
  Walk({0.3f, -0.2f, 0.3f}, 20);
  EXPECT_TRUE(HasAny(cc->Flags(), CollisionFlags::Sides));
  EXPECT_TRUE(cc->IsGrounded());
  EXPECT_LE(body->Position().x, 1.5f - 0.5f);   // never into the wall
  EXPECT_GE(body->Position().x, 1.5f - 0.5f - 0.1f);  // but right along it
  EXPECT_NEAR(body->Position().z, 6.0f, 0.1f);  // the along-wall part of the move is kept in full
  EXPECT_NEAR(Feet(), 0.08f, 0.02f);
}

TEST_F(Walker, ClimbsAGentleSlopeStayingOnTheGround) {
  // A 20-degree ramp mesh from z = 0 to z = 10.
  const float rise = 10.0f * std::tan(glm::radians(20.0f));
  Object& ramp = Make("Ramp", {0, 0, 5});
  ramp.SetLocalScale({10, rise, 10});
  ramp.AddComponent<MeshCollider>().mesh = "ramp";
  Spawn({0, 0, -2});
  for (int i = 0; i < 35; ++i) {  // 7 units: onto the ramp and 5 units up it
    Step(1);
    cc->Move({0, -0.2f, 0.2f});
    EXPECT_TRUE(cc->IsGrounded()) << i;
  }
  EXPECT_NEAR(body->Position().z, 5.0f, 0.05f);
  const float ground = 5.0f * std::tan(glm::radians(20.0f));
  // The capsule's rounded bottom touches the slope off-centre, so it stands a little higher.
  EXPECT_GT(Feet(), ground);
  EXPECT_LT(Feet(), ground + 0.3f);
  EXPECT_NEAR(cc->GroundNormal().z, -std::sin(glm::radians(20.0f)), 0.02f);
}

TEST_F(Walker, DoesNotClimbASlopeSteeperThanItsLimit) {
  const float rise = 10.0f * std::tan(glm::radians(60.0f));
  Object& ramp = Make("Cliff", {0, 0, 5});
  ramp.SetLocalScale({10, rise, 10});
  ramp.AddComponent<MeshCollider>().mesh = "ramp";
  Spawn({0, 0, -2});
  Walk({0, -0.2f, 0.2f}, 40);
  EXPECT_LT(Feet(), 0.5f);
  EXPECT_LT(body->Position().z, 0.5f);
}

TEST_F(Walker, StepsUpToItsStepOffsetAndNoHigher) {
  Object& low = Make("Kerb", {-3, 0.125f, 3});  // 0.25 high, under the step offset of 0.3
  AddBox(low, {2, 0.25f, 2});
  Object& high = Make("Ledge", {3, 0.3f, 3});  // 0.6 high
  AddBox(high, {2, 0.6f, 2});
  Spawn({-3, 0, 0});
  Walk({0, -0.2f, 0.2f}, 15);  // to z = 3, onto the kerb
  EXPECT_NEAR(Feet(), 0.25f + 0.08f, 0.03f);
  EXPECT_TRUE(cc->IsGrounded());

  body->SetPosition({3, 1.08f, 0});
  Step(1);
  cc->Move({0, -0.1f, 0});
  Walk({0, -0.2f, 0.2f}, 15);
  EXPECT_LT(Feet(), 0.2f);
  EXPECT_LT(body->Position().z, 2.0f - 0.5f + 0.01f);  // stopped at the ledge's face
}

TEST_F(Walker, TriggersSeeTheController) {
  Object& zone = Make("Zone", {0, 1, 3});
  AddBox(zone, {4, 2, 1}, true);
  Record(zone);
  Spawn({0, 0, 0});
  Walk({0, -0.1f, 0.2f}, 30);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), "Zone enter Walker");
  EXPECT_EQ(log.back(), "Zone exit Walker");
}

TEST_F(Walker, IgnoresItsOwnPartsAndTinyMoves) {
  Spawn({0, 0, 0});
  Object& horn = Make("Horn", {0, 0, 0}, body);
  horn.SetLocalPosition({0, 0, 0.6f});
  AddBox(horn, Vec3(0.4f));
  Walk({0, -0.1f, 0.2f}, 10);
  EXPECT_NEAR(body->Position().z, 2.0f, 0.01f);
  const Vec3 before = body->Position();
  cc->Move({0.0005f, 0, 0});
  EXPECT_EQ(body->Position(), before);
  EXPECT_EQ(cc->Velocity(), Vec3(0.0f));
}
