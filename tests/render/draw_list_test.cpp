// What a frame would draw, checked without a GPU.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/guides.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

namespace {

// Gives each test a scene with one tagged camera and a list to build into. Base classes are
// constructed before members, so scene() already works when the initializer calls MakeCamera; list
// does not exist yet at that point, so MakeCamera must not touch it.
struct DrawListTest : testing_support::SceneFixture {
  Camera& cam;
  DrawList list;
  DrawListTest() : cam(MakeCamera()) {}
  Camera& MakeCamera() {
    Object& o = scene().CreateObject("Main Camera");
    o.SetTag("MainCamera");
    o.SetPosition({0, 2, -10});
    return o.AddComponent<Camera>();
  }
  // The mesh name doubles as the object's name, which the culling test relies on to find its
  // boxes.
  MeshRenderer& Prop(const char* mesh, const MaterialKey& mat, Vec3 at) {
    Object& o = scene().CreateObject(mesh);
    o.SetPosition(at);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = MeshKey::Named(mesh);
    r.material = mat;
    return r;
  }
  void Build() { BuildDrawList(scene(), {720, 1280}, Font::Default(), list); }
  // Counts mesh instances only: particles, text and trails go to list.world and guides to
  // list.guides, and neither is added here.
  std::size_t Instances() const {
    std::size_t n = 0;
    for (const auto& b : list.opaque) n += b.instances.size();
    for (const auto& b : list.blended) n += b.instances.size();
    return n;
  }
};

// The same draws in the same order, bit for bit.
void ExpectSameMeshes(const DrawList& got, const DrawList& want) {
  EXPECT_EQ(got.stats.renderers, want.stats.renderers);
  EXPECT_EQ(got.stats.culled, want.stats.culled);
  const std::vector<MeshBatch>* lists[][2] = {{&got.opaque, &want.opaque}, {&got.blended, &want.blended}};
  for (auto [g, w] : lists) {
    ASSERT_EQ(g->size(), w->size());
    for (std::size_t b = 0; b < g->size(); ++b) {
      SCOPED_TRACE(b);
      EXPECT_EQ((*g)[b].mesh, (*w)[b].mesh);
      EXPECT_EQ((*g)[b].lit, (*w)[b].lit);
      EXPECT_EQ((*g)[b].blended, (*w)[b].blended);
      ASSERT_EQ((*g)[b].instances.size(), (*w)[b].instances.size());
      for (std::size_t i = 0; i < (*g)[b].instances.size(); ++i) {
        const MeshInstance &x = (*g)[b].instances[i], &y = (*w)[b].instances[i];
        EXPECT_TRUE(x.model == y.model && x.color == y.color && x.distance == y.distance) << "instance " << i;
      }
    }
  }
}

}  // namespace

// A renderer whose object moved since the last frame, however it moved, is drawn where it is now;
// one whose object stayed keeps the sphere worked out for it before: its world matrix is not
// built again and its bounds are not measured again.
TEST_F(DrawListTest, AMovedRendererIsDrawnWhereItIsNowAndAStillOneIsNotMeasuredAgain) {
  const MaterialKey m = MaterialLibrary::Find("Default");
  Object& still = Prop("box", m, {-2, 0, 5}).GetObject();
  Object& parent = scene().CreateObject("Parent");
  parent.SetPosition({0, 1, 6});
  Object& child = Prop("sphere", m, {0, 0, 0}).GetObject();
  child.SetParent(&parent, false);
  child.SetLocalPosition({0.5f, 0, 0});
  Object& loose = Prop("cylinder", m, {2, 0, 5}).GetObject();
  Object& falling = Prop("capsule", m, {0, 3, 8}).GetObject();
  falling.AddComponent<Rigidbody>();
  falling.AddComponent<BoxCollider>();
  struct Case {
    const char* how;
    std::function<void()> move;
    Object* moved;  // the one drawn elsewhere after it; null: none
  } cases[] = {
      {"nothing moved", [] {}, nullptr},
      {"directly", [&] { still.SetPosition({-2, 0.5f, 5}); }, &still},
      {"through its parent", [&] { parent.SetRotation(AngleAxis(30, {0, 1, 0})); }, &child},
      {"by re-parenting", [&] { loose.SetParent(&parent, false); }, &loose},
      {"by physics", [&] { engine.Frame(0.02f), engine.Frame(0.02f); }, &falling},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Build();  // the frame before: whatever moved earlier is measured here
    std::vector<glm::mat4> before;
    for (const auto& b : list.opaque) before.push_back(b.instances.at(0).model);
    std::vector<std::uint64_t> builds;
    for (Object* o : {&still, &child, &loose, &falling}) builds.push_back(o->WorldBuilds());
    c.move();
    Build();
    EXPECT_EQ(list.stats.measured, c.moved ? 1 : 0);
    std::size_t n = 0;
    for (Object* o : {&still, &child, &loose, &falling})
      EXPECT_EQ(o->WorldBuilds() != builds[n++], o == c.moved) << o->Name() << "'s world matrix built again";
    ASSERT_EQ(list.opaque.size(), before.size());
    for (std::size_t b = 0; b < list.opaque.size(); ++b) {
      const MeshBatch& batch = list.opaque[b];
      ASSERT_EQ(batch.instances.size(), 1u);
      const Object* drawn = nullptr;
      for (Object* o : {&still, &child, &loose, &falling})
        if (o->GetComponent<MeshRenderer>()->mesh.mesh == batch.mesh) drawn = o;
      ASSERT_NE(drawn, nullptr);
      EXPECT_TRUE(batch.instances[0].model == drawn->LocalToWorld()) << drawn->Name() << " is drawn where it is";
      EXPECT_EQ(batch.instances[0].model != before[b], drawn == c.moved) << drawn->Name();
    }
  }
}

