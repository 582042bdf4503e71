// Destruction: at the end of the frame or after a delay; weak handles read empty afterwards.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;
using test_support::Recorder;
using test_support::Trace;

namespace {
class DestructionTest : public test_support::SceneTest {};
}  // namespace

TEST_F(DestructionTest, DestroyedTreeStopsAtOnceAndGoesAtTheFrameEnd) {
  Object& parent = Make("P");
  parent.AddComponent<Recorder>(trace, "p");
  Make("C", &parent).AddComponent<Recorder>(trace, "c");
  engine.Frame(0.02f);
  // Drops the creation and first-frame lines, so the next Take holds only what follows Destroy.
  Take();
  const Ref<Object> ref(parent);
  const Ref<Recorder> child(parent.Child(0)->GetComponent<Recorder>());

  // Marks the whole tree as dying at once, children included, while the memory stays valid until
  // the end of the next frame.
  Destroy(parent);
  EXPECT_TRUE(ref) << "the object stays readable until the frame's end";
  EXPECT_TRUE(parent.IsDestroying());
  EXPECT_TRUE(parent.Child(0)->IsDestroying());
  engine.Frame(0.02f);
  const Trace t = Take();
  EXPECT_EQ(t.size(), 4u) << "no steps after Destroy, only the destruction callbacks";
  // Each line must be present, but the order between parent and child is left open.
  for (const char* line : {"p.disable", "p.destroy", "c.disable", "c.destroy"})
    EXPECT_NE(std::find(t.begin(), t.end(), line), t.end()) << line;
  EXPECT_FALSE(ref);
  EXPECT_FALSE(child);
  EXPECT_EQ(scene().ObjectCount(), 0u);
}

