// The settings panel in the lobby: opening it, the two switches (their sprites, the stored
// choice, the audio service, two pulses per press whatever "HapticState" holds), closing it and
// the tap that then starts the run; the quality level picked from the device's memory; and the
// frame-rate label, refreshed once a second.
#include "game/flow/settings_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "game/flow/fps_counter.h"
#include "game/flow/graphic_settings.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;
using run_test::kOpenView;
using run_test::kSettingsButton;

namespace {

// Drives the settings panel with real taps and frames, then checks what comes out: the store, the
// audio pause, the recorded pulses, the log and the sprites. The panel tests write the store
// first, then load the scene and open the panel, because its state is read from the store. The
// tests of the quality level and the frame-rate label need neither the run scene nor the store;
// each builds an engine with one small scene. Settings such as the recording device and the
// label's visibility are global, so they are put back afterwards.
constexpr glm::vec2 kSoundSwitch{700, 1100}, kHapticsSwitch{700, 900}, kClose{540, 600};

class SettingsTest : public run_test::RunFixture {
 protected:
  game::SettingsController* panel = nullptr;
  Button *sound = nullptr, *hapticsSwitch = nullptr, *close = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    // Registers "MainGame" again under the same name. The tests need Load() to use this builder,
    // since the base fixture's one adds neither the switches nor the controller.
    engine->RegisterScene("MainGame", [this](Scene& scene) {
      s = run_test::RunScene{};
      ++loads;
      run_test::BuildRunScene(scene, s);
      sound = &run_test::MakeButton(scene, "SoundButton", *s.settings, kSoundSwitch);
      hapticsSwitch = &run_test::MakeButton(scene, "HapticsButton", *s.settings, kHapticsSwitch);
      close = &run_test::MakeButton(scene, "CloseButton", *s.settings, kClose);
      panel = &s.settings->AddComponent<game::SettingsController>();
      panel->_buttonClose = Ref<Button>(close);
      panel->_buttonHapticsOnOff = Ref<Button>(hapticsSwitch);
      panel->_buttonSoundOnOff = Ref<Button>(sound);
      // Off comes first and on second, in line with the states 0 and 1.
      panel->switchSprites = {SpriteKey::Named("SwitchOff"), SpriteKey::Named("SwitchOn")};
    });
  }
  // The lobby with both switches stored as given, the panel opened by its button.
  void OpenWith(int hapticState, int soundState) {
    // Both values must be in the store before the panel opens; writing them later would not show
    // in the panel's fields.
    Store::SetInt("HapticState", hapticState);
    Store::SetInt("SoundState", soundState);
    Store::SetInt("mLevel", 3);  // past level 0, where the level controller turns both on
    Load();
    // Drops what loading logged, so a later Contains() can only match lines written from the
    // opening tap onwards.
    Log::ClearCapture();
    Tap(kSettingsButton);
    ASSERT_TRUE(s.settings->ActiveInHierarchy());
    // Forgets the pulses made so far, so each test counts from its own first press.
    haptics->pulses.clear();
  }
  // Needs a sprite already on the image, so call it only once the open panel has drawn its
  // switches.
  const std::string& SpriteOf(const Button* b) const { return b->GetObject().GetComponent<Image>()->sprite.Get()->name; }
};

TEST_F(SettingsTest, OpeningThePanelReadsTheStoreLogsBothAndDrawsTheSwitches) {
  OpenWith(0, 1);
  EXPECT_EQ(panel->hapticState, 0);
  EXPECT_EQ(panel->SoundState, 1);
  EXPECT_TRUE(Log::Contains("0   1")) << "hapticState, three spaces, SoundState";
  // The fixture leaves this reference unset, so the panel must have found the image on the
  // button's own object.
  EXPECT_EQ(panel->_buttonHapticImage.Get(), hapticsSwitch->GetObject().GetComponent<Image>());
  EXPECT_EQ(SpriteOf(hapticsSwitch), "SwitchOff");
  EXPECT_EQ(SpriteOf(sound), "SwitchOn");
}

