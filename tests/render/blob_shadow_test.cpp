// Blob shadows on the ground under what moves, and particles that fade where they meet the ground,
// checked on the frame's draw list without a GPU.
#include <gtest/gtest.h>

#include <algorithm>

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
