// Local notifications: reminders the device shows the player after a delay, even when the game
// is closed. The desktop scheduler cannot show them; it keeps them in an SQLite database under
// the data folder, so they outlive the process and `stampedo --notifications` can list them.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/color.h"

namespace engine {

// The scheduler's own small icons.
enum class NotificationIcon { Default, Heart, Star, Bell, Clock };
const char* NotificationIconName(NotificationIcon icon);  // "heart", ...
std::optional<NotificationIcon> NotificationIconFromName(std::string_view name);

struct Notification {
  int id = 0;
  std::chrono::seconds delay{0};        // from scheduling to showing; below 0 means at once
  std::string title;
  std::string message;                  // UTF-8
  std::string ticker;                   // the short line some devices scroll in the status bar
  bool sound = true;
  bool vibrate = true;
  bool lights = true;
  NotificationIcon smallIcon = NotificationIcon::Default;
  Color smallIconColor = Color::White();
  std::string largeIcon;                // the name of an application image, e.g. "app_icon"
};

struct ScheduledNotification {
  Notification notification;
  std::int64_t scheduledAt = 0;         // seconds since 1970 (UTC)
  std::int64_t dueAt = 0;
};

class NotificationScheduler {
 public:
  virtual ~NotificationScheduler() = default;
  // Schedules one reminder and gives back its id; a reminder with the same id is replaced.
  virtual int Schedule(const Notification& notification) = 0;
  virtual void CancelAll() = 0;
  virtual std::vector<ScheduledNotification> Scheduled() const = 0;  // by due time
};

// Reminders in an SQLite file (its own table, bound parameters only). If the file cannot be
// opened or written, one error line says so and the reminders live in memory for this run.
class DesktopNotificationScheduler final : public NotificationScheduler {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since 1970
  static std::string DefaultPath();             // the store's database file
  explicit DesktopNotificationScheduler(std::string databasePath = DefaultPath(), Clock clock = {});
  ~DesktopNotificationScheduler() override;

  int Schedule(const Notification& notification) override;
  void CancelAll() override;
  std::vector<ScheduledNotification> Scheduled() const override;
  bool Persistent() const { return db_ != nullptr; }  // false once it fell back to memory

 private:
  bool Open() const;
  void FallBack(const std::string& what) const;
  std::string path_;
  Clock clock_;
  mutable void* db_ = nullptr;  // sqlite3*
  mutable bool tried_ = false;
  mutable std::vector<ScheduledNotification> memory_;
};

class RecordingNotifications final : public NotificationScheduler {
 public:
  int Schedule(const Notification& n) override;
  void CancelAll() override;
  std::vector<ScheduledNotification> Scheduled() const override;
  std::vector<Notification> pending;   // scheduled and not cancelled, in order
  std::vector<Notification> history;   // every request, in order
  int cancelAllCount = 0;
};

// The reminders kept in `dataDir` by a desktop scheduler, by due time: only read, from files of
// this game only; nothing is created or changed, and a game running there may go on saving.
std::vector<ScheduledNotification> ListScheduledIn(const std::string& dataDir);

// One line a person can read: id, due time, every field.
std::string DescribeNotification(const ScheduledNotification& s);

}  // namespace engine
