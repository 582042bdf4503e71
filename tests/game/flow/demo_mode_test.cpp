// The tutorial on a small run scene: "Demo" volumes across the track halt the rig, the n-th stop
// shows panel n and the Next button, Next restores the speed read before the first frame; a stop
// in rage mode halts the rig for 0.7 s without the button and leaves every later stop skipped; a
// scene with too few panels still lets the rig go on.
#include "game/flow/demo_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/log.h"
#include "game/rage/rage_mode.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;
using run_test::kOpenView;

namespace {

class DemoModeTest : public run_test::RunFixture {
 protected:
  game::DemoMode* demo = nullptr;
  game::RageMode* rage = nullptr;
  std::vector<Object*> panels;
  std::vector<BoxCollider*> stops;
  Button* next = nullptr;
  int panelCount = 3;

  void SetUp() override {
    RunFixture::SetUp();
    engine->RegisterScene("MainGame", [this](Scene& scene) {
      s = run_test::RunScene{};
      run_test::BuildRunScene(scene, s);
      rage = &s.rig->AddComponent<game::RageMode>();
      panels.clear();
      stops.clear();
      for (int i = 0; i < panelCount; ++i) {
        Object& p = scene.CreateObject("Panel" + std::to_string(i));
        p.AddComponent<Canvas>();
        p.SetActive(false);
        panels.push_back(&p);
      }
      Object& buttons = scene.CreateObject("TutorialCanvas");
      buttons.AddComponent<Canvas>();
      next = &run_test::MakeButton(scene, "TutorialNextButton", buttons, {540, 500});
      next->GetObject().SetActive(false);
      for (float z : {40.0f, 80.0f, 120.0f}) {
        Object& stop = scene.CreateObject("Stop");
        stop.SetTag("Demo");
        stop.SetPosition({0, 1, z});
        auto& box = stop.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {20, 10, 2};
        stops.push_back(&box);
      }
      demo = &s.bull->AddComponent<game::DemoMode>();
      demo->player = Ref<Object>(s.rig);
      demo->_buttonNext = Ref<Button>(next);
      for (Object* p : panels) demo->canvas.push_back(Ref<Canvas>(p->GetComponent<Canvas>()));
    });
  }
  // Loads the scene and starts the run with a tap.
  void Start() {
    Load();
    Tap(kOpenView);
    ASSERT_TRUE(s.move->isGameStart);
  }
  // Frames until the rig stands at a stop, at most 10 s.
  bool RunToStop() {
    for (int i = 0; i < 500; ++i) {
      Step();
      if (demo->isDemoStarted && s.follower->speed == 0.0f) return true;
    }
    return false;
  }
  std::vector<bool> Shown() const {
    std::vector<bool> v;
    for (Object* p : panels) v.push_back(p->ActiveSelf());
    return v;
  }
  bool NextShown() const { return next->GetObject().ActiveInHierarchy(); }
};

TEST_F(DemoModeTest, EachStopHaltsTheRigAndShowsItsOwnPanelUntilNext) {
  Start();
  EXPECT_EQ(demo->speed, 20.0f) << "read before the first frame";
  ASSERT_TRUE(RunToStop());
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(NextShown());
  EXPECT_EQ(demo->count, 1);
  EXPECT_FALSE(stops[0]->Enabled()) << "the volume never fires again";
  const double halted = s.follower->distanceTravelled;
  Step(30);
  EXPECT_DOUBLE_EQ(s.follower->distanceTravelled, halted) << "the rig waits for Next";

  next->Click();
  EXPECT_FALSE(NextShown());
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(s.follower->speed, 20.0f);
  ASSERT_TRUE(RunToStop());
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(demo->count, 2);
}

TEST_F(DemoModeTest, NextRestoresTheSpeedReadBeforeTheFirstFrameEvenAfterRageChangedIt) {
  Start();
  s.follower->speed = game::RageMode::kAfterRageSpeed;  // what the end of rage mode leaves
  ASSERT_TRUE(RunToStop());
  next->Click();
  EXPECT_EQ(s.follower->speed, 20.0f);
}

TEST_F(DemoModeTest, AStopInRageHaltsTheRigForAMomentWithoutTheButtonAndLaterStopsAreSkipped) {
  Start();
  rage->isRageMode = true;
  ASSERT_TRUE(RunToStop());
  EXPECT_FALSE(NextShown());
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
  const double halted = s.follower->distanceTravelled;
  Step(30);  // 0.6 s
  EXPECT_DOUBLE_EQ(s.follower->distanceTravelled, halted);
  EXPECT_EQ(s.follower->speed, 0.0f);
  Step(10);  // past 0.7 s
  EXPECT_EQ(s.follower->speed, 20.0f);
  rage->isRageMode = false;
  Step(250);  // past the other two stops
  EXPECT_GT(s.follower->distanceTravelled, 125.0);
  EXPECT_EQ(demo->count, 1) << "every later stop of the run is skipped";
  EXPECT_TRUE(stops[1]->Enabled());
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false})) << "the rage stop's panel stays";
}

TEST_F(DemoModeTest, TooFewPanelsStopTheRigButNextStillLetsItGoOn) {
  panelCount = 1;
  Start();
  ASSERT_TRUE(RunToStop());
  next->Click();
  Log::ClearCapture();
  ASSERT_TRUE(RunToStop());
  EXPECT_TRUE(NextShown());
  EXPECT_EQ(demo->count, 1) << "the stop without a panel is not counted";
  EXPECT_EQ(Log::CountContaining("has no panel"), 1u);
  next->Click();
  EXPECT_EQ(s.follower->speed, 20.0f);
  Step(20);
  EXPECT_GT(s.follower->distanceTravelled, 85.0);
}

TEST_F(DemoModeTest, ACompletedTutorialStaysOffAndOtherVolumesAreIgnored) {
  Store::SetInt("IsDemoCompleted", 1);
  Start();
  EXPECT_FALSE(demo->Enabled());
  Step(200);
  EXPECT_EQ(demo->count, 0);
  EXPECT_GT(s.follower->distanceTravelled, 45.0);

  Store::SetInt("IsDemoCompleted", 0);
  Load();
  for (BoxCollider* stop : stops) stop->GetObject().SetTag("Horn");
  Tap(kOpenView);
  Step(200);
  EXPECT_EQ(demo->count, 0);
  EXPECT_FALSE(demo->isDemoStarted);
}

}  // namespace
