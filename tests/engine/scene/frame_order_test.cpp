// One frame, step by step: the order every gameplay component relies on.
#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;
using test_support::Recorder;
using test_support::Trace;

namespace {

// Stands in for the physics world and the renderer: it marks where the engine calls them, and
// delivers a contact-like callback to "A" from inside the physics step, as the physics world does.
struct StepMarker : System {
  Trace* trace;
  explicit StepMarker(Trace& t) : trace(&t) {}
  void FrameBegin() override { trace->push_back("begin"); }
  void PhysicsStep(Scene& scene, float dt) override {
    EXPECT_FLOAT_EQ(dt, Time::kFixedStep);
    trace->push_back("physics");
    if (Object* a = scene.Find("A"))
      a->SendToComponents("contact", [](Component& c) {
        if (auto* r = dynamic_cast<Recorder*>(&c)) r->Note("contact");
      });
  }
  void Draw(Scene&) override { trace->push_back("draw"); }
  void FrameEnd(Scene&) override { trace->push_back("end"); }
};

// Starts a routine and a delayed call before its first frame, and destroys its victim in its
// second frame.
struct Sequencer : Recorder {
  using Recorder::Recorder;
  Ref<Object> victim;
  int frames = 0;
  void OnStart() override {
    Note("start");
    StartRoutine(Steps());
    Invoke("Call", 0.03f, [this] { Note("delayed"); });
  }
  void OnFrame() override {
    Note("frame");
    if (++frames == 2) Destroy(*victim);
  }
  Routine Steps() {
    Note("routine.first");
    co_await NextFrame{};
    Note("routine.next");
    co_await EndOfFrame{};
    Note("routine.end");
  }
};

class FrameOrderTest : public test_support::SceneTest {};

}  // namespace

TEST_F(FrameOrderTest, EveryStepInItsPlace) {
  engine.AddSystem<StepMarker>(trace);
  Object& v = Make("V");
  v.AddComponent<Recorder>(trace, "v");
  auto& a = Make("A").AddComponent<Sequencer>(trace, "a");
  a.victim = v;
  Take();

  engine.Frame(0.02f);  // one fixed step
  EXPECT_EQ(Take(), (Trace{"begin", "v.start", "a.start", "a.routine.first",   // 2. before first frame
                           "v.fixed", "a.fixed", "physics", "a.contact",         // 3. fixed step
                           "v.frame", "a.frame",                                 // 4. per frame
                           "v.late", "a.late",                                   // 6. after frame
                           "draw", "end"}));

  engine.Frame(0.04f);  // two fixed steps; a destroys v in its frame step
  EXPECT_EQ(Take(), (Trace{"begin",
                           "v.fixed", "a.fixed", "physics", "a.contact",         // 3. both fixed steps
                           "v.fixed", "a.fixed", "physics", "a.contact",         //    before any frame step
                           "v.frame", "a.frame",                                 // 4.
                           "a.routine.next", "a.delayed",                        // 5. routines, then delayed calls
                           "a.late",                                             // 6. v is dying: no more steps
                           "draw",                                               // 7.
                           "a.routine.end",                                      // 8. end-of-frame routines
                           "v.disable", "v.destroy",                             // 9. destruction last
                           "end"}));
}

TEST_F(FrameOrderTest, RequestedSceneLoadHappensFirstInTheNextFrame) {
  struct Loader : Recorder {
    using Recorder::Recorder;
    void OnFrame() override {
      Note("frame");
      Engine::Get().LoadScene("Second");
    }
  };
  engine.RegisterScene("Second", [this](Scene& s) { s.CreateObject("B").AddComponent<Recorder>(trace, "b"); });
  Make("A").AddComponent<Loader>(trace, "a");
  engine.Frame(0.02f);
  Take();

  engine.Frame(0.02f);
  EXPECT_EQ(engine.ActiveSceneName(), "Second");
  EXPECT_EQ(Take(), (Trace{"a.disable", "a.destroy",              // 1. the old scene goes
                           "b.create", "b.enable", "b.start",     //    the new one is created, 2. started
                           "b.fixed", "b.frame", "b.late"}));      //    and runs the same frame
}

TEST_F(FrameOrderTest, FixedStepsFollowTheAccumulatedFrameTime) {
  struct Clock : Component {
    int fixedSteps = 0;
    float fixedDelta = 0, frameDelta = 0;
    double lastTime = 0;
    bool timeRanBackwards = false;
    void See(double now) {
      timeRanBackwards |= now < lastTime;
      lastTime = now;
    }
    void OnFixedStep() override {
      ++fixedSteps;
      fixedDelta = Time::deltaTime;
      See(Time::time);
    }
    void OnFrame() override {
      frameDelta = Time::deltaTime;
      See(Time::time);
    }
  };
  auto& clock = Make("Clock").AddComponent<Clock>();
  struct Step {
    float frameSeconds;
    int fixedStepsSoFar;
  };
  const Step steps[] = {{0.01f, 0}, {0.01f, 1}, {0.05f, 3}, {0.01f, 4}, {0.0f, 4}, {0.2f, 14}};
  for (const Step& s : steps) {
    engine.Frame(s.frameSeconds);
    EXPECT_EQ(clock.fixedSteps, s.fixedStepsSoFar) << "after a frame of " << s.frameSeconds << " s";
    EXPECT_FLOAT_EQ(clock.frameDelta, s.frameSeconds);
  }
  EXPECT_FLOAT_EQ(clock.fixedDelta, 0.02f);
  for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 60.0f);
  EXPECT_FALSE(clock.timeRanBackwards) << "a fixed step never runs ahead of the frame's clock";
}

TEST(FrameClock, StallAdvancesTheClockByAtMostTheLongestFrame) {
  engine::Engine engine;
  engine.RegisterScene("S", [](engine::Scene&) {});
  engine.LoadSceneNow("S");
  struct Counter : engine::Component {
    int steps = 0;
    void OnFixedStep() override { ++steps; }
  };
  auto& c = engine.ActiveScene().CreateObject("C").AddComponent<Counter>();
  engine.Frame(0.0f);
  engine.Frame(10.0f);  // a ten-second stall
  EXPECT_NEAR(engine::Time::time, engine::Time::kMaxFrameTime, 1e-6);
  EXPECT_EQ(c.steps, static_cast<int>(engine::Time::kMaxFrameTime / engine::Time::kFixedStep + 1e-4));
}
