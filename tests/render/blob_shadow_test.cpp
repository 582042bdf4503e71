// Blob shadows on the ground under what moves, and particles that fade where they meet the ground,
// checked on the frame's draw list without a GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

namespace {

const auto kSeesAll = [](const glm::vec3&, float) { return true; };

struct GroundTest : testing_support::SceneFixture {
  BlobShadowMemory memory;

  GroundTest() {
    Object& ground = scene().CreateObject("Ground");  // a static slab, its top at y = 0
    ground.SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {100, 1, 100};
  }
  // A unit box drawn on an object at `at`, its lowest point at at.y.
  Object& Drawn(const char* name, Vec3 at, Object* parent = nullptr) {
    Object& o = scene().CreateObject(name, parent);
    o.SetPosition(at);
    Object& look = scene().CreateObject("Look", &o);
    look.SetLocalPosition({0, 0.5f, 0});
    look.AddComponent<MeshRenderer>().mesh = MeshKey::Named("box");
    return o;
  }
  Object& Body(const char* name, Vec3 at, Object* parent = nullptr) {
    Object& o = Drawn(name, at, parent);
    o.AddComponent<Rigidbody>();
    return o;
  }
  void Settle() { engine.Frame(Time::kFixedStep); }  // the world takes in the colliders
  const std::vector<Blob>& Gather() {
    GatherBlobShadows(scene(), memory, glm::vec3(0, 5, -10), kSeesAll);
    return memory.blobs;
  }
};

}  // namespace

