// The moments outside the frame steps: focus changes, and guides drawn only in the authoring view.
#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;
using test_support::Trace;

namespace {

// Each Watcher writes its focus and guide callbacks into the fixture's trace, and a test drives
// the engine and compares the drained trace with the full list of expected calls, so an extra call
// fails as surely as a missing one.
class MomentsTest : public test_support::SceneTest {};

struct Watcher : Component {
  Trace* trace;
  std::string id;
  Watcher(Trace& t, std::string name) : trace(&t), id(std::move(name)) {}
  void OnFocus(bool hasFocus) override { trace->push_back(id + (hasFocus ? ".focus" : ".blur")); }
  void OnDrawGuides() override { trace->push_back(id + ".guides"); }
};

}  // namespace

TEST_F(MomentsTest, FocusChangesReachEveryComponentTakingPart) {
  Make("A").AddComponent<Watcher>(trace, "a");
  // Disabled itself, while "c" below is enabled on an inactive object; either id in the trace
  // would break the comparison.
  Make("B").AddComponent<Watcher>(trace, "b").SetEnabled(false);
  Object& c = Make("C");
  c.AddComponent<Watcher>(trace, "c");
  c.SetActive(false);
  engine.Frame();
  engine.SetFocus(false);
  engine.SetFocus(false);  // no change, no call
  engine.SetFocus(true);
  EXPECT_EQ(Take(), (Trace{"a.blur", "a.focus"}));
  EXPECT_TRUE(engine.HasFocus());
}

TEST_F(MomentsTest, GuidesAreDrawnOnlyInTheAuthoringView) {
  Make("A").AddComponent<Watcher>(trace, "a");
  engine.RunFrames(2);
  EXPECT_TRUE(Take().empty());
  engine.SetAuthoringView(true);
  engine.RunFrames(2);
  // Two frames give two entries: one guide call per frame.
  EXPECT_EQ(Take(), (Trace{"a.guides", "a.guides"}));
}
