// Return reminders: whenever the game loses focus it schedules four local notifications, after
// 1, 4, 7 and 30 days; whenever it gains focus (at start-up too) it cancels every one scheduled.
// A reminder therefore reaches the player only if the game stays away that long. The game keeps
// no record of them; the device's scheduler does.
#pragma once
#include <chrono>
#include <string>

#include "engine/device/notifications.h"
#include "engine/scene/component.h"

namespace game {

class NotificationExample : public engine::Component {
 public:
  void OnStart() override;  // the game has focus as it starts: what earlier launches left goes
  void OnFocus(bool hasFocus) override;

  void ScheduleCustom();    // 1 day
  void ScheduleCustom3();   // 4 days
  void ScheduleCustom7();   // 7 days
  void ScheduleCustom30();  // 30 days
  void CancelAll();

  // The reminder every Schedule* call hands to the scheduler, with a fresh random id.
  static engine::Notification Reminder(std::chrono::hours delay, std::string message);
};

}  // namespace game
