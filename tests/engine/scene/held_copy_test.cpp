// Copies built ahead and held: until adopted they take no part in the scene, and an adopted one
// comes out as the build it stands for would have, in every order the scene keeps; one never
// adopted goes with its scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "engine/serialize/scene_file.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;
using test_support::Recorder;
using test_support::SceneTest;
using test_support::Trace;

namespace {

// A crate: a tagged root with two components, a drawn and colliding lid, an inactive child and a
// disabled component; every component writes its moments into the trace.
CodeTemplate Crate(Trace& trace, const std::string& name) {
  return CodeTemplate(name, [&trace, name](Scene& scene, Object* parent) -> Object& {
    Object& root = scene.CreateObject(name, parent);
    root.SetTag("Fridge");
    root.SetLocalPosition({1.0f, 2.0f, 3.0f});
    root.AddComponent<Recorder>(trace, name + "/a");
    root.AddComponent<Recorder>(trace, name + "/b");
    Object& lid = scene.CreateObject("Lid", &root);
    lid.SetTag("Prop");
    lid.SetLocalScale({2.0f, 1.0f, 1.0f});
    lid.AddComponent<Recorder>(trace, name + "/lid");
    lid.AddComponent<MeshRenderer>();
    lid.AddComponent<BoxCollider>();
    Object& hidden = scene.CreateObject("Hidden", &root);
    hidden.AddComponent<Recorder>(trace, name + "/hidden");
    hidden.SetActive(false);
    root.AddComponent<Recorder>(trace, name + "/off").SetEnabled(false);
    return root;
  });
}

struct HeldCopyTest : SceneTest {
  void SetUp() override {
    SceneTest::SetUp();
    PhysicsWorld::Ensure();
  }
  // Everything the scene shows of itself: the objects as written, the order of serials, tag
  // lists and type lists, and the moments sent.
  struct Seen {
    Json written;
    std::vector<std::string> bySerial, tagged, recorders;
    Trace moments;
  };
  static void ExpectSame(const Seen& a, const Seen& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.written.dump(1), b.written.dump(1));
    EXPECT_EQ(a.bySerial, b.bySerial);
    EXPECT_EQ(a.tagged, b.tagged);
    EXPECT_EQ(a.recorders, b.recorders);
    EXPECT_EQ(a.moments, b.moments);
  }
  static std::string PathOf(const Object& o) {
    return o.Parent() ? PathOf(*o.Parent()) + "/" + o.Name() : o.Name();
  }
  Seen Look() {
    Seen seen;
    seen.written = WriteObjects(scene().Roots());
    std::vector<const Identity*> all;
    for (Object* root : scene().Roots()) {
      std::vector<Object*> stack{root};
      while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        all.push_back(o);
        for (const auto& c : o->Components()) all.push_back(c.get());
        for (Object* child : o->Children()) stack.push_back(child);
      }
    }
    std::sort(all.begin(), all.end(), [](const Identity* a, const Identity* b) { return a->Serial() < b->Serial(); });
    for (const Identity* i : all) {
      const auto* o = dynamic_cast<const Object*>(i);
      const auto* c = dynamic_cast<const Component*>(i);
      seen.bySerial.push_back(o ? PathOf(*o) : PathOf(c->GetObject()) + ":" + ShortTypeName(typeid(*c)));
    }
    for (const char* tag : {"Fridge", "Prop"})
      for (Object* o : scene().FindAllWithTag(tag)) seen.tagged.push_back(PathOf(*o));
    for (Recorder* r : scene().FindComponents<Recorder>(true)) seen.recorders.push_back(r->id);
    seen.moments = Take();
    return seen;
  }
  // Plays a level's arrival: a copy under `parent` among objects made before and after it, with
  // `ahead` held copies of it built first.
  Seen Arrive(const Template& crate, int ahead) {
    engine.LoadSceneNow("Test");
    Take();  // the last scene's goodbyes
    Object& holder = Make("Holder");
    for (int i = 0; i < ahead; ++i) EXPECT_GT(scene().Hold(crate), 0u);
    Make("Before").AddComponent<Recorder>(trace, "before");
    Object& copy = scene().Instantiate(crate, {5.0f, 0.0f, 0.0f}, AngleAxis(90.0f, {0.0f, 1.0f, 0.0f}), &holder);
    Make("After", &holder).AddComponent<Recorder>(trace, "after");
    Make("Late", &copy).SetTag("Fridge");
    engine.RunFrames(2);
    EXPECT_EQ(scene().HeldCount(crate), static_cast<std::size_t>(std::max(0, ahead - 1)));
    return Look();
  }
};

