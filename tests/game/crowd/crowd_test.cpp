// People and pushed objects: waking at 20 units, the three feelers and their order, death and the
// ragdoll it leaves (bones dynamic, solid, joined, thrown by the heading table), and ForceTesting's
// one shove and the people it knocks over.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "game/crowd/force_testing.h"
#include "game/crowd/human_ai.h"
#include "game/flow/run_triggers.h"
#include "game/rage/rage_mode.h"
#include "game/smash/smash_tally.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;
using game::ForceTesting;
using game::HumanAI;

namespace {

// A person as the templates build one: root with body, capsule, animator and HumanAI; child 0 the
// body's renderer; child 1 the ragdoll root with two bones joined by a hinge.
struct Person {
  Object* root = nullptr;
  HumanAI* ai = nullptr;
  Animator* animator = nullptr;
  MeshRenderer* body = nullptr;
  std::vector<Rigidbody*> bones;
  std::vector<Collider*> boneColliders;
};

Person MakePerson(Scene& scene, const Vec3& at, const char* name = "Person") {
  Person p;
  p.root = &scene.CreateObject(name);
  p.root->SetTag("Human");
  p.root->SetPosition(at);
  auto& rb = p.root->AddComponent<Rigidbody>();
  rb.useGravity = false;
  rb.constraints = RigidbodyConstraints::FreezeRotation;
  auto& capsule = p.root->AddComponent<CapsuleCollider>();
  capsule.radius = 0.3f;
  capsule.height = 1.8f;
  capsule.center = {0, 0.9f, 0};
  p.animator = &p.root->AddComponent<Animator>();
  p.ai = &p.root->AddComponent<HumanAI>();
  p.ai->thisAnimator = Ref<Animator>(p.animator);
  Object& bodyObject = scene.CreateObject("Body", p.root);
  p.body = &bodyObject.AddComponent<MeshRenderer>();
  p.body->SetMaterial(MaterialKey::Named("Shirt"));
  Object& ragdoll = scene.CreateObject("Ragdoll", p.root);
  Object* parent = &ragdoll;
  for (int i = 0; i < 2; ++i) {
    Object& bone = scene.CreateObject(i == 0 ? "Hips" : "Thigh", parent);
    bone.SetLocalPosition({0, i == 0 ? 1.0f : -0.45f, 0});
    auto& b = bone.AddComponent<Rigidbody>();
    b.isKinematic = true;
    auto& c = bone.AddComponent<BoxCollider>();
    c.size = {0.3f, 0.4f, 0.2f};
    c.SetEnabled(false);
    if (i == 1) bone.AddComponent<HingeJoint>().anchor = {0, 0.2f, 0};
    p.bones.push_back(&b);
    p.boneColliders.push_back(&c);
    parent = &bone;
  }
  return p;
}

// The band a draw must fall in: first and last value of x, y and z.
struct Range {
  int lo, hi;
};

class CrowdTest : public run_test::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Load();
    s.follower->SetEnabled(false);  // the rig stands where the test puts it
    Log::ClearCapture();
    game::SmashTally::Reset();
  }
  Scene& scene() { return engine->ActiveScene(); }
  Vec3 BullAt() { return s.bull->Position(); }
  // Turns the rig so that its heading value reads `y`.
  void Heading(float y) { s.rig->SetRotation(AngleAxis(glm::degrees(2.0f * std::asin(y)), {0, 1, 0})); }
  game::RageMode& Rage(bool on) {
    auto& rage = scene().CreateObject("Rage").AddComponent<game::RageMode>();
    rage.isRageMode = on;
    return rage;
  }
};

