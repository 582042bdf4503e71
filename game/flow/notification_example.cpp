#include "game/flow/notification_example.h"

#include <utility>

#include "engine/device/device.h"
#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"

namespace game {

static const auto registeredNotificationExample = engine::Register<NotificationExample>("NotificationExample");

namespace {

constexpr std::chrono::hours kDay{24};
constexpr const char* kReadyToSmash = "Angry Bull Ready to Smash\U0001F929\U0001F929\U0001F929";
constexpr const char* kVeryAngry = "Bull is Very Angry\U0001F97A\U0001F97A\U0001F97A";
constexpr const char* kMissesYou = "Bull Misses You\U0001F97A\U0001F97A\U0001F97A";

void Schedule(std::chrono::hours delay, const char* message) {
  engine::DeviceServices::GetNotifications().Schedule(NotificationExample::Reminder(delay, message));
}

}  // namespace

engine::Notification NotificationExample::Reminder(std::chrono::hours delay, std::string message) {
  engine::Notification n;
  // The upper bound is excluded, as in the level controller's draw, so ids run from 0 to
  // 2147483646.
  n.id = RandomRange(0, 2147483647);
  n.delay = delay;
  n.title = "Stampedo";
  n.message = std::move(message);
  n.ticker = "Ticker";
  n.sound = true;
  n.vibrate = true;
  n.lights = true;
  n.smallIcon = engine::NotificationIcon::Heart;
  n.smallIconColor = {0.0f, 0.5f, 0.0f, 1.0f};
  n.largeIcon = "app_icon";
  return n;
}

// Start-up takes the same path as a gain of focus, so cancelling has a single place.
void NotificationExample::OnStart() { OnFocus(true); }

void NotificationExample::OnFocus(bool hasFocus) {
  if (hasFocus) {
    CancelAll();
    return;
  }
  ScheduleCustom();
  ScheduleCustom3();
  ScheduleCustom7();
  ScheduleCustom30();
}

void NotificationExample::ScheduleCustom() { Schedule(kDay, kReadyToSmash); }
void NotificationExample::ScheduleCustom3() { Schedule(4 * kDay, kReadyToSmash); }
void NotificationExample::ScheduleCustom7() { Schedule(7 * kDay, kVeryAngry); }
void NotificationExample::ScheduleCustom30() { Schedule(30 * kDay, kMissesYou); }

void NotificationExample::CancelAll() { engine::DeviceServices::GetNotifications().CancelAll(); }

}  // namespace game
