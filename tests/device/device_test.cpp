/*
 * Exercises the device services: haptics, ads, analytics, notifications and device information.
 * The first test swaps recording versions in behind the DeviceServices accessors, makes calls
 * through them, reads back what was recorded and then resets to the desktop versions. The others
 * build desktop implementations directly and check their results: banner rectangles in pixels,
 * reminders kept in a database file, the text of a listing and the clamping of the quality level.
 * The accessors share global state, so a test that installs recording services has to reset them
 * before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/device/device.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Fills in every field the persistence test compares except sound, vibrate and lights, which keep
// their defaults; that test expects those to be on.
Notification Reminder(int id, std::chrono::seconds delay, std::string message) {
  Notification n;
  n.id = id;
  n.delay = delay;
  n.title = "Stampedo";
  n.message = std::move(message);
  n.ticker = "Ticker";
  n.smallIcon = NotificationIcon::Heart;
  n.smallIconColor = {0.0f, 0.5f, 0.0f, 1.0f};
  n.largeIcon = "app_icon";
  return n;
}

// Clears the path on entry, in case an earlier run was cut short, and again on exit. It does not
// create the directory: a test that writes there itself must do so first.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const char* name) : path(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(DeviceServices, RecordingServicesStandInAndResetBringsBackTheDesktopOnes) {
  // The returned handle shows calls made later through the accessors, so it is taken once here and
  // read after the calls.
  RecordingDevice device = DeviceServices::UseRecording();
  DeviceServices::GetHaptics().Pulse(1);
  DeviceServices::GetHaptics().Pulse(0);
  DeviceServices::GetAds().Initialize();
  DeviceServices::GetAnalytics().Initialize();
  EXPECT_FALSE(DeviceServices::GetAds().IsBannerOnScreen());
  DeviceServices::GetAds().ShowBanner(AdPosition::Bottom, BannerSize::SmartBanner);
  bool closed = false;
  DeviceServices::GetAds().ShowInterstitial([&] { closed = true; });
  DeviceServices::GetNotifications().Schedule(Reminder(5, 24h, "a"));
  DeviceServices::GetNotifications().Schedule(Reminder(5, 48h, "b"));  // same id: replaced
  DeviceServices::GetInfo().SetQualityLevel(9);

  // The request for 0 is recorded as 1, so a pulse has a floor of 1.
  EXPECT_EQ(device.haptics.pulses, (std::vector<int>{1, 1}));
  EXPECT_EQ(device.ads.initializeCount, 1);
  EXPECT_EQ(device.analytics.initializeCount, 1);
  ASSERT_EQ(device.ads.banners.size(), 1u);
  EXPECT_EQ(device.ads.banners[0].position, AdPosition::Bottom);
  EXPECT_TRUE(DeviceServices::GetAds().IsBannerOnScreen());
  EXPECT_EQ(device.ads.interstitialCount, 1);
  DeviceServices::GetAds().CloseInterstitial();
  EXPECT_TRUE(closed);
  // The history keeps both calls with id 5, while the pending list holds just the later one.
  EXPECT_EQ(device.notifications.history.size(), 2u);
  ASSERT_EQ(device.notifications.pending.size(), 1u);
  EXPECT_EQ(device.notifications.pending[0].message, "b");
  DeviceServices::GetNotifications().CancelAll();
  EXPECT_TRUE(device.notifications.pending.empty());
  EXPECT_EQ(device.notifications.cancelAllCount, 1);
  // The recorder keeps the level as asked, 9, while QualityLevel returns it clamped to the highest
  // valid index.
  EXPECT_EQ(device.info.qualityChanges, (std::vector<int>{9}));
  EXPECT_EQ(DeviceServices::GetInfo().QualityLevel(), DeviceInfo::kQualityLevels - 1);

  DeviceServices::Reset();
  // A dynamic_cast on a pointer yields null when the object is of another type, so this shows the
  // recorder is no longer installed. The handle is not read again after the reset.
  EXPECT_EQ(dynamic_cast<RecordingHaptics*>(&DeviceServices::GetHaptics()), nullptr);
  EXPECT_NE(dynamic_cast<PlaceholderAds*>(&DeviceServices::GetAds()), nullptr);
  EXPECT_FALSE(DeviceServices::GetAds().IsBannerOnScreen());
  // Resetting when the desktop services are already in place must be allowed too.
  DeviceServices::Reset();
}

TEST(DeviceServices, DesktopHapticsCountWithoutAController) {
  Engine engine;  // headless: nothing to rumble
  DesktopHaptics haptics;
  haptics.Pulse(1);
  haptics.Pulse(30);
  // Counts calls, not their argument: pulses of 1 and 30 make 2.
  EXPECT_EQ(haptics.PulseCount(), 2);
  EXPECT_FALSE(haptics.HasController());
}

TEST(DeviceServices, PlaceholderAdsSayWhatToDrawAndWhere) {
  PlaceholderAds ads;
  EXPECT_TRUE(ads.Placeholders({720, 1280}).empty());
  struct Case {
    glm::vec2 screen;
    AdPosition position;
    BannerSize size;
    // In pixels, with the origin at the bottom left: a 100-pixel banner at the top of a 1280-pixel
    // screen starts at 1180. The scale is the short side over 360, so 720 gives 2 pixels per dp
    // and 50 dp become 100, while 1080 gives 3 and 90 dp become 270. The fixed-size banner is 640
    // wide and centred: (720 - 640) / 2 = 40.
    glm::vec2 origin, extent;
  } cases[] = {
      {{720, 1280}, AdPosition::Bottom, BannerSize::SmartBanner, {0, 0}, {720, 100}},     // 640 dp tall: 50 dp
      {{1080, 2340}, AdPosition::Bottom, BannerSize::SmartBanner, {0, 0}, {1080, 270}},  // 780 dp tall: 90 dp
      {{1280, 720}, AdPosition::Bottom, BannerSize::SmartBanner, {0, 0}, {1280, 64}},    // 360 dp tall: 32 dp
      {{720, 1280}, AdPosition::Top, BannerSize::SmartBanner, {0, 1180}, {720, 100}},
      {{720, 1280}, AdPosition::Bottom, BannerSize::Banner, {40, 0}, {640, 100}},
  };
  for (const auto& c : cases) {
    // Shown again without hiding the last one: the new banner replaces it, so one shape is still
    // expected.
    ads.ShowBanner(c.position, c.size);
    const auto shapes = ads.Placeholders(c.screen);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, AdPlaceholder::Kind::Banner);
    EXPECT_EQ(shapes[0].origin, c.origin);
    EXPECT_EQ(shapes[0].size, c.extent);
    EXPECT_NE(shapes[0].label.find("TEST AD"), std::string::npos);
  }
  ads.ShowInterstitial();
  const auto shapes = ads.Placeholders({720, 1280});
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[1].kind, AdPlaceholder::Kind::Interstitial);  // drawn last, over the banner
  EXPECT_EQ(shapes[1].size, (glm::vec2{720, 1280}));
  ads.CloseInterstitial();
  ads.CloseInterstitial();  // closing twice is harmless
  EXPECT_FALSE(ads.IsInterstitialShowing());
  ads.HideBanner();
  EXPECT_FALSE(ads.IsBannerOnScreen());
}

TEST(DeviceServices, DesktopRemindersOutliveTheSchedulerAndCancelAllClearsThem) {
  // Declared before the schedulers, hence destroyed after them, so the database is closed by the
  // time its directory is removed.
  TempDir dir("stampedo_notifications_test");
  const std::string path = (dir.path / "nested" / "notifications.sqlite").string();
  // A fixed clock makes due times exact. This is 2023-11-14 22:13:20 UTC, so a 24-hour reminder
  // falls due at the same time on the 15th, as the listing below expects.
  std::int64_t now = 1'700'000'000;
  const auto clock = [&] { return now; };
  const std::string smash = "Angry Bull Ready to Smash\U0001F929\U0001F929\U0001F929";
  {
    DesktopNotificationScheduler scheduler(path, clock);
    EXPECT_EQ(scheduler.Schedule(Reminder(30, 30 * 24h, "Bull Misses You\U0001F97A\U0001F97A\U0001F97A")), 30);
    scheduler.Schedule(Reminder(1, 24h, smash));
    // The message contains quotes and SQL, and must come back unchanged as plain text. Sound and
    // icon differ from the other reminders to show that they are really stored, not filled in on
    // reading.
    Notification odd = Reminder(2, -5s, "it's'); DROP TABLE scheduled_notifications; --");
    odd.sound = false;
    odd.smallIcon = NotificationIcon::Star;
    scheduler.Schedule(odd);
    EXPECT_TRUE(scheduler.Persistent());
  }
  // The first scheduler was destroyed at the closing brace, so whatever this one lists was read
  // from the file.
  DesktopNotificationScheduler reopened(path, clock);
  const auto list = reopened.Scheduled();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].notification.id, 2);  // by due time: the negative delay is due at once
  EXPECT_EQ(list[0].dueAt, now);
  EXPECT_EQ(list[0].notification.message, "it's'); DROP TABLE scheduled_notifications; --");
  EXPECT_FALSE(list[0].notification.sound);
  EXPECT_EQ(list[0].notification.smallIcon, NotificationIcon::Star);
  const Notification& first = list[1].notification;
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(list[1].dueAt, now + 24 * 3600);
  EXPECT_EQ(first.delay, 24h);
  EXPECT_EQ(first.title, "Stampedo");
  EXPECT_EQ(first.message, smash);
  EXPECT_EQ(first.ticker, "Ticker");
  EXPECT_TRUE(first.sound && first.vibrate && first.lights);
  EXPECT_EQ(first.smallIcon, NotificationIcon::Heart);
  EXPECT_EQ(first.smallIconColor, (Color{0.0f, 0.5f, 0.0f, 1.0f}));
  EXPECT_EQ(first.largeIcon, "app_icon");
  EXPECT_EQ(list[2].notification.id, 30);

  EXPECT_EQ(DescribeNotification(list[1]),
            "1  due 2023-11-15 22:13:20 UTC  title \"Stampedo\"  message \"" + smash +
                "\"  ticker \"Ticker\"  sound on  vibrate on  lights on  small icon heart (0, 0.5, 0, 1)  large icon "
                "\"app_icon\"");

  reopened.CancelAll();
  // A third scheduler on the same file shows that the cancellation reached the database and not
  // just the list in memory.
  EXPECT_TRUE(DesktopNotificationScheduler(path, clock).Scheduled().empty());
}

TEST(DeviceServices, UnusableDatabaseIsReportedAndRemindersStayForTheRun) {
  TempDir dir("stampedo_notifications_bad");
  std::filesystem::create_directories(dir.path);
  const std::string path = (dir.path / "notifications.sqlite").string();
  {
    std::ofstream junk(path, std::ios::binary);
    // The inner block closes the stream, so the junk is on disk before the scheduler opens the
    // file.
    junk << std::string(4096, 'x');  // not a database
  }
  Log::ClearCapture();
  DesktopNotificationScheduler scheduler(path);
  scheduler.Schedule(Reminder(1, 24h, "a"));
  scheduler.Schedule(Reminder(2, 48h, "b"));
  EXPECT_FALSE(scheduler.Persistent());
  // Reported once, although two reminders are scheduled; both are then held in memory.
  EXPECT_EQ(Log::CountContaining("Error: Notifications: cannot set up the reminders table"), 1u);
  ASSERT_EQ(scheduler.Scheduled().size(), 2u);
  scheduler.CancelAll();
  EXPECT_TRUE(scheduler.Scheduled().empty());
}

TEST(DeviceServices, ListingsQuoteWhatCouldUpsetATerminal) {
  ScheduledNotification s;
  s.notification = Reminder(7, 1h, "line\nbreak \x1b[2J \"quoted\"");
  s.dueAt = 0;
  const std::string line = DescribeNotification(s);
  // Control characters become a backslash, an x and two hex digits, and quotes gain a backslash,
  // so a listing stays on one line whatever the message holds.
  EXPECT_NE(line.find("message \"line\\x0abreak \\x1b[2J \\\"quoted\\\"\""), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find("due 1970-01-01 00:00:00 UTC"), std::string::npos);
}

TEST(DeviceServices, DeviceInfoReportsMemoryAndClampsQuality) {
  DesktopDeviceInfo info;
  EXPECT_GT(info.SystemMemoryMB(), 0);
  EXPECT_GE(info.GraphicsMemoryMB(), 0);
  EXPECT_EQ(info.QualityLevel(), DeviceInfo::kDefaultQuality);
  // Valid levels run from 0 to 4: -3 is raised to 0 and 99 lowered to 4.
  for (auto [asked, got] : {std::pair{0, 0}, {4, 4}, {-3, 0}, {99, 4}}) {
    info.SetQualityLevel(asked);
    EXPECT_EQ(info.QualityLevel(), got);
  }
  info.PinQualityLevel(1);
  info.SetQualityLevel(4);
  EXPECT_EQ(info.QualityLevel(), 1) << "a level the player pinned outlasts the game's guess";
  EXPECT_TRUE(info.QualityPinned());
  info.SetGraphicsMemoryMB(2048);
  EXPECT_EQ(info.GraphicsMemoryMB(), 2048);
  EXPECT_STREQ(DeviceInfo::QualityName(0), "Very Low");
  EXPECT_STREQ(DeviceInfo::QualityName(4), "Very High");
}