TEST_F(SettingsTest, SoundOffPausesAllAudioStoresZeroAndPulsesTwiceWithHapticsOff) {
  OpenWith(0, 1);
  Tap(kSoundSwitch);
  EXPECT_EQ(panel->SoundState, 0);
  EXPECT_TRUE(AudioListener::IsPaused());
  EXPECT_TRUE(Log::Contains("Sounds Active False"));
  EXPECT_EQ(Store::GetInt("SoundState"), 0);
  EXPECT_EQ(haptics->pulses, (std::vector<int>{1, 1})) << "the audio service's and the redraw's, although haptics are off";
  EXPECT_EQ(SpriteOf(sound), "SwitchOff");

  // The second press undoes the first in all three places, which shows that the switch toggles and
  // does not just turn the sound off.
  Tap(kSoundSwitch);
  EXPECT_FALSE(AudioListener::IsPaused());
  EXPECT_EQ(Store::GetInt("SoundState"), 1);
  EXPECT_EQ(SpriteOf(sound), "SwitchOn");
}

TEST_F(SettingsTest, HapticsOffIsStoredForTheCollisionRulesWhileThePanelStillPulses) {
  OpenWith(1, 1);
  Tap(kHapticsSwitch);
  EXPECT_EQ(Store::GetInt("HapticState"), 0) << "what the collision rules read before a pulse";
  EXPECT_TRUE(Log::Contains("Haptics Active False"));
  EXPECT_EQ(SpriteOf(hapticsSwitch), "SwitchOff");
  EXPECT_FALSE(AudioListener::IsPaused()) << "the haptics switch leaves the sound alone";
  // Discards the first press's pulses, so the count below covers one press of the switch and one
  // of the close button: 2 + 1 = 3.
  haptics->pulses.clear();
  Tap(kHapticsSwitch);
  Tap(kClose);
  EXPECT_EQ(haptics->pulses.size(), 3u) << "two for the switch, one for closing, whatever the setting";
}

// The 7 and the -2 both become 1 when read, and the flip starts from that 1. Flipping the raw
// value as 1 - 7 would store -6 instead of 0.
TEST_F(SettingsTest, ADamagedStoredValueReadsAsOnAndAFlipStoresZero) {
  OpenWith(7, -2);
  EXPECT_EQ(panel->hapticState, 1);
  EXPECT_EQ(panel->SoundState, 1);
  Tap(kHapticsSwitch);
  EXPECT_EQ(Store::GetInt("HapticState"), 0);
}

TEST_F(SettingsTest, OpenSwitchCloseThenATapInTheOpenViewStartsTheRun) {
  OpenWith(1, 1);
  Tap(kSoundSwitch);
  Tap(kOpenView);
  EXPECT_FALSE(s.move->isGameStart) << "the open panel keeps the run from starting";
  Tap(kClose);
  EXPECT_FALSE(s.settings->ActiveInHierarchy());
  EXPECT_FALSE(s.move->isGameStart) << "the close tap itself does not start the run";
  Tap(kOpenView);
  EXPECT_TRUE(s.move->isGameStart);
  EXPECT_TRUE(s.inGameHUD->ActiveInHierarchy());
  EXPECT_EQ(Store::GetInt("SoundState"), 0);

  // Shown again, the panel keeps its listeners once: one press still flips once.
  Load();
  // The store still holds 0 from the first visit, so one flip gives 1. A listener attached twice
  // would flip twice and leave 0.
  Tap(kSettingsButton);
  Tap(kSoundSwitch);
  EXPECT_EQ(Store::GetInt("SoundState"), 1);
}

// ---- the quality level from the device's memory ----

TEST(GraphicSettingsTest, TheDevicesMemoryPicksTheQualityLevel) {
  // The rows sit on both sides of each edge: up to 1024 MB gives level 0, up to 2048 gives 1, and
  // 6144 or more gives 4. In between the level stays at 2 with no change recorded, so setting it
  // to 2 again would fail too.
  const struct {
    int memoryMB;
    int quality;       // the level afterwards; the project's own is 2
    bool changed;
  } cases[] = {{512, 0, true}, {1024, 0, true}, {1025, 1, true}, {2048, 1, true}, {2049, 2, false},
               {3072, 2, false}, {6143, 2, false}, {6144, 4, true}, {16384, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memoryMB);
    // A fresh recorder for each row brings back the starting level and an empty list of changes.
    auto device = DeviceServices::UseRecording();
    device.info.systemMB = c.memoryMB;
    // Unlike any of the system sizes, so deviceRam can only match if it was read from the graphics
    // memory.
    device.info.graphicsMB = 777;
    Engine engine;
    engine.RegisterScene("S", [](Scene& scene) { scene.CreateObject("Graphics").AddComponent<game::GraphicSettings>(); });
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    engine.Frame(0.02f);
    EXPECT_EQ(device.info.quality, c.quality);
    EXPECT_EQ(device.info.qualityChanges.empty(), !c.changed);
    const auto* g = engine.ActiveScene().FindComponents<game::GraphicSettings>().front();
    EXPECT_EQ(g->deviceMem, c.memoryMB);
    EXPECT_EQ(g->deviceRam, 777);
  }
  DeviceServices::Reset();
}