TEST_F(HeldCopyTest, AnAdoptedCopyIsTheBuildItStandsFor) {
  const CodeTemplate crate = Crate(trace, "Crate");
  const Seen fresh = Arrive(crate, 0);
  ASSERT_FALSE(fresh.moments.empty());
  ExpectSame(Arrive(crate, 1), fresh, "one held");
  ExpectSame(Arrive(crate, 2), fresh, "two held: the older is taken, the other waits");
}

TEST_F(HeldCopyTest, AHeldCopyTakesNoPartUntilAdopted) {
  const CodeTemplate crate = Crate(trace, "Crate");
  Make("Camera").AddComponent<Camera>();
  engine.RunFrames(1);
  const std::size_t objects = scene().ObjectCount();
  const std::size_t roots = scene().Roots().size();
  PhysicsWorld& world = *PhysicsWorld::Find();
  const std::size_t colliders = world.ColliderCount();
  ASSERT_GT(scene().Hold(crate), 0u);
  EXPECT_EQ(scene().HeldCount(crate), 1u);
  engine.RunFrames(3);
  EXPECT_EQ(scene().ObjectCount(), objects);
  EXPECT_EQ(scene().Roots().size(), roots);
  EXPECT_EQ(scene().Find("Crate"), nullptr);
  EXPECT_EQ(scene().Find("Lid"), nullptr);
  EXPECT_EQ(scene().FindWithTag("Fridge"), nullptr);
  EXPECT_TRUE(scene().FindAllWithTag("Prop").empty());
  EXPECT_TRUE(scene().FindComponents<Recorder>(true).empty());
  EXPECT_EQ(scene().FindComponent<MeshRenderer>(true), nullptr);
  EXPECT_EQ(world.ColliderCount(), colliders);
  DrawList list;
  BuildDrawList(scene(), {540, 960}, Font::Default(), list);
  ASSERT_TRUE(list.hasCamera);
  EXPECT_TRUE(list.opaque.empty());
  EXPECT_TRUE(Take().empty()) << "no creation, start or step";

  scene().Instantiate(crate);
  engine.RunFrames(2);
  EXPECT_NE(scene().FindWithTag("Fridge"), nullptr);
  EXPECT_EQ(world.ColliderCount(), colliders + 1);
  BuildDrawList(scene(), {540, 960}, Font::Default(), list);
  EXPECT_FALSE(list.opaque.empty());
}

TEST_F(HeldCopyTest, WhatIsHeldAndNeverAdoptedLeavesNothingBehind) {
  const CodeTemplate crate = Crate(trace, "Crate");
  const CodeTemplate other = Crate(trace, "Other");
  engine.LoadSceneNow("Test");
  Take();
  // A copy asked for with another template's held is built as usual, and comes out the same.
  ASSERT_GT(scene().Hold(other), 0u);
  ASSERT_GT(scene().Hold(other), 0u);
  scene().Instantiate(crate);
  engine.RunFrames(1);
  const Seen missed = Look();
  EXPECT_EQ(scene().HeldCount(other), 2u);
  scene().DropHeld(other);
  EXPECT_EQ(scene().HeldCount(), 0u);
  engine.LoadSceneNow("Test");
  Take();
  scene().Instantiate(crate);
  engine.RunFrames(1);
  ExpectSame(Look(), missed, "built with nothing of it held");

  // Held copies pending when the scene goes: no callback runs, and every handle is given back.
  engine.LoadSceneNow("Test");
  Take();
  const std::size_t live = Handles::LiveCount();
  ASSERT_GT(scene().Hold(crate), 0u);
  ASSERT_GT(scene().Hold(other), 0u);
  EXPECT_GT(Handles::LiveCount(), live);
  engine.LoadSceneNow("Test");
  EXPECT_EQ(Handles::LiveCount(), live);
  EXPECT_TRUE(Take().empty());
}

TEST_F(HeldCopyTest, AFailedBuildHoldsNothing) {
  const CodeTemplate broken("Broken", [](Scene& scene, Object* parent) -> Object& {
    scene.CreateObject("Half", parent);
    throw Fault("the file breaks off here");
  });
  const std::size_t live = Handles::LiveCount();
  EXPECT_EQ(scene().Hold(broken), 0u);
  EXPECT_EQ(scene().HeldCount(), 0u);
  EXPECT_EQ(Handles::LiveCount(), live);
  engine.RunFrames(1);
  EXPECT_EQ(scene().Find("Half"), nullptr);
}

}  // namespace
