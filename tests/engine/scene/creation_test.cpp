// When components are created: at once on active objects, parents before children in the order
// they were added, and on inactive objects only when first activated.
#include <gtest/gtest.h>

#include "engine/scene/template.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;
using test_support::Recorder;
using test_support::Trace;

namespace {
class CreationTest : public test_support::SceneTest {};
}  // namespace

TEST_F(CreationTest, BuildCreatesParentsBeforeChildrenInAddOrder) {
  // Inside Build, AddComponent only attaches. Creation then walks the tree depth first, so G,
  // below P and C, comes before the separate root Q, and components on one object keep their add
  // order.
  scene().Build([&] {
    Object& parent = Make("P");
    Object& child = Make("C", &parent);
    Object& grandchild = Make("G", &child);
    grandchild.AddComponent<Recorder>(trace, "g");  // added first, created last
    child.AddComponent<Recorder>(trace, "c");
    parent.AddComponent<Recorder>(trace, "p1");
    parent.AddComponent<Recorder>(trace, "p2");
    Make("Q").AddComponent<Recorder>(trace, "q");
    EXPECT_TRUE(trace.empty()) << "creation waits for the end of the build";
  });
  EXPECT_EQ(Take(), (Trace{"p1.create", "p1.enable", "p2.create", "p2.enable", "c.create", "c.enable",
                           "g.create", "g.enable", "q.create", "q.enable"}));
}

TEST_F(CreationTest, InactiveObjectsAreCreatedWhenFirstActivated) {
  Object* root = nullptr;
  Object* loose = nullptr;
  scene().Build([&] {
    root = &Make("Root");
    // Deactivated before it has children, so everything made under it is inactive from the start
    // although no child is switched off itself.
    root->SetActive(false);
    Object& a = Make("A", root);
    a.AddComponent<Recorder>(trace, "a");
    Make("B", &a).AddComponent<Recorder>(trace, "b");
    Make("C", root).AddComponent<Recorder>(trace, "c");
    loose = &Make("Loose", root);
    loose->AddComponent<Recorder>(trace, "loose");
  });
  engine.RunFrames(3);
  EXPECT_TRUE(Take().empty()) << "nothing under an inactive object is created or stepped";

  // Moving one object out from under the inactive root activates and so creates it.
  loose->SetParent(nullptr);
  // Loose was never switched off itself, so leaving Root is enough to activate it. The creation
  // happens inside SetParent, without a frame.
  EXPECT_EQ(Take(), (Trace{"loose.create", "loose.enable"}));

  root->SetActive(true);
  EXPECT_EQ(Take(), (Trace{"a.create", "a.enable", "b.create", "b.enable", "c.create", "c.enable"}));

  // Creation happens once; later activations only enable.
  root->SetActive(false);
  root->SetActive(true);
  // Disabling goes through the whole tree before enabling begins, and both follow the order
  // parent, child, next sibling.
  EXPECT_EQ(Take(), (Trace{"a.disable", "b.disable", "c.disable", "a.enable", "b.enable", "c.enable"}));
  engine.Frame(0.02f);
  // Each phase runs over all components before the next phase begins. Loose leads although its
  // object was made last, because it was created before the others. The starts come only now, as
  // no frame has run since the activations.
  EXPECT_EQ(Take(), (Trace{"loose.start", "a.start", "b.start", "c.start", "loose.fixed", "a.fixed", "b.fixed",
                           "c.fixed", "loose.frame", "a.frame", "b.frame", "c.frame", "loose.late", "a.late",
                           "b.late", "c.late"}));
}

TEST_F(CreationTest, TemplateCopyIsCreatedAtOnceExceptItsInactiveParts) {
  // The function builds a fresh tree for each copy and returns its root, which Instantiate then
  // places. The Recorders write to this test's trace, so the template must not be used after the
  // test ends.
  CodeTemplate crate("Crate", [this](Scene& s, Object* parent) -> Object& {
    Object& root = s.CreateObject("Crate", parent);
    root.AddComponent<Recorder>(trace, "crate");
    Object& lid = s.CreateObject("Lid", &root);
    lid.AddComponent<Recorder>(trace, "lid");
    Object& broken = s.CreateObject("Broken", &root);
    // Switched off before its Recorder is added, so the Recorder never sits on an active object
    // and is not created with the rest.
    broken.SetActive(false);
    broken.AddComponent<Recorder>(trace, "broken");
    return root;
  });
  Object& holder = Make("Holder");
  // Moved off the origin so that the parent's position matters: the copy is expected at the x = 1
  // passed in, not at 1 + 10 = 11.
  holder.SetPosition({10, 0, 0});
  Object& copy = Instantiate(crate, {1, 2, 3}, AngleAxis(90, {0, 1, 0}), &holder);
  EXPECT_EQ(Take(), (Trace{"crate.create", "crate.enable", "lid.create", "lid.enable"}));
  EXPECT_EQ(copy.Parent(), &holder);
  EXPECT_NEAR(glm::distance(copy.Position(), Vec3(1, 2, 3)), 0.0f, 1e-5f);
  // For 90 degrees about the y axis, the quaternion's y part is sin(45°), about 0.707.
  EXPECT_NEAR(copy.Rotation().y, AngleAxis(90, {0, 1, 0}).y, 1e-5f);

  copy.Find("Broken")->SetActive(true);
  EXPECT_EQ(Take(), (Trace{"broken.create", "broken.enable"}));
}

TEST_F(CreationTest, DisabledComponentIsCreatedButStartsWhenFirstEnabled) {
  Recorder* r = nullptr;
  scene().Build([&] {
    r = &Make("X").AddComponent<Recorder>(trace, "x");
    // Disabled before the build ends. Outside a build the Recorder would be created and enabled at
    // once, and the trace would begin with an enable line.
    r->SetEnabled(false);
  });
  engine.Frame(0.02f);
  EXPECT_EQ(Take(), (Trace{"x.create"}));
  r->SetEnabled(true);
  engine.Frame(0.02f);
  EXPECT_EQ(Take(), (Trace{"x.enable", "x.start", "x.fixed", "x.frame", "x.late"}));
}

TEST_F(CreationTest, ComponentsAddedToExistingObjectsDuringABuildWaitForItsEnd) {
  Object& old = Make("Old");
  Object& sleeping = Make("Sleeping");
  sleeping.SetActive(false);
  sleeping.AddComponent<Recorder>(trace, "sleeping");
  scene().Build([&] {
    old.AddComponent<Recorder>(trace, "old");
    // Activation inside a build is also held back, so the component added before the build waits
    // with the new ones.
    sleeping.SetActive(true);
    Make("New").AddComponent<Recorder>(trace, "new");
    EXPECT_TRUE(trace.empty());
  });
  // Objects made in the build are created before components waiting on older objects, even though
  // "old" was added before "new".
  EXPECT_EQ(Take(), (Trace{"new.create", "new.enable", "old.create", "old.enable", "sleeping.create",
                           "sleeping.enable"}));
}