// With 16384 MB the memory rule alone would pick level 4, so a result of 0 shows that the pin won.
TEST(GraphicSettingsTest, ALevelThePlayerPinnedOutlastsTheMemoryRule) {
  auto device = DeviceServices::UseRecording();
  device.info.systemMB = 16384;
  device.info.PinQualityLevel(0);
  Engine engine;
  engine.RegisterScene("S", [](Scene& scene) { scene.CreateObject("Graphics").AddComponent<game::GraphicSettings>(); });
  ASSERT_TRUE(engine.LoadSceneNow("S"));
  engine.Frame(0.02f);
  EXPECT_EQ(device.info.quality, 0);
  DeviceServices::Reset();
}

// ---- the frame-rate label ----

class FpsCounterTest : public ::testing::Test {
 protected:
  Engine engine;
  game::FpsCounter* counter = nullptr;
  Label* label = nullptr;
  void SetUp() override {
    Input::Reset();
    // Whether the label is shown is static and shared by all engines, which is why TearDown
    // switches it off again.
    game::FpsCounter::SetShown(true);
    engine.RegisterScene("S", [this](Scene& scene) {
      Object& o = scene.CreateObject("Fps");
      counter = &o.AddComponent<game::FpsCounter>();
      label = &scene.CreateObject("FpsText", &o).AddComponent<Label>();
      counter->_fpsText = Ref<Label>(label);
    });
    ASSERT_TRUE(engine.LoadSceneNow("S"));
  }
  void TearDown() override {
    game::FpsCounter::SetShown(false);
    Input::Reset();
  }
};

TEST_F(FpsCounterTest, AFrameOfTwentyMillisecondsShowsFiftyAndTheLabelChangesAtMostOnceASecond) {
  engine.Frame(0.02f);
  EXPECT_EQ(label->text, "FPS: 50");
  std::vector<double> changes;
  std::string last = label->text;
  for (int i = 0; i < 200; ++i) {
    // The frames grow from 0.01 s to 0.0498 s and add up to about 5.98 s, enough for the four or
    // more changes required below.
    engine.Frame(0.01f + 0.0002f * static_cast<float>(i));  // from 100 frames a second down to about 20
    if (label->text != last) {
      changes.push_back(Time::unscaledTime);
      last = label->text;
    }
  }
  ASSERT_GE(changes.size(), 4u);
  // The small tolerance absorbs rounding in the summed frame times.
  for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], 1.0 - 1e-6);
  EXPECT_NE(last, "FPS: 50");
}

TEST_F(FpsCounterTest, HiddenUnlessAskedAndTheF2KeySwitchesIt) {
  game::FpsCounter::SetShown(false);
  engine.Frame(0.02f);
  EXPECT_FALSE(label->Enabled());
  EXPECT_EQ(label->text, "") << "nothing is counted while hidden";
  // Queued for the next frame, which both shows the label and fills it: 1 / 0.02 = 50.
  Input::PushKeyPress(Key::F2);
  engine.Frame(0.02f);
  EXPECT_TRUE(game::FpsCounter::Shown());
  EXPECT_TRUE(label->Enabled());
  EXPECT_EQ(label->text, "FPS: 50");
}

// The label shows the whole frames a second, the fraction dropped: 58.8 reads 58.
TEST_F(FpsCounterTest, TheLabelDropsTheFractionOfTheFrameRate) {
  const struct {
    float frameSeconds;
    const char* label;
  } cases[] = {{0.017f, "FPS: 58"}, {0.0121f, "FPS: 82"}, {0.0334f, "FPS: 29"}, {0.25f, "FPS: 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    engine.Frame(c.frameSeconds);
    EXPECT_EQ(label->text, c.label);
  }
}

}  // namespace
