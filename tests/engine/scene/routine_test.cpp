// Routines and delayed calls: their waits in scaled and real time, and how disabling, destroying
// and stopping affect them.
#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;
using test_support::Trace;

namespace {

class RoutineTest : public test_support::SceneTest {};

enum class Wait { NextFrame, EndOfFrame, Seconds, RealSeconds };

// Starts one routine in its first frame step and records the frame in which it resumed.
struct Waiter : Component {
  Wait kind = Wait::NextFrame;
  float seconds = 0;
  std::uint64_t startedIn = 0, resumedIn = 0;
  bool firstPassDone = false;
  Routine Run() {
    firstPassDone = true;
    switch (kind) {
      case Wait::NextFrame: co_await NextFrame{}; break;
      case Wait::EndOfFrame: co_await EndOfFrame{}; break;
      case Wait::Seconds: co_await WaitSeconds{seconds}; break;
      case Wait::RealSeconds: co_await WaitRealSeconds{seconds}; break;
    }
    resumedIn = Time::frameCount;
  }
  void OnFrame() override {
    if (startedIn) return;
    startedIn = Time::frameCount;
    StartRoutine(Run());
    EXPECT_TRUE(firstPassDone) << "the first pass runs inside StartRoutine";
  }
};

// What a Ticker did, kept outside it so it can be read after the Ticker is gone.
struct Counts {
  int frameSteps = 0, routineSteps = 0, delayedCalls = 0;
  bool routineFreed = false;
};

// Sets a flag when the routine's frame is freed, so tests can see a routine really ended.
struct FreedFlag {
  bool* freed;
  ~FreedFlag() { *freed = true; }
};

struct Ticker : Component {
  Counts* counts;
  explicit Ticker(Counts& c) : counts(&c) {}
  void OnFrame() override { ++counts->frameSteps; }
  Routine Tick() {
    FreedFlag flag{&counts->routineFreed};
    for (;;) {
      co_await NextFrame{};
      ++counts->routineSteps;
    }
  }
  void Begin(float callAfter) {
    StartRoutine(Tick());
    Invoke("Ping", callAfter, [this] { ++counts->delayedCalls; });
  }
};

}  // namespace

