// Faults: an empty reference used in a callback, a routine or a delayed call logs one line that
// names the object, the component and the field; that step stops and the game goes on.
#include <gtest/gtest.h>

#include "engine/serialize/registry.h"
#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {

class FaultTest : public test_support::SceneTest {};

struct FaultyReader : Component {
  Ref<Object> target;
  Ref<Object> later;  // used only by the routine and the delayed call
  // The two counters stand on either side of the use of target, so their difference is the number
  // of steps cut short by a fault.
  int framesBegun = 0, framesFinished = 0;
  bool routineEnded = false;
  void OnFrame() override {
    ++framesBegun;
    target->SetName("renamed");
    ++framesFinished;
  }
  Routine UseLater() {
    // Puts the use of the empty reference off to a later frame, so the fault arises when the
    // engine resumes the routine and not inside StartRoutine.
    co_await NextFrame{};
    later->SetName("renamed");
    routineEnded = true;
  }
};
// Ties each member to a name, which is how a fault line can say which field was empty.
const auto regFaultyReader = Register<FaultyReader>("FaultyReader")
                                 .Field("target", &FaultyReader::target)
                                 .Field("later", &FaultyReader::later);

struct FrameCounter : Component {
  int frames = 0;
  void OnFrame() override { ++frames; }
};

// The whole captured line, including the "Error: " prefix the log adds. It is compared exactly, so
// a change in the wording must be made here too.
const char* const kTargetFault =
    "Error: Fault in Reader/FaultyReader (frame): field target is empty (reference to Object is empty)";

}  // namespace

TEST_F(FaultTest, EmptyReferenceInAFrameStepIsLoggedAndTheGameGoesOn) {
  // Never set, or set to an object that has since been destroyed: both read as empty.
  for (const bool setThenDestroyed : {false, true}) {
    SCOPED_TRACE(setThenDestroyed ? "target destroyed" : "target never set");
    // Discards the reader of the previous case, which would go on faulting and add lines to the
    // capture.
    engine.LoadSceneNow("Test");
    Log::ClearCapture();
    auto& reader = Make("Reader").AddComponent<FaultyReader>();
    // Added after the reader, so it shows whether a fault keeps later components from their step.
    auto& after = Make("After").AddComponent<FrameCounter>();
    if (setThenDestroyed) {
      Object& target = Make("Target");
      reader.target = target;
      engine.Frame(0.02f);
      EXPECT_EQ(reader.framesFinished, 1);
      Destroy(target);
      // The target stays readable during this frame, so the first step to find it empty is in the
      // next one.
      engine.Frame(0.02f);  // its destruction comes at this frame's end
      Log::ClearCapture();
      // Back to zero so that both cases can share the expectations below.
      reader.framesBegun = reader.framesFinished = after.frames = 0;
    }
    engine.Frame(0.02f);
    EXPECT_EQ(Log::Captured(), std::vector<std::string>{kTargetFault});
    engine.Frame(0.02f);
    EXPECT_EQ(Log::CountContaining(kTargetFault), 2u) << "one line per failed step";
    EXPECT_EQ(reader.framesBegun, 2) << "the next frame still runs";
    EXPECT_EQ(reader.framesFinished, 0) << "the failed step stops where the fault is met";
    EXPECT_EQ(after.frames, 2) << "the other components are not held up";
  }
}

TEST_F(FaultTest, FaultInARoutineEndsOnlyThatRoutine) {
  auto& reader = Make("Reader").AddComponent<FaultyReader>();
  // A valid target keeps the frame step from faulting, so the routine's fault is the only line
  // logged.
  reader.target = Make("Target");
  reader.StartRoutine(reader.UseLater());
  engine.RunFrames(3);
  EXPECT_EQ(Log::Captured(), std::vector<std::string>{"Error: Fault in Reader/FaultyReader (routine): field later is "
                                                      "empty (reference to Object is empty)"});
  EXPECT_FALSE(reader.routineEnded);
  EXPECT_EQ(scene().RoutineCount(), 0u);
  // All three frame steps finish: the fault ends the routine but leaves the component that started
  // it running.
  EXPECT_EQ(reader.framesFinished, 3);
}

TEST_F(FaultTest, FaultInADelayedCallIsLoggedAndLaterCallsStillRun) {
  auto& reader = Make("Reader").AddComponent<FaultyReader>();
  reader.target = Make("Target");
  int laterCalls = 0;
  // Due in the first frame, as 0.01 s is less than 1/60 s. The other call is due at 0.05 s, about
  // two frames after this one has faulted.
  reader.Invoke("Use", 0.01f, [&reader] { reader.later->SetName("renamed"); });
  reader.Invoke("Count", 0.05f, [&laterCalls] { ++laterCalls; });
  engine.RunFrames(10);
  EXPECT_EQ(Log::Captured(), std::vector<std::string>{"Error: Fault in Reader/FaultyReader (delayed call): field later "
                                                      "is empty (reference to Object is empty)"});
  // Ten frames last about 0.17 s, over three times the delay, so a count of 1 also shows that a
  // delayed call runs once.
  EXPECT_EQ(laterCalls, 1);
}

TEST_F(FaultTest, OtherErrorsAreCaughtTheSameWay) {
  // Not registered and without references: the fault line still names the type, and the thrown
  // text stands where the empty field would be named.
  struct Thrower : Component {
    int frames = 0;
    void OnFrame() override {
      ++frames;
      throw Fault("template part missing");
    }
  };
  auto& t = Make("Thrower").AddComponent<Thrower>();
  engine.RunFrames(2);
  // Throwing does not disable the component; its step is tried again in the next frame and logs
  // again.
  EXPECT_EQ(t.frames, 2);
  EXPECT_EQ(Log::CountContaining("Fault in Thrower/Thrower (frame): template part missing"), 2u);
}
