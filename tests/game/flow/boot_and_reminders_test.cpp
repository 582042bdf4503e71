// The boot loader (services at creation, the slider at progress / 0.9, the game scene entered),
// the banner, and the return reminders driven by focus changes, including the input script's
// "focus" line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random.h"
#include "engine/ui/selectable.h"
#include "game/flow/ad_manager.h"
#include "game/flow/notification_example.h"
#include "game/flow/sceneloader.h"

using namespace engine;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  RecordingDevice device = DeviceServices::UseRecording();
  Engine engine;
  void SetUp() override { Input::Reset(); }
  void TearDown() override {
    Input::Reset();
    DeviceServices::Reset();
  }
};

// ---- the boot loader ----

class BootTest : public DeviceTest {
 protected:
  game::Sceneloader* loader = nullptr;
  Slider* slider = nullptr;
  // A boot scene whose loader watches a load that reports `progress` until `done`.
  void Boot(std::function<game::Sceneloader::Load(int)> fake = {}) {
    engine.RegisterScene("Boot", [this, fake](Scene& scene) {
      slider = &scene.CreateObject("Slider").AddComponent<Slider>();
      slider->SetValue(0.25f);  // a value no load gives, to see whether it is touched
      Object& o = scene.CreateObject("Loader");
      o.SetActive(false);  // fields first, as a scene file sets them
      loader = &o.AddComponent<game::Sceneloader>();
      loader->slider = Ref<Slider>(slider);
      loader->startLoad = fake;
      o.SetActive(true);
    });
    engine.RegisterScene("MainGame", [](Scene& scene) { scene.CreateObject("Game"); });
    ASSERT_TRUE(engine.LoadSceneNow("Boot"));
  }
};

TEST_F(BootTest, CreationInitialisesTheAdsAndTheAnalytics) {
  Boot([](int) { return game::Sceneloader::Load{[] { return false; }, [] { return 0.0f; }}; });
  EXPECT_EQ(device.ads.initializeCount, 1);
  EXPECT_EQ(device.analytics.initializeCount, 1);
}

TEST_F(BootTest, TheSliderShowsProgressOverNineTenths) {
  const struct {
    float progress, slider;
  } cases[] = {{0.0f, 0.0f}, {0.45f, 0.5f}, {0.9f, 1.0f}, {1.0f, 1.0f}, {-0.3f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    int askedFor = -1;
    Boot([&](int index) {
      askedFor = index;
      return game::Sceneloader::Load{[] { return false; }, [p = c.progress] { return p; }};
    });
    engine.Frame(0.02f);
    EXPECT_EQ(askedFor, 1) << "build index 1, the game scene";
    EXPECT_FLOAT_EQ(slider->Value(), c.slider);
  }
}

TEST_F(BootTest, ALoadDoneBeforeTheFirstCheckLeavesTheSliderAlone) {
  Boot([](int) { return game::Sceneloader::Load{[] { return true; }, [] { return 0.9f; }}; });
  engine.RunFrames(3);
  EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
}

TEST_F(BootTest, TheRealLoadRaisesTheSliderThenEntersTheGameScene) {
  Boot();
  std::vector<float> seen;
  for (int i = 0; i < 20 && engine.ActiveSceneName() == "Boot"; ++i) {
    engine.Frame(0.02f);
    if (engine.ActiveSceneName() == "Boot") seen.push_back(slider->Value());
  }
  EXPECT_EQ(engine.ActiveSceneName(), "MainGame");
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_FLOAT_EQ(seen.back(), 1.0f) << "read and checked: 0.9 of the load, a full slider";
}

// ---- the banner ----

TEST_F(DeviceTest, TheBannerIsAskedForOnlyWhenNoneIsOnScreen) {
  engine.RegisterScene("Game", [](Scene& scene) { scene.CreateObject("Ads").AddComponent<game::AdManager>(); });
  ASSERT_TRUE(engine.LoadSceneNow("Game"));
  engine.Frame(0.02f);
  ASSERT_EQ(device.ads.banners.size(), 1u);
  EXPECT_EQ(device.ads.banners[0].position, AdPosition::Bottom);
  EXPECT_EQ(device.ads.banners[0].size, BannerSize::SmartBanner);
  ASSERT_TRUE(engine.LoadSceneNow("Game"));  // a reload: the banner is still up
  engine.Frame(0.02f);
  EXPECT_EQ(device.ads.banners.size(), 1u);
}

// ---- the reminders ----

class ReminderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    engine.RegisterScene("Game", [](Scene& scene) { scene.CreateObject("Reminders").AddComponent<game::NotificationExample>(); });
    ASSERT_TRUE(engine.LoadSceneNow("Game"));
    engine.Frame(0.02f);
  }
};