TEST_F(RoutineTest, WaitsResumeInScaledOrRealTime) {
  // Frames of 0.125 s of real time; the routine starts in frame 1's frame step.
  struct Case {
    const char* what;
    Wait kind;
    float seconds;
    float timeScale;
    std::uint64_t framesLater;
  };
  const Case cases[] = {
      {"next frame", Wait::NextFrame, 0, 1, 1},
      {"end of this frame", Wait::EndOfFrame, 0, 1, 0},
      {"zero seconds still waits a frame", Wait::Seconds, 0, 1, 1},
      {"1 s scaled", Wait::Seconds, 1, 1, 8},
      {"1 s scaled at half speed", Wait::Seconds, 1, 0.5f, 16},
      {"1 s real at half speed", Wait::RealSeconds, 1, 0.5f, 8},
      {"0.5 s scaled at double speed", Wait::Seconds, 0.5f, 2, 2},
      {"0.5 s real at double speed", Wait::RealSeconds, 0.5f, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.LoadSceneNow("Test");
    Time::timeScale = c.timeScale;
    auto& w = Make("W").AddComponent<Waiter>();
    w.kind = c.kind;
    w.seconds = c.seconds;
    for (int i = 0; i < 40 && !w.resumedIn; ++i) engine.Frame(0.125f);
    EXPECT_EQ(w.resumedIn - w.startedIn, c.framesLater);
  }
  Time::timeScale = 1;
}

TEST_F(RoutineTest, DisablingStopsStepsButNotRoutinesOrDelayedCalls) {
  Counts n;
  auto& t = Make("T").AddComponent<Ticker>(n);
  engine.Frame(0.125f);
  t.Begin(0.5f);
  t.SetEnabled(false);
  for (int i = 0; i < 6; ++i) engine.Frame(0.125f);
  EXPECT_EQ(n.frameSteps, 1);
  EXPECT_EQ(n.routineSteps, 6);
  EXPECT_EQ(n.delayedCalls, 1);

  // Deactivating the object does not stop them either.
  t.SetEnabled(true);
  t.GetObject().SetActive(false);
  t.Invoke("Ping", 0.1f, [&n] { ++n.delayedCalls; });
  engine.Frame(0.125f);
  EXPECT_EQ(n.frameSteps, 1);
  EXPECT_EQ(n.routineSteps, 7);
  EXPECT_EQ(n.delayedCalls, 2);
  engine.LoadSceneNow("Test");  // the routine's frame points into `n`: end it while `n` lives
}

TEST_F(RoutineTest, DestroyingEndsRoutinesAndDelayedCalls) {
  for (const bool wholeObject : {true, false}) {
    SCOPED_TRACE(wholeObject ? "object destroyed" : "component destroyed");
    engine.LoadSceneNow("Test");
    Counts n;
    Object& o = Make("T");
    auto& t = o.AddComponent<Ticker>(n);
    const Ref<Ticker> ref(t);
    t.Begin(0.3f);
    engine.Frame(0.125f);
    ASSERT_EQ(n.routineSteps, 1);
    if (wholeObject) Destroy(o);
    else Destroy(t);
    // In the frame of the destruction neither resumes, though both are due; at its end both go.
    engine.Frame(0.25f);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(n.routineFreed);
    EXPECT_EQ(scene().RoutineCount(), 0u);
    engine.RunFrames(10);
    EXPECT_EQ(n.routineSteps, 1);
    EXPECT_EQ(n.delayedCalls, 0);
    EXPECT_EQ(scene().Find("T") != nullptr, !wholeObject);
  }
}

TEST_F(RoutineTest, RoutinesCanBeStoppedFromInsideThemselves) {
  // Stopping takes effect at the routine's next wait; the body runs on until then.
  struct Stopper : Component {
    Trace* trace;
    RoutineId self = 0;
    RoutineId outer = 0;
    explicit Stopper(Trace& t) : trace(&t) {}
    Routine StopsAll() {
      trace->push_back("all.1");
      co_await NextFrame{};
      StopAllRoutines();
      trace->push_back("all.2");
      co_await NextFrame{};
      trace->push_back("all.never");
    }
    Routine StopsItselfById() {
      trace->push_back("id.1");
      co_await NextFrame{};
      StopRoutine(self);
      trace->push_back("id.2");
      co_await NextFrame{};
      trace->push_back("id.never");
    }
    Routine Inner() {
      StopRoutine(outer);  // the outer routine is running: it started this one
      trace->push_back("inner.1");
      co_await NextFrame{};
      trace->push_back("inner.2");
    }
    Routine Outer() {
      co_await NextFrame{};
      StartRoutine(Inner());
      trace->push_back("outer.after-inner");
      co_await NextFrame{};
      trace->push_back("outer.never");
    }
  };
  struct Case {
    const char* what;
    Trace expected;
  };
  const Case cases[] = {
      {"StopAllRoutines", {"all.1", "all.2"}},
      {"StopRoutine of its own id", {"id.1", "id.2"}},
      {"stopped by a routine it started", {"inner.1", "outer.after-inner", "inner.2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.LoadSceneNow("Test");
    Take();
    auto& s = Make("S").AddComponent<Stopper>(trace);
    if (c.expected.front() == "all.1") s.StartRoutine(s.StopsAll());
    else if (c.expected.front() == "id.1") s.self = s.StartRoutine(s.StopsItselfById());
    else s.outer = s.StartRoutine(s.Outer());
    engine.RunFrames(5);
    EXPECT_EQ(Take(), c.expected);
    EXPECT_EQ(scene().RoutineCount(), 0u);
  }
}

TEST_F(RoutineTest, DelayedCallRunsOnceAfterScaledSecondsAndCanBeCancelled) {
  Counts n;
  auto& t = Make("T").AddComponent<Ticker>(n);
  Time::timeScale = 0.5f;
  int once = 0, cancelled = 0;
  t.Invoke("Once", 1.0f, [&] { ++once; });  // 1 s of scaled time: 16 frames of 0.125 s at half speed
  t.Invoke("Cancelled", 0.5f, [&] { ++cancelled; });
  t.Invoke("Cancelled", 0.75f, [&] { ++cancelled; });
  EXPECT_TRUE(t.IsInvoking("Cancelled"));
  t.CancelInvoke("Cancelled");  // every pending call of that name
  EXPECT_FALSE(t.IsInvoking("Cancelled"));
  EXPECT_TRUE(t.IsInvoking("Once"));
  for (int i = 0; i < 15; ++i) engine.Frame(0.125f);
  EXPECT_EQ(once, 0);
  engine.Frame(0.125f);
  EXPECT_EQ(once, 1);
  engine.RunFrames(30);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(t.IsInvoking("Once"));
  Time::timeScale = 1;
  engine.LoadSceneNow("Test");  // the Ticker points into `n`
}