TEST_F(CrowdTest, APersonWakesWithinTwentyUnitsOfTheBullAndNotBeyond) {
  struct Case {
    float distance;
    bool moves;
  };
  const Case cases[] = {{5.0f, true}, {20.0f, true}, {20.01f, false}, {40.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Side by side with the bull, facing away from it, nothing in the way.
    Person p = MakePerson(scene(), BullAt() + Vec3(c.distance, 0, 0));
    p.root->SetRotation(AngleAxis(90, {0, 1, 0}));
    Step(1);
    EXPECT_EQ(p.animator->TriggerCount("Run"), c.moves ? 1u : 0u);
    EXPECT_EQ(glm::length(p.root->GetComponent<Rigidbody>()->Velocity()) > 4.0f, c.moves) << "one impulse of speed 5";
    EXPECT_FALSE(p.ai->canMove) << "a move clears canMove; the next frame sets it again";
    scene().Destroy(*p.root);
    Step(1);
  }
}

TEST_F(CrowdTest, TheFirstFeelerThatFindsSomethingDecidesTheTurn) {
  struct Case {
    const char* name;
    bool ahead, aheadLeft, aheadRight;
    float turn;  // degrees per second; 0: no turn, it runs
  };
  const Case cases[] = {
      {"clear: it runs", false, false, false, 0.0f},
      {"ahead: right", true, false, false, 80.0f},
      {"ahead and ahead-right: the straight ray wins, right", true, false, true, 80.0f},
      {"ahead-left: right", false, true, false, 80.0f},
      {"ahead-right only: left", false, false, true, -80.0f},
      {"ahead-left and ahead-right: the left ray wins", false, true, true, 80.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 at = BullAt() + Vec3(0, 0, 10);
    Person p = MakePerson(scene(), at);
    std::vector<Object*> blocks;
    auto block = [&](const Vec3& direction) {
      Object& b = scene().CreateObject("Block");
      b.SetPosition(at + Vec3(0, 0.5f, 0) + glm::normalize(direction) * 1.4f);
      b.AddComponent<BoxCollider>().size = Vec3(0.3f);
      blocks.push_back(&b);
    };
    if (c.ahead) block({0, 0, 1});
    if (c.aheadLeft) block({-1, 0, 1});
    if (c.aheadRight) block({1, 0, 1});
    Step(1);
    const float yaw = glm::degrees(2.0f * std::asin(p.root->Rotation().y));
    EXPECT_NEAR(yaw, c.turn * 0.02f, 1e-3f);
    EXPECT_EQ(p.animator->TriggerCount("Run"), c.turn == 0.0f ? 1u : 0u);
    scene().Destroy(*p.root);
    for (Object* b : blocks) scene().Destroy(*b);
    Step(1);
  }
}

TEST_F(CrowdTest, DeathLeavesAWhiteLimpRagdollThatNeverMovesAgain) {
  Person p = MakePerson(scene(), BullAt() + Vec3(0, 0, 3));
  Person other = MakePerson(scene(), BullAt() + Vec3(30, 0, 0), "Other");  // shares the library's shirt
  Step(1);
  p.ai->Die(*s.bull);
  EXPECT_TRUE(p.ai->isCollided);
  EXPECT_FALSE(p.animator->Enabled());
  EXPECT_FALSE(p.root->GetComponent<Collider>()->Enabled());
  EXPECT_TRUE(p.root->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(p.animator->SentTriggers().back().name, "Idle");
  EXPECT_EQ(p.body->SharedMaterial()->GetColor(), Color::White());
  EXPECT_NE(other.body->SharedMaterial()->GetColor(), Color::White()) << "only this person's body turns white";
  for (Rigidbody* b : p.bones) {
    EXPECT_FALSE(b->isKinematic);
    EXPECT_EQ(b->mass, 0.8f);
    EXPECT_EQ(b->interpolation, RigidbodyInterpolation::None);
  }
  for (Collider* c : p.boneColliders) EXPECT_TRUE(c->Enabled());
  EXPECT_EQ(game::SmashTally::peopleFallen, 1);
  const std::size_t runs = p.animator->TriggerCount("Run");
  for (int i = 0; i < 30; ++i) {
    Step(1);
    EXPECT_FALSE(p.ai->canMove);
  }
  EXPECT_EQ(p.animator->TriggerCount("Run"), runs);
  // The bones fell together: the hinge held.
  Joint* hinge = p.bones[1]->GetObject().GetComponent<Joint>();
  EXPECT_TRUE(hinge->IsActing());
  EXPECT_LT(glm::distance(hinge->WorldAnchor(), hinge->ConnectedWorldAnchor()), 0.1f);
}

TEST_F(CrowdTest, EachBoneDrawsItsThrowFromTheHeadingBandAndRage) {
  struct Case {
    float y;
    bool rage;
    Range x, up, z;
    const char* why;
  };
  const Case cases[] = {
      {0.45f, false, {10, 14}, {10, 14}, {25, 29}, "between 0.4 and 0.5"},
      {0.6f, false, {-4, 3}, {10, 14}, {25, 29}, "0.6 is the last band"},
      {0.0f, false, {-4, 3}, {10, 14}, {25, 29}, "ahead"},
      {0.75f, false, {25, 29}, {10, 14}, {-4, 3}, "turned right"},
      {-0.75f, false, {-29, -25}, {10, 14}, {-4, 3}, "turned left: R(-25, -30)"},
      {-0.45f, false, {-14, -10}, {10, 14}, {25, 29}, "half left: R(-10, -15)"},
      {0.75f, true, {35, 39}, {10, 14}, {-4, 3}, "rage, right"},
      {-0.75f, true, {-49, -35}, {10, 14}, {-4, 3}, "rage, left: R(-35, -50)"},
      {0.45f, true, {10, 14}, {10, 14}, {35, 39}, "rage, half right"},
      {0.0f, true, {-4, 3}, {10, 14}, {35, 39}, "rage, ahead"},
      {0.7f, false, {-4, 3}, {10, 14}, {25, 29}, "0.7f is below 0.7 in double precision"},
      {0.5f, false, {-4, 3}, {10, 14}, {25, 29}, "0.5 is not below 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + (c.rage ? " rage: " : ": ") + c.why);
    std::set<int> xs, ys, zs;
    Random::SetSeed(7);
    for (int i = 0; i < 600; ++i) {
      const Vec3 push = HumanAI::RagdollForceFor(c.y, c.rage);
      xs.insert(static_cast<int>(push.x));
      ys.insert(static_cast<int>(push.y));
      zs.insert(static_cast<int>(push.z));
    }
    EXPECT_EQ(*xs.begin(), c.x.lo);
    EXPECT_EQ(*xs.rbegin(), c.x.hi);
    EXPECT_EQ(*ys.begin(), c.up.lo);
    EXPECT_EQ(*ys.rbegin(), c.up.hi);
    EXPECT_EQ(*zs.begin(), c.z.lo);
    EXPECT_EQ(*zs.rbegin(), c.z.hi);
  }
}

TEST_F(CrowdTest, DieThrowsEveryBoneByTheRigsHeadingAndRageMode) {
  struct Case {
    float y;
    bool rage;
    Range x, up, z;
  };
  const Case cases[] = {{0.45f, false, {10, 14}, {10, 14}, {25, 29}}, {-0.75f, true, {-49, -35}, {10, 14}, {-4, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Heading(c.y);
    game::RageMode& rage = Rage(c.rage);
    Person p = MakePerson(scene(), BullAt() + Vec3(0, 30, 40));
    Step(1);
    p.ai->Die(*s.bull);
    for (Rigidbody* b : p.bones) {
      const Vec3 impulse = b->Velocity() * 0.8f;
      EXPECT_GE(impulse.x, c.x.lo - 1e-3f);
      EXPECT_LE(impulse.x, c.x.hi + 1e-3f);
      EXPECT_GE(impulse.y, c.up.lo - 1e-3f);
      EXPECT_LE(impulse.y, c.up.hi + 1e-3f);
      EXPECT_GE(impulse.z, c.z.lo - 1e-3f);
      EXPECT_LE(impulse.z, c.z.hi + 1e-3f);
    }
    scene().Destroy(rage.GetObject());
    scene().Destroy(*p.root);
    Step(1);
  }
}

TEST_F(CrowdTest, AnEndOfRunVolumeStopsAPersonForOneFrame) {
  Person p = MakePerson(scene(), BullAt() + Vec3(0, 0, 5));
  Object& volume = scene().CreateObject("End");
  auto& box = volume.AddComponent<BoxCollider>();
  box.isTrigger = true;
  volume.AddComponent<game::EndRunController>();
  Object& plain = scene().CreateObject("Plain");
  auto& plainBox = plain.AddComponent<BoxCollider>();
  p.ai->canMove = true;
  p.ai->OnTriggerEnter(plainBox);
  EXPECT_TRUE(p.ai->canMove);
  p.ai->OnTriggerEnter(box);
  EXPECT_FALSE(p.ai->canMove);
}

// ---------------------------------------------------------------- ForceTesting

class ShoveTest : public CrowdTest {
 protected:
  Object* truck = nullptr;
  ForceTesting* shove = nullptr;
  void SetUp() override {
    CrowdTest::SetUp();
    truck = &scene().CreateObject("Truck");
    truck->SetPosition(BullAt() + Vec3(0, 0, 60));
    auto& rb = truck->AddComponent<Rigidbody>();
    rb.mass = 100.0f;
    rb.useGravity = false;
    truck->AddComponent<BoxCollider>().size = {2.6f, 3.0f, 9.0f};
    shove = &truck->AddComponent<ForceTesting>();
    Step(1);
  }
};

TEST_F(ShoveTest, OneShoveAlongTheBullsHeadingOfHornCountTimesSpeedModTimesThree) {
  struct Case {
    float y;
    int horns, mod;
    Vec3 impulse;
    const char* line;
  };
  const Case cases[] = {
      {-0.7071f, 10, 4, {-120, 0, 0}, "Force Applied ON lEFT"},
      {0.7071f, 10, 4, {120, 0, 0}, "Force Applied ON rIGHT"},
      {0.6f, 2, 5, {30, 0, 0}, "Force Applied ON rIGHT"},
      {0.0f, 3, 7, {0, 0, 63}, "Force Applied"},
      {-0.6f, 1, 1, {-3, 0, 0}, "Force Applied ON lEFT"},
      {0.59f, 1, 1, {0, 0, 3}, "Force Applied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Heading(c.y);
    shove->isForceApplied = false;
    Rigidbody& rb = *truck->GetComponent<Rigidbody>();
    rb.SetVelocity(Vec3(0.0f));
    Log::ClearCapture();
    shove->AddForwardForce(c.horns, c.mod);
    EXPECT_TRUE(shove->isForceApplied);
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_EQ(Log::Captured()[0], c.line);
    const Vec3 got = rb.Velocity() * 100.0f;
    EXPECT_NEAR(got.x, c.impulse.x, 1e-2f);
    EXPECT_NEAR(got.z, c.impulse.z, 1e-2f);
  }
}

TEST_F(ShoveTest, ASecondShoveDoesNothingAndLogsNothing) {
  shove->AddForwardForce(10, 4);
  Rigidbody& rb = *truck->GetComponent<Rigidbody>();
  const Vec3 after = rb.Velocity();
  Log::ClearCapture();
  shove->AddForwardForce(10, 4);
  shove->AddForce(3, 3);
  EXPECT_TRUE(Log::Captured().empty());
  EXPECT_EQ(rb.Velocity(), after);
}

TEST_F(ShoveTest, HugeStrengthsDoNotOverflow) {
  shove->AddForwardForce(1 << 20, 1 << 20);
  EXPECT_GT(truck->GetComponent<Rigidbody>()->Velocity().z, 1e9f);
}

TEST_F(ShoveTest, APushedObjectKnocksPeopleDownAndTheyGoTwoSecondsLater) {
  auto& sensor = truck->AddComponent<BoxCollider>();
  sensor.size = {3.2f, 3.0f, 9.6f};
  sensor.isTrigger = true;
  Person p = MakePerson(scene(), truck->Position() + Vec3(0, 0, 6));
  Step(1);
  truck->GetComponent<Rigidbody>()->SetVelocity({0, 0, 20});
  for (int i = 0; i < 10 && p.root->GetComponent<Collider>()->Enabled(); ++i) Step(1);
  EXPECT_FALSE(p.root->GetComponent<Collider>()->Enabled()) << "knocked over";
  for (Rigidbody* b : p.bones) EXPECT_FALSE(b->isKinematic);
  EXPECT_FALSE(p.ai->isCollided) << "a knock-down is not a death by the bull";
  EXPECT_EQ(game::SmashTally::peopleFallen, 1);
  const Ref<Object> person(p.root);
  Step(95);  // 1.9 s
  EXPECT_TRUE(person);
  Step(10);
  EXPECT_FALSE(person) << "gone 2 s after the hit";
  // Objects without the tag are left alone.
  Object& crate = scene().CreateObject("Crate");
  crate.SetPosition(truck->Position() + Vec3(0, 0, 5));
  auto& crateBox = crate.AddComponent<BoxCollider>();
  shove->OnTriggerEnter(crateBox);
  EXPECT_TRUE(crateBox.Enabled());
}

}  // namespace