TEST_F(ReminderTest, ALossOfFocusSchedulesTheFourRemindersFieldByField) {
  engine.SetFocus(false);
  const auto& r = device.notifications.pending;
  ASSERT_EQ(r.size(), 4u);
  using std::chrono::hours;
  const struct {
    hours delay;
    const char* message;
  } expected[] = {{hours(24), "Angry Bull Ready to Smash\xF0\x9F\xA4\xA9\xF0\x9F\xA4\xA9\xF0\x9F\xA4\xA9"},
                  {hours(4 * 24), "Angry Bull Ready to Smash\xF0\x9F\xA4\xA9\xF0\x9F\xA4\xA9\xF0\x9F\xA4\xA9"},
                  {hours(7 * 24), "Bull is Very Angry\xF0\x9F\xA5\xBA\xF0\x9F\xA5\xBA\xF0\x9F\xA5\xBA"},
                  {hours(30 * 24), "Bull Misses You\xF0\x9F\xA5\xBA\xF0\x9F\xA5\xBA\xF0\x9F\xA5\xBA"}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].delay, expected[i].delay);
    EXPECT_EQ(r[i].message, expected[i].message);
    EXPECT_EQ(r[i].title, "Stampedo");
    EXPECT_EQ(r[i].ticker, "Ticker");
    EXPECT_TRUE(r[i].sound && r[i].vibrate && r[i].lights);
    EXPECT_EQ(r[i].smallIcon, NotificationIcon::Heart);
    EXPECT_EQ(r[i].smallIconColor, (Color{0.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(r[i].largeIcon, "app_icon");
    EXPECT_GE(r[i].id, 0);
  }
  EXPECT_NE(r[0].id, r[1].id) << "a fresh id for each";
}

TEST_F(ReminderTest, FocusChangesLeaveOnlyTheLastLossesFour) {
  const struct {
    const char* name;
    std::vector<bool> focus;  // in order
    std::size_t pending;
  } cases[] = {{"away and back", {false, true}, 0},
               {"two losses with a gain between", {false, true, false}, 4},
               {"away, back, away, back", {false, true, false, true}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.notifications.CancelAll();
    for (bool f : c.focus) engine.SetFocus(f);
    EXPECT_EQ(device.notifications.pending.size(), c.pending);
  }
}

TEST_F(DeviceTest, StartingTheGameCancelsWhatEarlierLaunchesLeft) {
  device.notifications.Schedule(game::NotificationExample::Reminder(std::chrono::hours(24), "left over"));
  engine.RegisterScene("Game", [](Scene& scene) { scene.CreateObject("Reminders").AddComponent<game::NotificationExample>(); });
  ASSERT_TRUE(engine.LoadSceneNow("Game"));
  engine.Frame(0.02f);
  EXPECT_TRUE(device.notifications.pending.empty());
  EXPECT_EQ(device.notifications.cancelAllCount, 1);
}

TEST_F(ReminderTest, TheInputScriptsFocusLineDrivesThem) {
  ASSERT_TRUE(Input::LoadScript("{\"frame\": 0, \"focus\": false}\n{\"frame\": 2, \"focus\": true}\n"));
  engine.Frame(0.02f);
  EXPECT_FALSE(engine.HasFocus());
  EXPECT_EQ(device.notifications.pending.size(), 4u);
  engine.RunFrames(2);
  EXPECT_TRUE(engine.HasFocus());
  EXPECT_TRUE(device.notifications.pending.empty());
  for (const char* bad : {"{\"frame\": 0, \"focus\": 1}", "{\"frame\": 0, \"focus\": \"no\"}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Input::LoadScript(bad));
  }
}

// Each reminder's id is a draw from 0 (included) to the largest int (excluded), one for each of
// the four in the order they are scheduled.
TEST_F(ReminderTest, EachReminderTakesItsIdFromADrawOverTheWholeRangeOfInt) {
  for (const std::uint32_t seed : {1u, 7u, 12345u, 4000000000u}) {
    SCOPED_TRACE(seed);
    Random::SetSeed(seed);
    std::vector<int> want;
    for (int i = 0; i < 4; ++i) want.push_back(Random::Range(0, 2147483647));
    engine.SetFocus(true);
    Random::SetSeed(seed);
    engine.SetFocus(false);
    const auto& r = device.notifications.pending;
    ASSERT_EQ(r.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(r[i].id, want[i]) << i;
  }
}

}  // namespace
