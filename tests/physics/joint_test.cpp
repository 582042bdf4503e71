#include <cmath>
#include <functional>

#include "engine/physics/joint.h"
#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

// A chain of three capsule bones, as in a ragdoll's spine and leg: the top one is free, the second
// is joined to it by a cone-twist joint, the third to the second by a hinge.
struct Chain : PhysicsTest {
  Object* top = nullptr;
  Object* mid = nullptr;
  Object* low = nullptr;
  std::vector<Joint*> joints;

  Object& Bone(const std::string& name, const Vec3& at, Object* parent, bool kinematic) {
    Object& o = Make(name, at, parent);
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = 0.15f;
    c.height = 1.0f;
    AddBody(o, kinematic, 0.8f);
    return o;
  }

  void Build(bool kinematic) {
    Floor();
    Object& root = Make("Root", {0, 6, 0});
    top = &Bone("Top", {0, 5.5f, 0}, &root, kinematic);
    mid = &Bone("Mid", {0, 4.5f, 0}, top, kinematic);
    auto& spine = mid->AddComponent<ConeTwistJoint>();
    spine.anchor = {0, 0.5f, 0};
    low = &Bone("Low", {0, 3.5f, 0}, mid, kinematic);
    auto& knee = low->AddComponent<HingeJoint>();
    knee.anchor = {0, 0.5f, 0};
    knee.axis = {1, 0, 0};
    knee.lowerLimit = -120.0f;
    knee.upperLimit = 0.0f;
    joints = {&spine, &knee};
  }
};

}  // namespace

TEST_F(Chain, BonesStayJoinedWhileTheyFallAndAreKicked) {
  Build(false);
  Step(1);
  for (Joint* j : joints) EXPECT_TRUE(j->IsActing()) << j->GetObject().Name();
  // A ragdoll's kick: each bone its own draw from the same band, as the crowd's ragdolls get.
  top->GetComponent<Rigidbody>()->AddForce({12, 14, 27}, ForceMode::Impulse);
  mid->GetComponent<Rigidbody>()->AddForce({10, 11, 25}, ForceMode::Impulse);
  low->GetComponent<Rigidbody>()->AddForce({14, 10, 29}, ForceMode::Impulse);
  float worst = 0.0f;
  for (int i = 0; i < 150; ++i) {
    Step(1);
    for (Joint* j : joints) worst = std::max(worst, glm::distance(j->WorldAnchor(), j->ConnectedWorldAnchor()));
  }
  // Loose boxes would be metres apart by now; joined bones stay within a few centimetres.
  EXPECT_LT(worst, 0.1f);
  // The chain moved: the kicks did act on it.
  EXPECT_GT(glm::distance(low->Position(), Vec3(0, 3.5f, 0)), 1.0f);
}

TEST_F(Chain, KinematicBonesAreNotJoinedUntilTheyGoLimp) {
  Build(true);
  Step(2);
  for (Joint* j : joints) EXPECT_FALSE(j->IsActing()) << j->GetObject().Name();
  for (Object* bone : {top, mid, low}) bone->GetComponent<Rigidbody>()->isKinematic = false;
  Step(1);
  for (Joint* j : joints) EXPECT_TRUE(j->IsActing()) << j->GetObject().Name();
}

TEST_F(Chain, AHingeTurnsAboutItsAxisOnlyAndWithinItsLimits) {
  Build(false);
  Step(1);
  // Twist the lowest bone hard about every axis; the hinge lets only x through, up to 120 degrees.
  for (int i = 0; i < 100; ++i) {
    low->GetComponent<Rigidbody>()->AddTorque({0.5f, 0.5f, 0.5f}, ForceMode::Impulse);
    Step(1);
  }
  const Quat relative = glm::inverse(mid->Rotation()) * low->Rotation();
  const Vec3 bentAxis = relative * Vec3(1, 0, 0);
  EXPECT_GT(bentAxis.x, 0.97f) << "the hinge axis stays the hinge axis";
  const float angle = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(relative.w))));
  EXPECT_LT(angle, 126.0f);
  EXPECT_GT(angle, 20.0f) << "and it did bend";
}