// The list kept from frame to frame (its storage, its batches' places, each renderer's sphere and
// batch, each object's world and local matrices) is the one a new list gathers from nothing in the
// same frame, whose matrices are the plain product of the local ones up the tree.
TEST_F(DrawListTest, TheListKeptFromFrameToFrameIsTheOneGatheredFromNothing) {
  const MaterialKey plain = MaterialLibrary::Find("Default");
  const MaterialKey glass = MaterialLibrary::Create("Test-KeptGlass");
  glass->SetColor({0.5f, 0.8f, 1.0f, 0.5f});
  const MaterialKey flat = MaterialLibrary::Create("Test-KeptFlat", Shading::Unlit);
  Object* root = nullptr;
  Object* holder = nullptr;
  std::vector<Object*> props;
  MeshBuilder far;
  far.AddQuad({-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}, {0, 0, -1});
  const MeshKey offCentre(far.Finish("Test-OffCentre"));
  struct Case {
    const char* scene;
    std::function<void(int frame)> step;  // sets the scene up at frame 0, changes it afterwards
  } cases[] = {
      {"props of every shading, some moving",
       [&](int frame) {
         if (frame == 0)
           for (int i = 0; i < 24; ++i)
             Prop(i % 3 ? "box" : "sphere", i % 4 == 0 ? glass : i % 4 == 1 ? flat : plain, {float(i % 6) - 3, 0, 4.0f + float(i)});
         int i = 0;
         for (Object* o : scene().Roots())
           if (o->GetComponent<MeshRenderer>() && i++ % 5 == frame % 5) o->Translate({0.3f, 0, -0.7f});
       }},
      {"a deep turned and scaled tree moved at its root, its middle and its leaves",
       [&](int frame) {
         if (frame == 0) {
           root = &scene().CreateObject("Root");
           Object* at = root;
           for (int d = 0; d < 6; ++d) {
             Object& part = Prop(d % 2 ? "cylinder" : "box", d == 3 ? glass : plain, {0, 0, 0}).GetObject();
             part.SetParent(at, false);
             part.SetLocalPosition({0.4f, 0.3f, 0.5f});
             part.SetLocalRotation(FromEuler({10.0f * float(d), 25, 5}));
             part.SetLocalScale({1.1f, 0.9f, 1.0f});
             at = &part;
           }
           root->SetPosition({0, 0, 6});
         }
         if (frame % 3 == 1) root->SetRotation(AngleAxis(7.0f * float(frame), {0, 1, 0}));
         if (frame % 3 == 2) root->Child(0)->Child(0)->Child(0)->SetLocalScale(Vec3(0.8f + 0.1f * float(frame)));
         if (frame % 2 == 1) root->Child(0)->Child(0)->Child(0)->Child(0)->Child(0)->Child(0)->Translate({0, 0.2f, 0});
       }},
      {"re-parenting, a changed mesh and colour, a renderer off, one out of view",
       [&](int frame) {
         if (frame == 0) {
           holder = &scene().CreateObject("Holder");
           holder->SetPosition({1, 0, 8});
           holder->SetLocalScale(Vec3(2.0f));
           props.clear();
           for (int i = 0; i < 8; ++i) props.push_back(&Prop(i % 2 ? "cone" : "wedge", plain, {float(i) - 4, 1, 5}).GetObject());
         }
         if (frame == 1) props.at(0)->SetParent(holder, frame % 2 == 0);
         if (frame == 2) props.at(1)->GetComponent<MeshRenderer>()->mesh = offCentre;  // the same place, other bounds
         if (frame == 3) props.at(2)->GetComponent<MeshRenderer>()->InstanceMaterial().SetColor({1, 0, 0, 0.4f});
         if (frame == 4) props.at(3)->GetComponent<MeshRenderer>()->SetEnabled(false);
         if (frame == 5) props.at(4)->SetPosition({0, 2, -40});
         if (frame == 6) holder->Translate({0, 0, 1});
         if (frame == 7) props.at(7)->GetComponent<MeshRenderer>()->material = flat;  // another batch of its mesh
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    for (Object* o : std::vector<Object*>(scene().Roots()))
      if (o != &cam.GetObject()) scene().Destroy(*o);
    engine.Frame();
    for (int frame = 0; frame < 8; ++frame) {
      SCOPED_TRACE(frame);
      c.step(frame);
      Build();
      DrawList fresh;
      std::vector<MeshRenderer::Gathered> kept;
      scene().ForEachTakingPart<MeshRenderer>([&](MeshRenderer& r) { kept.push_back(std::exchange(r.gathered, {})); });
      BuildDrawList(scene(), {720, 1280}, Font::Default(), fresh);
      ExpectSameMeshes(list, fresh);
      std::size_t at = 0;
      scene().ForEachTakingPart<MeshRenderer>([&](MeshRenderer& r) { r.gathered = kept.at(at++); });
      for (const auto* batches : {&list.opaque, &list.blended})
        for (const MeshBatch& b : *batches)
          for (const MeshInstance& i : b.instances) {
            bool plainProduct = false;
            scene().ForEachTakingPart<MeshRenderer>([&](MeshRenderer& r) {
              if (r.mesh.mesh == b.mesh && r.GetObject().LocalToWorld() == i.model) plainProduct = true;
            });
            EXPECT_TRUE(plainProduct) << "a matrix that is no renderer's plain product";
          }
    }
  }
}

// A level full of props costs one draw per mesh shape and shading, not one per prop.
TEST_F(DrawListTest, PropsOfOneShapeShareOneBatchWhateverTheirMaterial) {
  const char* shapes[] = {"box", "sphere", "cylinder", "capsule", "cone", "wedge"};
  std::vector<MaterialKey> paints;
  for (int i = 0; i < 12; ++i) {
    paints.push_back(MaterialLibrary::Create("Test-Batch" + std::to_string(i)));
    paints.back()->SetColor({i / 12.0f, 0.5f, 0.5f, 1});
  }
  const MaterialKey flat = MaterialLibrary::Create("Test-BatchFlat", Shading::Unlit);
  // Since 12 is a multiple of 6, shape s meets the paints s and s + 6, so each lit shape comes in
  // two materials. i / 10 divides whole numbers: z runs from 5 to 34 and x from -5 to 4, which
  // keeps the props in view.
  for (int i = 0; i < 300; ++i) Prop(shapes[i % 6], paints[i % 12], {float(i % 10) - 5, 0, 5.0f + i / 10});
  for (int i = 0; i < 20; ++i) Prop("box", flat, {0, 3, 10.0f + i});
  Build();
  // Six lit shapes make six batches; the unlit boxes need a seventh although their mesh is already
  // in use, because shading splits a batch and material does not.
  EXPECT_EQ(list.opaque.size(), 7u);
  EXPECT_EQ(Instances(), 320u);
  EXPECT_EQ(list.stats.culled, 0);
}

// Of the six boxes one is drawn and two count as culled: the enabled one behind the camera and the
// one past the far plane. A disabled renderer, an inactive object and a zero scale are left out
// without being counted.
TEST_F(DrawListTest, HiddenAndOutOfViewRenderersAreLeftOut) {
  const MaterialKey m = MaterialLibrary::Find("Default");
  Prop("box", m, {0, 0, 5});
  Prop("box", m, {0, 0, -30}).SetEnabled(false);   // behind, and off anyway
  Prop("box", m, {0, 0, -30});                      // behind the camera
  Prop("box", m, {0, 0, 5}).GetObject().SetActive(false);
  Prop("box", m, {0, 0, 5}).GetObject().SetLocalScale({0, 0, 0});
  Prop("box", m, {0, 0, 5000});                     // past the far plane
  Build();
  EXPECT_EQ(Instances(), 1u);
  EXPECT_EQ(list.stats.culled, 2);
}

// A renderer is left out only when its bounding sphere lies wholly outside one of the six planes:
// each plane is tried with a sphere just out of it, and with one centred at the same spot but
// grown large enough to reach into the view.
TEST_F(DrawListTest, ARendererIsCulledOnlyWhenItsSphereIsWhollyOutOfView) {
  const MaterialKey m = MaterialLibrary::Find("Default");
  struct Case {
    const char* side;
    Vec3 at;  // outside the view on that side; the camera is at (0, 2, -10) looking along +z
  } cases[] = {{"left", {-200, 2, 5}}, {"right", {200, 2, 5}},  {"below", {0, -200, 5}},
               {"above", {0, 200, 5}}, {"behind", {0, 2, -14}}, {"beyond", {0, 2, 5000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    // Earlier boxes, small and grown, stay in the scene, so they are switched off to keep this
    // case's counts its own.
    for (Object* o : scene().Roots())
      if (o->Name() == "box") o->SetActive(false);  // the last case's
    Prop("box", m, c.at);
    Build();
    EXPECT_EQ(Instances(), 0u);
    EXPECT_EQ(list.stats.culled, 1);
    // The small box is still active, so the second build culls it again and draws the grown one.
    // At scale 1e4 a unit box reaches 5000 from its centre along each axis and about 8660 to its
    // corners, enough to come back into view even from z = 5000.
    Prop("box", m, c.at).GetObject().SetLocalScale(Vec3(1e4f));
    Build();
    EXPECT_EQ(Instances(), 1u);
    EXPECT_EQ(list.stats.culled, 1);
  }
}

// A pose that is not finite anywhere (its own or an ancestor's) draws nothing, and the others
// still draw, each at its distance from the camera.
TEST_F(DrawListTest, RenderersWithoutAFiniteMatrixDrawNothing) {
  const MaterialKey m = MaterialLibrary::Find("Default");
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  Prop("box", m, {inf, 0, 5});
  Prop("box", m, {0, nan, 5});
  Prop("box", m, {0, 0, 5}).GetObject().SetLocalScale({1, inf, 1});
  Prop("box", m, {0, 0, 5}).GetObject().SetLocalScale({nan, 1, 1});
  Object& parent = scene().CreateObject("parent");
  parent.SetLocalScale({1, 1, inf});
  Prop("box", m, {0, 0, 0}).GetObject().SetParent(&parent, false);
  Prop("box", m, {0, 2, 10});  // 20 ahead of the camera
  Build();
  // Renderers without a finite matrix still count as renderers, five of them plus the good one,
  // but not as culled.
  EXPECT_EQ(list.stats.renderers, 6);
  EXPECT_EQ(list.stats.culled, 0);
  ASSERT_EQ(Instances(), 1u);
  EXPECT_FLOAT_EQ(list.opaque[0].instances[0].distance, 20.0f);
}

// An alpha of 0.5 sends a material to the blended list. The sphere is about 50 away and the boxes
// 30 and 15, so the sphere opens the list and the boxes, neighbours in that order, share the
// second batch.
TEST_F(DrawListTest, SeeThroughMaterialsDrawFarToNearAfterTheRest) {
  const MaterialKey glass = MaterialLibrary::Create("Test-Glass");
  glass->SetColor({0.5f, 0.8f, 1.0f, 0.5f});
  Prop("box", glass, {0, 0, 5});
  Prop("box", glass, {0, 0, 20});
  Prop("sphere", glass, {0, 0, 40});
  Prop("box", MaterialLibrary::Find("Default"), {0, 0, 8});
  Build();
  ASSERT_EQ(list.blended.size(), 2u);
  EXPECT_EQ(list.blended[0].mesh->Name(), "sphere");
  ASSERT_EQ(list.blended[1].instances.size(), 2u);
  EXPECT_GT(list.blended[1].instances[0].distance, list.blended[1].instances[1].distance);
  EXPECT_EQ(list.opaque.size(), 1u);
}

// Two separate choices are checked: depth decides which camera the frame is seen from, the tag
// decides which one Camera::Main returns. Switching the cinematic camera's object off hands the
// view back.
TEST_F(DrawListTest, FogSkyAndTheCameraThatShows) {
  RenderSettings::SetFog(true);
  RenderSettings::SetFogColor({0.9f, 0.6f, 0.7f, 1});
  RenderSettings::SetSkybox(MaterialLibrary::Find("SkyRage"));
  Object& second = scene().CreateObject("Cinematic Camera");
  auto& cinematic = second.AddComponent<Camera>();
  cinematic.depth = 1;
  cinematic.fieldOfView = 70;
  second.SetPosition({0, 50, 0});
  Build();
  EXPECT_TRUE(list.fog);
  EXPECT_EQ(list.fogColor, (Color{0.9f, 0.6f, 0.7f, 1}));
  EXPECT_TRUE(list.sky);
  EXPECT_EQ(list.skyTop, MaterialLibrary::Find("SkyRage")->GetColor("_TopColor"));
  EXPECT_EQ(list.eye, Vec3(0, 50, 0)) << "the deeper camera shows";
  EXPECT_EQ(Camera::Main(), &cam) << "while the tagged one stays the main camera";
  second.SetActive(false);
  Build();
  EXPECT_EQ(list.eye, Vec3(0, 2, -10));
}

TEST_F(DrawListTest, ParticlesTextAndTrailsBecomeFewBlendedBatches) {
  auto& sparks = scene().CreateObject("Sparks").AddComponent<ParticleSystem>();
  sparks.burst = 30;
  sparks.rate = 0;
  auto& glow = scene().CreateObject("Glow").AddComponent<ParticleSystem>();
  glow.burst = 10;
  glow.additive = true;
  auto& text = scene().CreateObject("Score").AddComponent<TextMesh>();
  text.text = "+$25";
  Object& runner = scene().CreateObject("Runner");
  runner.AddComponent<Trail>().minVertexDistance = 0.01f;
  for (int i = 0; i < 5; ++i) {
    runner.SetPosition({0, 1, float(i)});
    engine.Frame(0.02f);
  }
  Build();
  ASSERT_NE(Font::Default(), nullptr);
  // glow keeps its default rate, so the total is compared with the systems' own counts and not
  // with 30 + 10. The text's four characters give four glyphs.
  EXPECT_EQ(list.stats.particles, sparks.ParticleCount() + glow.ParticleCount());
  EXPECT_EQ(list.stats.glyphs, 4);
  ASSERT_EQ(list.world.size(), 3u) << "soft particles, glowing particles, then text and trails on the font's page";
  EXPECT_FALSE(list.world[0].additive);
  EXPECT_TRUE(list.world[1].additive);
  EXPECT_EQ(list.world[2].texture, Font::Default()->Atlas());
}

TEST_F(DrawListTest, TextFollowsItsStringAndReadsFromTheCamera) {
  Object& o = scene().CreateObject("Score");
  o.SetPosition({0, 2, 0});
  auto& text = o.AddComponent<TextMesh>();
  text.SetText("AB");
  Build();
  ASSERT_EQ(list.world.size(), 1u);
  // Each glyph is two triangles, six vertices, so vertex 6 begins the second letter: two letters
  // give 12 and three give 18.
  ASSERT_EQ(list.world[0].vertices.size(), 12u);
  // Seen from the camera behind it, the first letter is on the left.
  EXPECT_LT(list.world[0].vertices[0].position.x, list.world[0].vertices[6].position.x);
  text.SetText("ABC");
  Build();
  EXPECT_EQ(list.world[0].vertices.size(), 18u);
}

TEST_F(DrawListTest, GuidesShowOnlyInTheAuthoringView) {
  struct Path : Component {
    void OnDrawGuides() override {
      Guides::DrawLine({0, 0, 0}, {0, 0, 10}, Color::Red());
      Guides::DrawRay({0, 0, 0}, {0, 1, 0}, Color::Green());
      Guides::DrawSphere({0, 0, 5}, 1.0f);
    }
  };
  scene().CreateObject("Waypoints").AddComponent<Path>();
  engine.Frame();
  Build();
  EXPECT_TRUE(list.guides.empty());
  Guides::DrawLine({0, 0, 0}, {1, 1, 1});  // outside the authoring view: ignored
  EXPECT_TRUE(Guides::Lines().empty());

  engine.SetAuthoringView(true);
  engine.Frame();
  Build();
  // The line and the ray are one segment each and the sphere 3 * 24 = 72, which makes 74 segments
  // of two vertices, 148 in all. The red line is drawn first and so leads the list.
  EXPECT_EQ(list.guides.size(), 2u * (2 + 3 * 24));
  EXPECT_EQ(list.guides[0].color, Color::Red());
  engine.SetAuthoringView(false);
  engine.Frame();
  Build();
  EXPECT_TRUE(list.guides.empty());
}

// The fixture's camera is the only one, so disabling it leaves none to look through, and a box
// that would be in view is not listed.
TEST_F(DrawListTest, NoCameraDrawsNoWorld) {
  cam.SetEnabled(false);
  Prop("box", MaterialLibrary::Find("Default"), {0, 0, 5});
  Build();
  EXPECT_FALSE(list.hasCamera);
  EXPECT_TRUE(list.opaque.empty());
}
