// The shipped people's ragdolls under the solver's settings: thrown as hard as the game throws
// them, every bone its own kick, they fall as one body and their joints hold.
#include <algorithm>

#include "engine/physics/joint.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "tests/physics/physics_fixture.h"

using namespace physics_test;

namespace {

struct ShippedRagdoll : PhysicsTest {
  // A copy of a person template at `at`, its bones limp and each kicked by its own draw from the
  // band of the hardest throw the game gives (rage mode, the rig turned); its joints.
  std::vector<Joint*> Throw(const std::string& key, const Vec3& at) {
    auto t = LoadTemplate(key);
    if (!t) throw std::runtime_error("no template " + key);
    Object& person = scene().Instantiate(*t, at, kIdentity);
    Object* ragdoll = person.Child(1);
    if (!ragdoll) throw std::runtime_error(key + " has no ragdoll");
    for (Collider* c : ragdoll->GetComponentsInChildren<Collider>()) c->SetEnabled(true);
    for (Rigidbody* rb : ragdoll->GetComponentsInChildren<Rigidbody>()) {
      rb->isKinematic = false;
      rb->mass = 0.8f;
      rb->AddForce(Vec3(Random::Range(35, 40), Random::Range(10, 15), Random::Range(-4, 4)), ForceMode::Impulse);
    }
    return ragdoll->GetComponentsInChildren<Joint>();
  }
};

}  // namespace

TEST_F(ShippedRagdoll, ThrownPeopleFallAsOneBodyAndTheirJointsHold) {
  Catalogue::Reload();
  Floor(400.0f);
  Random::SetSeed(3);
  std::vector<Joint*> joints;
  float x = 0.0f;
  for (const char* key : {"people/person_a", "people/person_b", "people/person_c", "people/fan_a", "people/fan_b",
                          "people/fan_c"}) {
    const auto mine = Throw(key, {x, 0.0f, 0.0f});
    joints.insert(joints.end(), mine.begin(), mine.end());
    x += 3.0f;
  }
  ASSERT_EQ(joints.size(), 60u);
  Step(1);
  for (Joint* j : joints) ASSERT_TRUE(j->IsActing()) << j->GetObject().Name();
  // How far each joint is pulled apart, over three seconds of tumbling: the kick itself pulls
  // limbs out by most of a metre for a step or two (bones of 0.8 kg flung apart at 40 units a
  // second), which the solver then closes.
  double sum = 0.0;
  int samples = 0;
  float settled = 0.0f;
  for (int i = 0; i < 150; ++i) {
    Step(1);
    for (Joint* j : joints) {
      const float apart = glm::distance(j->WorldAnchor(), j->ConnectedWorldAnchor());
      sum += apart;
      ++samples;
      if (i >= 50) settled = std::max(settled, apart);
    }
  }
  EXPECT_LT(sum / samples, 0.032) << "on average a joint holds within a few centimetres";
  EXPECT_LT(settled, 0.5f) << "once the kick is spent no limb hangs loose";
  for (Joint* j : joints) EXPECT_GT(glm::distance(j->GetObject().Position(), Vec3(0.0f)), 2.0f) << "the kicks acted";
}