TEST_F(GroundTest, AMovingBodyCastsABlobUnderItAndABodyAtRestNone) {
  Object& thrown = Body("Thrown", {3, 2, 4});
  Body("Parked", {-3, 0, 4});
  Settle();
  EXPECT_TRUE(Gather().empty()) << "nothing has moved yet";

  thrown.SetPosition({3.5f, 2.5f, 4});
  const auto& blobs = Gather();
  ASSERT_EQ(blobs.size(), 1u) << "the parked body casts none";
  EXPECT_NEAR(blobs[0].centre.x, 3.5f, 1e-3f);
  EXPECT_NEAR(blobs[0].centre.z, 4.0f, 1e-3f);
  EXPECT_GT(blobs[0].centre.y, 0.0f) << "over the ground, not in it";
  EXPECT_LT(blobs[0].centre.y, 0.1f);
  EXPECT_NEAR(blobs[0].normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(blobs[0].radii.x, 0.5f * 1.1f * (1.0f + 0.5f * 2.5f / 8.0f), 1e-3f) << "the box's half width, widened by height";

  EXPECT_EQ(Gather().size(), 1u) << "a frame with no physics step does not stop it";
  for (std::uint64_t i = 2; i < BlobShadowMemory::kStillFor; ++i) Gather();
  EXPECT_TRUE(Gather().empty()) << "once it stops, so does its blob";
}

// The bull, people and vehicles cast at rest too, dimmer and wider the higher they are, and the
// bones of a ragdoll add none of their own.
TEST_F(GroundTest, CastersAtRestFadeWithHeightAndTheirPartsCastNoMore) {
  scene().CreateObject("Shadows").AddComponent<BlobShadow>().alsoTagged = {"Human"};
  const struct {
    float height;
    float alpha;  // 0: no blob
  } cases[] = {{0.0f, 0.45f}, {2.0f, 0.45f * 0.75f}, {6.0f, 0.45f * 0.25f}, {8.5f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    Object& person = Drawn("Person", {0, c.height, 0});
    person.SetTag("Human");
    Object& bone = Body("Bone", {0, c.height + 0.2f, 0}, &person);
    Settle();
    Gather();
    bone.SetPosition(bone.Position() + Vec3(0.3f, 0, 0));  // limp and moving
    const auto& blobs = Gather();
    if (c.alpha == 0.0f) {
      EXPECT_TRUE(blobs.empty());
    } else {
      ASSERT_EQ(blobs.size(), 1u);
      EXPECT_NEAR(blobs[0].alpha, c.alpha, 1e-3f);
    }
    scene().Destroy(person);
    engine.Frame(Time::kFixedStep);
  }
}

TEST_F(GroundTest, NoGroundBelowNoBlob) {
  Object& far = Drawn("Far Out", {500, 0.5f, 0});
  far.AddComponent<BlobShadow>();
  Settle();
  EXPECT_TRUE(Gather().empty());
}

// A particle's billboard fades by its height over the ground below its system, so where the road
// cuts it there is no hard edge; high up nothing fades, and without ground below neither.
TEST_F(GroundTest, ParticlesFadeWhereTheyMeetTheGround) {
  Object& camera = scene().CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.SetPosition({0, 1, -10});
  camera.AddComponent<Camera>();
  const struct {
    const char* what;
    Vec3 at;
    bool touches;  // its lower edge is at or under the ground, its upper edge clear
  } cases[] = {{"resting on the road", {0, 0.2f, 0}, true}, {"high above it", {0, 3, 0}, false}, {"beyond the ground", {400, 0.2f, 300}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Object& o = scene().CreateObject("Sparks");
    o.SetPosition(c.at);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.burst = 4;
    ps.rate = 0;
    ps.speed = {0, 0};
    ps.size = {1, 1};
    ps.endSize = 1;
    ps.lifetime = {5, 5};
    ps.seed = 7;
    if (std::string(c.what) == "beyond the ground") camera.SetPosition(c.at + Vec3(0, 1, -10));
    Settle();
    DrawList list;
    BuildDrawList(scene(), {540, 960}, Font::Default(), list);
    float lowest = 1e9f, highest = -1e9f;
    int vertices = 0;
    for (const WorldBatch& b : list.world)
      if (!b.shadow)
        for (const WorldVertex& v : b.vertices) {
          lowest = std::min(lowest, v.clearance);
          highest = std::max(highest, v.clearance);
          ++vertices;
        }
    ASSERT_GT(vertices, 0);
    if (c.touches) {
      EXPECT_LE(lowest, 0.0f) << "the edge in the road is gone";
      EXPECT_GE(highest, 1.0f) << "the top shows whole";
    } else {
      EXPECT_GE(lowest, 1.0f) << "nothing fades";
    }
    scene().Destroy(o);
    engine.Frame(Time::kFixedStep);
  }
}

// The ground under a caster is kept from frame to frame, yet the blob always lies on the ground
// the caster is over now: after a long move, after short steps that add up, after a short step
// down off a ledge, once the ground it stood on is gone, after a jump and a fall.
TEST_F(GroundTest, TheGroundKeptUnderACasterFollowsItOntoAnotherHeight) {
  const struct {
    const char* what;
    Vec3 from;
    std::vector<Vec3> path;  // one gather at each point
    float groundAfter;       // the height of the ground under the last point
    bool takeAwayLedge = false;
  } cases[] = {
      {"a long move onto the ledge", {0, 0, 0}, {{8, 1, 0}}, 1.0f},
      {"short steps onto the ledge", {4.1f, 0, 0},
       {{4.3f, 0, 0}, {4.5f, 0, 0}, {4.7f, 0, 0}, {4.9f, 0, 0}, {5.1f, 0, 0}, {5.3f, 0, 0}, {5.5f, 1, 0}, {5.7f, 1, 0}, {5.9f, 1, 0}, {6.1f, 1, 0}}, 1.0f},
      {"a short step down off the ledge", {5.8f, 1, 0}, {{5.7f, 1, 0}, {5.3f, 0, 0}}, 0.0f},
      {"standing on the ledge as it goes", {8, 1, 0}, std::vector<Vec3>(GroundCache::kProbeEvery, Vec3(8, 1, 0)), 0.0f, true},
      {"lifted off the ground and back", {2, 0, 0}, {{2, 3, 0}, {2, 0.5f, 0}}, 0.0f},
      {"falling from too high to cast", {2, 20, 0}, {{2, 2, 0}}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Object& ledge = scene().CreateObject("Ledge");  // its top at y = 1, from x = 5.5 on
    ledge.SetPosition({10.5f, 0.5f, 0});
    ledge.AddComponent<BoxCollider>().size = {10, 1, 10};
    Object& bull = Drawn("Bull", c.from);
    bull.AddComponent<BlobShadow>();
    Settle();
    // Standing still until its ground is probed again, so that the path starts a fresh period.
    Gather();
    const std::uint64_t probes = memory.ground.Probes();
    for (std::uint64_t i = 0; i < GroundCache::kProbeEvery && memory.ground.Probes() == probes; ++i) Gather();
    ASSERT_EQ(memory.ground.Probes(), probes + 1);
    if (c.takeAwayLedge) {
      scene().Destroy(ledge);
      Settle();
    }
    for (const Vec3& at : c.path) {
      bull.SetPosition(at);
      Gather();
    }
    ASSERT_EQ(memory.blobs.size(), 1u);
    EXPECT_NEAR(memory.blobs[0].centre.y, c.groundAfter + 0.05f, 1e-3f);
    scene().Destroy(bull);
    if (!c.takeAwayLedge) scene().Destroy(ledge);
    engine.Frame(Time::kFixedStep);
  }
}

// A long body's blob is an ellipse along the body, turned as the body turns: the same radii at
// every heading, its long axis on the body's forward.
TEST_F(GroundTest, ALongBodysBlobTurnsWithItsHeading) {
  Object& car = Drawn("Car", {0, 0, 0});
  car.Children()[0]->SetLocalScale({1, 1, 4});  // 1 wide, 4 long
  car.AddComponent<BlobShadow>().scale = 1.0f;
  Settle();
  for (const float yaw : {0.0f, 30.0f, 90.0f, 135.0f, 250.0f}) {
    SCOPED_TRACE(yaw);
    car.SetEulerAngles({0, yaw, 0});
    const auto& blobs = Gather();
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_NEAR(blobs[0].radii.x, 0.5f, 1e-3f) << "across the body";
    EXPECT_NEAR(blobs[0].radii.y, 2.0f, 1e-3f) << "along it";
    // The drawn quad's corners: half its width out along the body's right, half its length along
    // its forward.
    WorldBatch batch;
    AddBlobTriangles(blobs, batch);
    ASSERT_FALSE(batch.vertices.empty());
    float across = 0, along = 0;
    for (const WorldVertex& v : batch.vertices) {
      const glm::vec3 d = v.position - blobs[0].centre;
      across = std::max(across, std::abs(glm::dot(d, glm::vec3(car.Right()))));
      along = std::max(along, std::abs(glm::dot(d, glm::vec3(car.Forward()))));
    }
    EXPECT_NEAR(across, 0.5f, 1e-3f);
    EXPECT_NEAR(along, 2.0f, 1e-3f);
  }
}

// A person's body is hidden and its ragdoll shown as it is knocked over: the blob goes with the
// ragdoll on that very frame, not when the person's parts are next looked over.
TEST_F(GroundTest, ABlobFollowsTheMeshesShownInPlaceOfHiddenOnes) {
  Object& person = Drawn("Person", {0, 0, 0});
  person.AddComponent<BlobShadow>();
  Object& ragdoll = scene().CreateObject("Ragdoll", &person);
  ragdoll.SetActive(false);
  Drawn("Hips", {3, 0, 0}, &ragdoll);
  Settle();
  ASSERT_EQ(Gather().size(), 1u);
  EXPECT_NEAR(memory.blobs[0].centre.x, 0.0f, 1e-3f);
  person.Children()[0]->SetActive(false);  // the standing body's look
  ragdoll.SetActive(true);
  ASSERT_EQ(Gather().size(), 1u);
  EXPECT_NEAR(memory.blobs[0].centre.x, 3.0f, 1e-3f);
}