TEST_F(DestructionTest, DelayedDestructionWaitsScaledSeconds) {
  struct Case {
    float delay;
    float timeScale;
    int framesAlive;  // frames of 0.125 s that the object still sees out
  };
  // At scale 1, 0.5 s takes four frames of 0.125 s, so the object outlives three. At scale 0.5
  // each frame counts as 0.0625 s and it takes eight, so it outlives seven. A delay of 0.01 s is
  // over within the first frame. All the frame lengths are exact in binary, so no rounding shifts
  // the last frame.
  for (const Case c : {Case{0.5f, 1, 3}, Case{0.5f, 0.5f, 7}, Case{0.01f, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.delay << " s at time scale " << c.timeScale);
    // A fresh scene for each case, so no object carries over from the one before.
    engine.LoadSceneNow("Test");
    Time::timeScale = c.timeScale;
    Object& o = Make("O");
    const Ref<Object> ref(o);
    Destroy(o, c.delay);
    for (int i = 0; i < c.framesAlive; ++i) engine.Frame(0.125f);
    EXPECT_TRUE(ref);
    EXPECT_FALSE(ref->IsDestroying()) << "it keeps taking part until its time is up";
    engine.Frame(0.125f);
    EXPECT_FALSE(ref);
  }
  // The scale is static and would otherwise slow down the tests that run after this one.
  Time::timeScale = 1;
}

TEST_F(DestructionTest, DestroyingAComponentLeavesItsObjectAndTheOthers) {
  Object& o = Make("O");
  auto& doomed = o.AddComponent<Recorder>(trace, "doomed");
  o.AddComponent<Recorder>(trace, "kept");
  Take();
  Destroy(doomed);
  engine.Frame(0.02f);
  // The doomed component was created but never starts: Destroy takes it out of the steps at once,
  // and its two callbacks come after the late step of the one that stays.
  EXPECT_EQ(Take(), (Trace{"kept.start", "kept.fixed", "kept.frame", "kept.late", "doomed.disable",
                           "doomed.destroy"}));
  ASSERT_NE(scene().Find("O"), nullptr);
  ASSERT_EQ(o.Components().size(), 1u);
  EXPECT_EQ(o.GetComponent<Recorder>()->id, "kept");
}

TEST_F(DestructionTest, ComponentsNeverCreatedGetNoDestructionCallback) {
  Object& o = Make("O");
  o.SetActive(false);
  o.AddComponent<Recorder>(trace, "sleeping");
  Destroy(o);
  engine.Frame(0.02f);
  // The pairing works both ways: without a create there is no disable or destroy callback, yet the
  // object itself is still removed.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(scene().ObjectCount(), 0u);
}

TEST_F(DestructionTest, ObjectsMovedOrMadeAroundADyingTreeAreNotLeftDangling) {
  // A child moved out of a dying tree still goes; one moved or made under it goes with it.
  Object& dying = Make("Dying");
  Object& movedOut = Make("MovedOut", &dying);
  Object& survivor = Make("Survivor");
  Object& movedIn = Make("MovedIn");
  movedOut.AddComponent<Recorder>(trace, "out");
  movedIn.AddComponent<Recorder>(trace, "in");
  const Ref<Object> out(movedOut), in(movedIn), d(dying);
  Destroy(dying);
  // Too late to save it: Destroy has already marked it as part of the dying tree, and the new
  // parent does not undo that.
  movedOut.SetParent(&survivor);
  movedIn.SetParent(&dying);
  const Ref<Object> madeIn(Make("MadeIn", &dying));
  // Drops the creation lines, so the trace below comes from the frame that destroys the tree.
  Take();
  engine.Frame(0.02f);
  EXPECT_FALSE(d);
  EXPECT_FALSE(out);
  EXPECT_FALSE(in);
  EXPECT_FALSE(madeIn);
  // Survivor must let go of the child it took in, or its child list would point to a freed object.
  EXPECT_EQ(survivor.ChildCount(), 0u);
  // Only Survivor is left, since MovedIn stopped being a root when it was moved under Dying.
  EXPECT_EQ(scene().Roots().size(), 1u);
  const Trace t = Take();
  EXPECT_NE(std::find(t.begin(), t.end(), "out.destroy"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "in.destroy"), t.end());
}

TEST_F(DestructionTest, WeakHandlesReadEmptyOnceTheTargetIsGone) {
  Object& o = Make("O");
  auto& r = o.AddComponent<Recorder>(trace, "r");
  const Ref<Object> obj(o);
  const Ref<Recorder> comp(r);
  // A handle to a derived component converts to a handle to its base and follows the same target.
  const Ref<Component> base(comp);
  EXPECT_EQ(obj.Get(), &o);
  EXPECT_EQ(base.Get(), &r);
  Destroy(o);
  engine.Frame(0.02f);
  EXPECT_EQ(obj.Get(), nullptr);
  EXPECT_EQ(comp.Get(), nullptr);
  // Get reports a missing target as null, while the arrow operator throws, so code that can go on
  // without the target should use Get.
  EXPECT_THROW(obj->Name(), MissingReference);
  EXPECT_THROW((void)comp->id, MissingReference);

  // A new object may reuse the freed slot; the old handle must not see it.
  for (int i = 0; i < 4; ++i) Make("New" + std::to_string(i)).AddComponent<Recorder>(trace, "n");
  EXPECT_EQ(obj.Get(), nullptr);
  EXPECT_EQ(comp.Get(), nullptr);
  EXPECT_FALSE(Ref<Object>());
}

namespace {
// Counts its frees.
struct Freed : Component {
  static inline int count = 0;
  ~Freed() override { ++count; }
};
// Notes at its destruction whether the object it names is still there.
struct LooksBack : Component {
  Trace* trace = nullptr;
  Ref<Object> maker;
  void OnDestroy() override { trace->push_back(maker ? "late sees its maker" : "late sees its maker gone"); }
};
// At its destruction, makes one more object, at the top level, that looks back at this one's.
struct MakesAnotherWhenDestroyed : Component {
  Trace* trace = nullptr;
  void OnDestroy() override {
    auto& late = GetScene().CreateObject("Late").AddComponent<LooksBack>();
    late.trace = trace;
    late.maker = Ref<Object>(&GetObject());
  }
};
}  // namespace

TEST_F(DestructionTest, ADiscardedSceneGoesWholeWithItsCallbacksAndReadsAsGoneAtOnce) {
  engine.RegisterScene("Next", [](Scene& s) { s.CreateObject("Fresh"); });
  Freed::count = 0;
  constexpr int kObjects = 50;
  Object& root = Make("Root");
  const Ref<Object> child(Make("Child", &root));
  const Ref<Recorder> recorder(root.AddComponent<Recorder>(trace, "root"));
  root.AddComponent<MakesAnotherWhenDestroyed>().trace = &trace;
  for (int i = 0; i < kObjects; ++i) Make("O" + std::to_string(i), &root).AddComponent<Freed>();
  engine.Frame();
  Take();

  ASSERT_TRUE(engine.LoadSceneNow("Next"));
  EXPECT_FALSE(child);
  EXPECT_FALSE(recorder);
  const Trace t = Take();
  // The destruction callbacks run in the discard, also those of what a callback made then, which
  // find what went before them gone.
  EXPECT_NE(std::find(t.begin(), t.end(), "root.destroy"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "late sees its maker gone"), t.end()) << testing::PrintToString(t);
  EXPECT_EQ(Freed::count, kObjects);
  EXPECT_NE(scene().Find("Fresh"), nullptr);
}

namespace {
// Counts what is made and freed of it, steps it takes, and what it finds at its destruction.
struct Tally {
  int made = 0, freed = 0, frames = 0, destroyed = 0;
  int takingPartAtDestroy = 0;  // of its kind still taking part, as the first one destroyed sees them
  int childSeenAtDestroy = 0;   // a child still readable through its handle
  Ref<Component> added;         // given by a parent's destruction to its child, gone before it
};
struct Counted : Component {
  Tally* tally = nullptr;
  Ref<Object> child;
  explicit Counted(Tally& t) : tally(&t) { ++tally->made; }
  ~Counted() override { ++tally->freed; }
  void OnFrame() override { ++tally->frames; }
  void OnDestroy() override {
    if (++tally->destroyed == 1) GetScene().ForEachTakingPart<Counted>([&](Counted&) { ++tally->takingPartAtDestroy; });
    if (child) ++tally->childSeenAtDestroy;
    if (child && !tally->added) tally->added = Ref<Component>(child->AddComponent<Freed>());
  }
};
// `parents` objects, each with a child; a Counted on both, a body and a box on each parent.
void MakeCounted(Scene& scene, Tally& tally, int parents) {
  for (int i = 0; i < parents; ++i) {
    Object& parent = scene.CreateObject("P" + std::to_string(i));
    parent.SetPosition({static_cast<float>(i) * 3.0f, 0.0f, 0.0f});  // apart: no pairs
    parent.AddComponent<BoxCollider>();
    parent.AddComponent<Rigidbody>();
    Object& child = scene.CreateObject("C" + std::to_string(i), &parent);
    parent.AddComponent<Counted>(tally).child = Ref<Object>(child);
    child.AddComponent<Counted>(tally);
  }
}
}  // namespace

// A scene larger than what the load frees: everything it shows goes at the load, the rest of its
// memory in the next frame.
TEST_F(DestructionTest, ADiscardedSceneIsGoneAtTheLoadAndFreedInTheNextFrame) {
  engine.RegisterScene("Next", [](Scene& s) { s.CreateObject("Fresh"); });
  static Tally tally;  // outlives the engine, which frees the components at the test's end
  tally = {};
  constexpr int kParents = static_cast<int>(Engine::kFreedAtTheLoad);  // five pieces each
  MakeCounted(scene(), tally, kParents);
  const Ref<Object> first(scene().Roots().front());
  const Ref<Counted> counted(first->GetComponent<Counted>());
  engine.RunFrames(2);
  ASSERT_EQ(engine.GetSystem<PhysicsWorld>()->BodyCount(), static_cast<std::size_t>(kParents));
  const int framesBefore = tally.frames;

  ASSERT_TRUE(engine.LoadSceneNow("Next"));
  EXPECT_EQ(tally.destroyed, tally.made);
  EXPECT_EQ(tally.takingPartAtDestroy, 0) << "every component stops taking part before the first callback";
  EXPECT_EQ(tally.childSeenAtDestroy, kParents) << "a child gone before its parent reads as there until the discard ends";
  EXPECT_FALSE(first);
  EXPECT_FALSE(counted);
  EXPECT_FALSE(tally.added) << "a component added to a gone object in a callback goes with it";
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->BodyCount(), 0u);
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->ColliderCount(), 0u);
  EXPECT_LT(tally.freed, tally.made) << "the memory is not all freed in the load";

  engine.Frame();
  EXPECT_EQ(tally.freed, tally.made);
  EXPECT_EQ(tally.frames, framesBefore) << "the old scene takes no step after the load";
  EXPECT_NE(scene().Find("Fresh"), nullptr);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Scenes discarded faster than they are freed: no more than one waits to be freed.
TEST_F(DestructionTest, SceneChangesInARowKeepNoMoreThanOneSceneWaiting) {
  static Tally tally;
  tally = {};
  constexpr int kParents = static_cast<int>(Engine::kFreedAtTheLoad);
  engine.RegisterScene("Crowd", [&](Scene& s) { MakeCounted(s, tally, kParents); });
  for (int load = 0; load < 6; ++load) {
    ASSERT_TRUE(engine.LoadScene("Crowd"));
    engine.Frame();
    EXPECT_LE(tally.made - tally.freed, 2 * 2 * kParents) << "after load " << load;
  }
}