TEST_F(Chain, ABoneGoingAwayTakesItsJointOutWithoutHarm) {
  Build(false);
  Step(2);
  top->GetComponent<Rigidbody>()->SetEnabled(false);
  // At once, not at the next step: the constraint must never outlive the body it holds.
  EXPECT_FALSE(joints[0]->IsActing());
  Step(2);
  EXPECT_FALSE(joints[0]->IsActing());
  top->GetComponent<Rigidbody>()->SetEnabled(true);
  Step(2);
  EXPECT_TRUE(joints[0]->IsActing());
  scene().Destroy(*low);  // the hinge goes with its bone; the spine stays
  Step(3);
  EXPECT_TRUE(joints[0]->IsActing());
  scene().Destroy(*top);  // and now everything
  Step(3);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// A standing ragdoll's bones are kinematic with their colliders off: they stay out of the world
// (nothing of them can touch anything) until they go limp, and then they join it, joined.
// A kinematic bone without a collider that holds a dynamic one still holds it up.
TEST_F(Chain, ShapelessKinematicBonesWaitOutsideTheWorldUnlessTheyHoldADynamicOne) {
  Build(true);
  for (Object* bone : {top, mid, low}) bone->GetComponent<Collider>()->SetEnabled(false);
  Step(2);
  PhysicsWorld* world = engine.GetSystem<PhysicsWorld>();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->BodyCount(), 0u);
  for (Object* bone : {top, mid, low}) {
    bone->GetComponent<Collider>()->SetEnabled(true);
    bone->GetComponent<Rigidbody>()->isKinematic = false;
  }
  Step(1);
  EXPECT_EQ(world->BodyCount(), 3u);
  for (Joint* j : joints) EXPECT_TRUE(j->IsActing()) << j->GetObject().Name();

  // The top bone turns into a bare kinematic anchor: the two below hang from it.
  top->GetComponent<Collider>()->SetEnabled(false);
  top->GetComponent<Rigidbody>()->isKinematic = true;
  top->SetPosition({0, 5.5f, 0});
  for (int i = 0; i < 120; ++i) Step(1);
  EXPECT_TRUE(joints[0]->IsActing());
  EXPECT_LT(glm::distance(joints[0]->WorldAnchor(), joints[0]->ConnectedWorldAnchor()), 0.1f);
  EXPECT_GT(mid->Position().y, 3.5f) << "the middle bone fell off its anchor";
}

// A joint looks its bodies up again only when something they depend on has changed: the bodies
// themselves, its connected body, or the tree between it and the body it hangs from.
TEST_F(Chain, AJointFollowsItsBodiesWhenTheTreeOrItsConnectedBodyChanges) {
  Build(false);
  Object& loose = Make("Loose", {3, 4, 0});  // nothing to hang from
  Object& spare = Make("Spare", {-3, 4, 0});
  AddBox(spare);
  Rigidbody& spareBody = AddBody(spare);
  spareBody.SetEnabled(false);
  Joint& knee = *joints[1];
  struct Case {
    const char* what;
    std::function<void()> part, join;
  };
  const Case cases[] = {
      {"its bone moved under an object without a body", [&] { low->SetParent(&loose); },
       [&] { low->SetParent(mid); }},
      {"its connected body a switched-off one", [&] { knee.connectedBody = Ref<Rigidbody>(spareBody); },
       [&] { knee.connectedBody = Ref<Rigidbody>(); }},
  };
  Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(knee.IsActing());
    c.part();
    Step(1);
    EXPECT_FALSE(knee.IsActing());
    c.join();
    Step(1);
    EXPECT_TRUE(knee.IsActing());
  }
  // A connected body switched on is found again.
  knee.connectedBody = Ref<Rigidbody>(spareBody);
  Step(1);
  EXPECT_FALSE(knee.IsActing());
  spareBody.SetEnabled(true);
  Step(1);
  EXPECT_TRUE(knee.IsActing());
}

// A standing person's joints hold two parked bodies (kinematic, shapeless) and are passed over
// while nothing they depend on changes. Each change that gives one of them a dynamic partner
// must still be seen at the next step, and a joint destroyed meanwhile must do no harm.
TEST_F(Chain, AJointBetweenParkedBonesWakesForEveryChangeThatGivesItADynamicPartner) {
  Build(true);
  for (Object* bone : {top, mid, low}) bone->GetComponent<Collider>()->SetEnabled(false);
  Object& spare = Make("Spare", {0, 3.5f, 0.3f});
  AddBox(spare);
  AddBody(spare);
  Joint& knee = *joints[1];
  struct Case {
    const char* what;
    std::function<void()> wake, undo;
  };
  const Case cases[] = {
      {"its connected body set to a dynamic one", [&] { knee.connectedBody = Ref<Rigidbody>(*spare.GetComponent<Rigidbody>()); },
       [&] { knee.connectedBody = Ref<Rigidbody>(); }},
      {"its bone moved under a dynamic body", [&] { low->SetParent(&spare); }, [&] { low->SetParent(mid); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Step(3);
    ASSERT_FALSE(knee.IsActing());
    c.wake();
    Step(1);
    EXPECT_TRUE(knee.IsActing());
    c.undo();
    spare.GetComponent<Rigidbody>()->isKinematic = true;  // the anchor parks again once nothing hangs from it
    Step(2);
    EXPECT_FALSE(knee.IsActing());
    spare.GetComponent<Rigidbody>()->isKinematic = false;
  }
  // Destroyed while passed over, then its bones go limp: nothing joins them, nothing breaks.
  engine.ActiveScene().Destroy(knee);
  Step(1);
  for (Object* bone : {mid, low}) {
    bone->GetComponent<Collider>()->SetEnabled(true);
    bone->GetComponent<Rigidbody>()->isKinematic = false;
  }
  Step(30);
  EXPECT_TRUE(joints[0]->IsActing());
  EXPECT_EQ(low->GetComponent<HingeJoint>(), nullptr);
}
