#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

struct Recorder : Component {
  std::string id;
  explicit Recorder(std::string name = "r") : id(std::move(name)) {}
  void OnCreate() override { g_calls.push_back(id + ".create"); }
  void OnStart() override { g_calls.push_back(id + ".start"); }
  void OnFixedStep() override { g_calls.push_back(id + ".fixed"); }
  void OnFrame() override { g_calls.push_back(id + ".frame"); }
  void OnLateFrame() override { g_calls.push_back(id + ".late"); }
  void OnDestroy() override { g_calls.push_back(id + ".destroy"); }
};

struct EngineFixture : ::testing::Test {
  Engine engine;
  void SetUp() override {
    // The list is global and outlives the fixture, so lines left by an earlier test would break
    // the exact comparisons.
    g_calls.clear();
    Log::ClearCapture();
    engine.RegisterScene("Test", [](Scene&) {});
    engine.LoadSceneNow("Test");
  }
  Scene& scene() { return engine.ActiveScene(); }
};

}  // namespace

TEST_F(EngineFixture, FrameOrderAndCreation) {
  Object& o = scene().CreateObject("A");
  o.AddComponent<Recorder>("a");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create"}));
  g_calls.clear();
  // 0.02 s is exactly one fixed step, so "a.fixed" appears once; a shorter first frame would give
  // none.
  engine.Frame(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start", "a.fixed", "a.frame", "a.late"}));
}

TEST_F(EngineFixture, InactiveObjectCreatedOnFirstActivation) {
  Object& parent = scene().CreateObject("P");
  parent.SetActive(false);
  Object& child = scene().CreateObject("C", &parent);
  // The child itself is never deactivated; its inactive parent alone holds back the creation.
  child.AddComponent<Recorder>("c");
  engine.Frame();
  EXPECT_TRUE(g_calls.empty());
  parent.SetActive(true);
  // No frame runs after the activation, so creation happens inside SetActive and "c.start" is not
  // there yet.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.create"}));
}

namespace {
struct Waiter : Component {
  // Not owned. It must be set before the routine starts and stay valid for as long as the routine
  // can resume.
  std::vector<std::string>* log;
  Routine Run() {
    log->push_back("first");
    co_await WaitSeconds{0.1f};
    log->push_back("after 0.1");
    co_await NextFrame{};
    log->push_back("next");
  }
};
}  // namespace

TEST_F(EngineFixture, RoutineRunsFirstPassAtOnceAndSurvivesDisable) {
  std::vector<std::string> log;
  auto& w = scene().CreateObject("W").AddComponent<Waiter>();
  w.log = &log;
  w.StartRoutine(w.Run());
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  w.SetEnabled(false);
  // Five frames make 5/60 = 0.083 s; the sixth brings the wait to 0.1 s.
  engine.RunFrames(5);  // just short of 0.1 s at 60 fps
  EXPECT_EQ(log.size(), 1u);
  engine.Frame();
  EXPECT_EQ(log.back(), "after 0.1");
  engine.Frame();
  EXPECT_EQ(log.back(), "next");
}

TEST_F(EngineFixture, DestroyEndsRoutines) {
  std::vector<std::string> log;
  Object& o = scene().CreateObject("W");
  auto& w = o.AddComponent<Waiter>();
  w.log = &log;
  w.StartRoutine(w.Run());
  Destroy(o);
  // Twenty frames last about 0.33 s, well past the 0.1 s wait, so a routine that was still alive
  // would have logged a second line.
  engine.RunFrames(20);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(scene().RoutineCount(), 0u);
}

namespace {
struct Reader : Component {
  Ref<Object> target;
  int frames = 0;
  void OnFrame() override {
    // Counted before the empty target is used, so the count includes the steps that fault.
    ++frames;
    target->SetName("x");
  }
};
}  // namespace

TEST_F(EngineFixture, EmptyReferenceFaultIsLoggedAndGameGoesOn) {
  auto& r = scene().CreateObject("Reader").AddComponent<Reader>();
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(r.frames, 2);
  EXPECT_EQ(Log::CountContaining("Fault in Reader/"), 2u);
}

// A held game (no focus, or a hold asked for by a pause panel) takes no step and its clocks stand
// still, while its frames still count; letting go goes on where it stopped.
TEST_F(EngineFixture, AHeldGameTakesNoStepsAndItsClockStandsStill) {
  Object& o = scene().CreateObject("A");
  o.AddComponent<Recorder>("a");
  engine.Frame(0.02f);
  const double time = Time::time, real = Time::unscaledTime;
  struct Hold {
    const char* why;
    std::function<void(bool)> set;
  };
  const Hold holds[] = {{"focus", [&](bool on) { engine.SetFocus(!on); }},
                        {"pause", [&](bool on) { engine.SetHoldRequested(on); }}};
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.why);
    hold.set(true);
    EXPECT_TRUE(engine.Held());
    g_calls.clear();
    const std::uint64_t frames = Time::frameCount;
    for (int i = 0; i < 5; ++i) engine.Frame(0.1f);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Time::time, time);
    EXPECT_EQ(Time::unscaledTime, real);
    EXPECT_EQ(Time::deltaTime, 0.0f);
    EXPECT_EQ(Time::frameCount, frames + 5);
    hold.set(false);
    EXPECT_FALSE(engine.Held());
  }
  engine.Frame(0.02f);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "a.frame"), g_calls.end());
  EXPECT_NEAR(Time::time, time + 0.02, 1e-6);
}
