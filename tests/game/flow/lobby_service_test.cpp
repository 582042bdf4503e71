// The lobby and HUD: the level label, the interstitial cadence over two loads, the tap-to-play
// test, OnPlay's seven steps in their order, the failed and complete panels with the end bar,
// and the three buttons.
#include "game/flow/lobby_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/runtime/random.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;
using run_test::kBanner;
using run_test::kOpenView;
using run_test::kSettingsButton;

namespace {

class LobbyTest : public run_test::RunFixture {};

TEST_F(LobbyTest, TheLevelLabelShowsTheStoredLevelPlusOne) {
  for (const auto& [stored, label] : std::vector<std::pair<int, std::string>>{{0, "Level 1"}, {14, "Level 15"}, {9, "Level 10"}}) {
    SCOPED_TRACE(stored);
    // The stored number counts from zero and the label from one. It is written before Load because
    // the label is filled in when the scene starts.
    Store::SetInt("mLevel", stored);
    Load();
    EXPECT_EQ(s.levelText->text, label);
  }
}

TEST_F(LobbyTest, EveryLoadCountsTowardsTheInterstitialAndOnlyTheSecondShowsOne) {
  Load();
  EXPECT_EQ(Store::GetInt("InterstitialAd"), 1) << "a fresh install stores 1";
  EXPECT_EQ(s.lobby->interstitialVideo, 1);
  // At a count of 1 the call neither shows an ad nor changes the stored count, so the next load
  // can raise it to 2.
  s.lobby->ShowInterstitialAd();
  EXPECT_EQ(ads->interstitialCount, 0);
  EXPECT_EQ(Store::GetInt("InterstitialAd"), 1);

  Load();
  EXPECT_EQ(s.lobby->interstitialVideo, 2);
  s.lobby->ShowInterstitialAd();
  EXPECT_EQ(ads->interstitialCount, 1);
  // Showing the ad sets both the field and the stored count back to 0, so the next two loads have
  // to be counted afresh.
  EXPECT_EQ(s.lobby->interstitialVideo, 0);
  EXPECT_EQ(Store::GetInt("InterstitialAd"), 0);
  s.lobby->ShowInterstitialAd();
  EXPECT_EQ(ads->interstitialCount, 1) << "at most one ad for every two loads";
}

// How the first touch of a run goes, and whether it starts the run.
TEST_F(LobbyTest, TapToPlay) {
  // act runs on a freshly loaded lobby; starts says whether OnPlay must have run by the time it
  // returns.
  struct Case {
    const char* name;
    std::function<void(LobbyTest&)> act;
    bool starts;
  };
  const Case cases[] = {
      {"a tap in the open view", [](LobbyTest& t) { t.Tap(kOpenView); }, true},
      {"a tap over a plain image, nothing selected", [](LobbyTest& t) { t.Tap(kBanner); }, true},
      {"a tap over a button, which it selects",
       [](LobbyTest& t) {
         // The button must accept the tap to become selected. With its listeners gone the settings
         // panel stays closed, so the selection alone is what holds the run back.
         t.s.settingsButton->interactable = true;
         t.s.settingsButton->RemoveAllListeners();  // the panel stays closed
         t.Tap(kSettingsButton);
       },
       false},
      {"a second finger while the first is held",
       [](LobbyTest& t) {
         t.s.move->isGameStart = true;  // the first finger must not start it either
         Input::PushTouchDown(0, kOpenView);
         t.Step();
         // The flag is lowered again before the second finger lands, so what stops the run now is
         // the first finger still being down.
         t.s.move->isGameStart = false;
         Input::PushTouchDown(1, kOpenView + glm::vec2(100, 0));
         t.Step(3);
       },
       false},
      {"the settings panel open",
       [](LobbyTest& t) {
         t.s.settings->SetActive(true);
         t.Tap(kOpenView);
       },
       false},
      {"a run already started",
       [](LobbyTest& t) {
         t.s.move->isGameStart = true;
         t.Tap(kOpenView);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second-finger case leaves both touches down, so the input is cleared before each case
    // and the screen size set again for the tap positions.
    Input::Reset();
    Input::SetScreenSize(run_test::kScreen);
    Load();
    c.act(*this);
    EXPECT_EQ(s.inGameHUD->ActiveSelf(), c.starts);
    EXPECT_EQ(s.bullAnimator->TriggerCount("Angry"), c.starts ? 1u : 0u);
  }
}

TEST_F(LobbyTest, AHeldTouchStartsNothingInLaterFramesAndTheNextTapAfterTheSettingsCloseStarts) {
  Load();
  s.settings->SetActive(true);
  // The finger goes down while the panel is open, so the one frame in which this touch is new is
  // spent there.
  Input::PushTouchDown(0, kOpenView);
  Step();
  s.settings->SetActive(false);
  Step(5);  // still held
  EXPECT_FALSE(s.inGameHUD->ActiveSelf());
  Input::PushTouchUp(0);
  Step();
  Tap(kOpenView);
  EXPECT_TRUE(s.inGameHUD->ActiveSelf());
  EXPECT_TRUE(s.move->isGameStart);
  Tap(kOpenView);
  EXPECT_EQ(s.bullAnimator->TriggerCount("Angry"), 1u) << "once started, no tap plays again";
}

// Components that note what had happened when their object was switched on or off.
struct Witness : Component {
  std::function<void()> onEnable, onDisable;
  void OnEnable() override {
    // The object may be switched before a test has set its callback, or set just one of the two,
    // and calling an empty std::function throws.
    if (onEnable) onEnable();
  }
  void OnDisable() override {
    if (onDisable) onDisable();
  }
};

TEST_F(LobbyTest, OnPlayTakesItsSevenStepsInOrder) {
  Load();
  s.effects->maxProgress = 350;
  // The smoke must be on beforehand, or switching it off would change nothing and no entry would
  // be noted.
  s.smoke->SetActive(true);
  std::vector<std::string> seen;
  auto& hud = s.inGameHUD->AddComponent<Witness>();
  hud.onEnable = [&] {  // step 2
    seen.push_back("hud shown; target '" + s.targetText->text + "'; TargetText " +
                   std::to_string(s.targetAnim->TriggerCount("TargetText")) + "; lobby shown " +
                   std::to_string(s.mainHUD->ActiveSelf()));
  };
  auto& lobbyPanel = s.mainHUD->AddComponent<Witness>();
  lobbyPanel.onDisable = [&] {  // step 4
    seen.push_back("lobby hidden; TargetText " + std::to_string(s.targetAnim->TriggerCount("TargetText")) + "; Angry " +
                   std::to_string(s.bullAnimator->TriggerCount("Angry")));
  };
  auto& smoke = s.smoke->AddComponent<Witness>();
  smoke.onDisable = [&] {  // step 5, the start routine's first pass
    seen.push_back("smoke hidden; isGameStart " + std::to_string(s.move->isGameStart) + "; camera Start " +
                   std::to_string(s.cameraAnimator->TriggerCount("Start")));
  };
  // No frame is stepped until the checks, so all three notes are made within this one call.
  s.lobby->OnPlay();
  // The counts fix the order between the notes: TargetText goes from 0 to 1 between showing the
  // HUD and hiding the lobby, Angry is sent after the lobby is hidden, and the flag and the camera
  // follow the smoke.
  EXPECT_EQ(seen, (std::vector<std::string>{"hud shown; target '350$'; TargetText 0; lobby shown 1",
                                            "lobby hidden; TargetText 1; Angry 0",
                                            "smoke hidden; isGameStart 0; camera Start 0"}));
  EXPECT_TRUE(s.move->isGameStart);
  EXPECT_EQ(s.cameraAnimator->TriggerCount("Start"), 1u);
  EXPECT_TRUE(s.audio->soundEffect->IsPlaying());
}

TEST_F(LobbyTest, OnPlaySetsTheRunStartedBeforeTheGameManagerStep) {
  Load();
  Destroy(*s.cameraAnimator);  // step 7 now fails on its first line
  // Lets the destruction take effect, so that OnPlay finds the animator gone.
  Step();
  // Guard catches the fault and logs it as one error, as it would be within a frame, so the test
  // can look at the state left behind.
  Scene::Guard(*s.lobby, "test", [&] { s.lobby->OnPlay(); });
  EXPECT_EQ(Log::ErrorCount(), 1u);
  EXPECT_TRUE(s.move->isGameStart) << "step 6 ran before the fault in step 7";
  EXPECT_FALSE(s.audio->soundEffect->IsPlaying());
}

TEST_F(LobbyTest, TheRigMovesOneAndAHalfSecondsAfterTheTap) {
  Load();
  Step(10);
  ASSERT_FALSE(s.follower->Enabled()) << "the rig stands still in the lobby";
  Tap(kOpenView);
  const double before = s.follower->distanceTravelled;
  // 70 frames are 1.4 s, still short of the 1.5 s wait; the ten that follow pass it.
  Step(70);
  EXPECT_EQ(s.follower->distanceTravelled, before);
  Step(10);
  EXPECT_GT(s.follower->distanceTravelled, before);
}

TEST_F(LobbyTest, GameOverShowsTheFailedPanelOverTheHud) {
  Load();
  s.lobby->OnPlay();
  s.lobby->GameOver();
  EXPECT_TRUE(s.failed->ActiveSelf());
  EXPECT_TRUE(s.inGameHUD->ActiveSelf()) << "no other panel changes";
  EXPECT_TRUE(s.levels->levelFailed);
}

TEST_F(LobbyTest, TheEndBarEndsFullWithTheScoreAgainstTheTarget) {
  for (float seconds : {0.005f, 0.5f}) {
    SCOPED_TRACE(seconds);
    Load();
    s.lobby->updateSpeedSeconds = seconds;
    s.effects->maxProgress = 100;
    s.effects->currentProgress = 130;
    s.endBar->SetFillAmount(0.25f);
    s.lobby->OnPlay();
    s.lobby->LevelCompleted();
    EXPECT_FALSE(s.levelText->GetObject().ActiveSelf());
    EXPECT_FALSE(s.mainHUD->ActiveSelf());
    EXPECT_FALSE(s.inGameHUD->ActiveSelf());
    EXPECT_TRUE(s.complete->ActiveSelf());
    Step(49);  // 0.98 s: the delayed call has not run
    EXPECT_EQ(s.endBar->FillAmount(), 0.25f);
    float last = 0.25f;
    int lastScore = 0;
    bool rose = false;
    for (int i = 0; i < 40; ++i) {
      Step();
      EXPECT_GE(s.endBar->FillAmount(), last);
      rose |= s.endBar->FillAmount() > 0.25f && s.endBar->FillAmount() < 1.0f;
      last = s.endBar->FillAmount();
      if (last > 0.25f) {
        // The label shows with the bar, counting the score up towards 130 as it fills.
        const std::string& text = s.endBarText->text;
        ASSERT_TRUE(text.ends_with("$/100$")) << "frame " << i << ": \"" << text << "\"";
        const int score = std::stoi(text);
        EXPECT_GE(score, lastScore);
        EXPECT_LE(score, 130);
        lastScore = score;
      }
    }
    EXPECT_EQ(s.endBar->FillAmount(), 1.0f) << "full whatever the damage";
    EXPECT_EQ(s.endBarText->text, "130$/100$");
    if (seconds > 0.1f) {
      EXPECT_TRUE(rose) << "a longer fill passes through the values between";
    }
  }
}

// A run fails and the player taps Retry on the failed panel: below level 10 the same template
// plays again; from 10 on the new load draws again, never the template that just failed.
TEST_F(LobbyTest, RetryReplaysAnOrderedLevelAndDrawsAnotherTemplatePastLevelNine) {
  struct Case {
    int level;
    bool drawsAgain;
  } const cases[] = {{3, false}, {9, false}, {10, true}, {12, true}, {40, true}};
  // A level catalogue of ten entries, so that any template 0 to 9 could be replayed.
  engine->RegisterScene("MainGame", [this](Scene& scene) {
    s = run_test::RunScene{};
    ++loads;
    run_test::BuildRunScene(scene, s);
    auto& spawner = *scene.Find("Managers")->GetComponent<game::ParticleSpawner>();
    for (int k = 0; k < 10; ++k) spawner._particleReferencesLevels.emplace_back("level_" + std::to_string(k));
  });
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(::testing::Message() << "level " << c.level << ", seed " << seed);
      Random::SetSeed(seed);
      Store::SetInt("mLevel", c.level);
      Store::SetInt("CurrLevel", 5);
      Load();
      const int failedTemplate = c.drawsAgain ? s.levels->LevelToLoad : c.level;
      s.lobby->OnPlay();
      s.lobby->GameOver();
      const int before = loads;
      Tap({540, 600});  // the failed panel's retry button
      Step(2);
      ASSERT_EQ(loads, before + 1) << "Retry reloads the game scene";
      EXPECT_EQ(Store::GetInt("mLevel"), c.level);
      EXPECT_FALSE(s.levels->levelFailed) << "the new load starts from the scene's value";
      if (!c.drawsAgain) {
        EXPECT_EQ(Store::GetInt("CurrLevel"), 5) << "no draw below level 10";
        continue;
      }
      const int retried = s.levels->LevelToLoad;
      EXPECT_GE(retried, 3);
      EXPECT_LE(retried, 9);
      EXPECT_NE(retried, failedTemplate);
      EXPECT_EQ(Store::GetInt("CurrLevel"), retried);
    }
  }
}

TEST_F(LobbyTest, TheButtons) {
  Store::SetInt("mLevel", 3);
  Load();
  s.settingsButton->Click();
  EXPECT_TRUE(s.settings->ActiveSelf());
  EXPECT_EQ(haptics->pulses.size(), 3u) << "two from the audio service, one from the settings button";

  s.retry->Click();
  Step();
  // The click only asks for the reload; the frame after it carries it out, and the level number
  // must stay as it was.
  EXPECT_EQ(loads, 2) << "Retry reloads the game scene";
  EXPECT_EQ(Store::GetInt("mLevel"), 3);

  s.next->Click();
  // Checked before the next frame, while the old scene is still there, because the new number has
  // to be on disk before the reload.
  EXPECT_FALSE(Store::HasUnsavedChanges()) << "Next saves before the reload";
  Step();
  EXPECT_EQ(loads, 3);
  EXPECT_EQ(Store::GetInt("mLevel"), 4);
  EXPECT_EQ(s.levelText->text, "Level 5");
}

TEST_F(LobbyTest, AClickAfterTheLobbyIsGoneReachesNothing) {
  Load();
  // The reference to the button is taken first and stays usable, since only the lobby component is
  // destroyed and its button remains.
  Button& next = *s.next;
  Destroy(*s.lobby);
  Step();
  next.Click();
  Step();
  // A reload asked for by the click would have happened in the frame just run, so a count of 1
  // means that none was.
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Store::GetInt("mLevel"), 0);
}

}  // namespace
