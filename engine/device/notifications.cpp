#include "engine/device/notifications.h"
#include "engine/store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/platform/platform.h"
#include "engine/runtime/content.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

// Indexed by the value of NotificationIcon, so the order must follow the enum. The names, not the
// numbers, are stored in the database; a renamed icon would make older rows read back as Default.
constexpr std::array<const char*, 5> kIconNames = {"default", "heart", "star", "bell", "clock"};
// 3162240000 seconds, which is more than a 32-bit int holds, hence the LL on the first factor.
constexpr std::int64_t kLongestDelay = 100LL * 366 * 24 * 3600;  // keeps due times far from overflow

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Fixes the due time from the clamped delay. With now at 1000, a delay of 60 is due at 1060 and a
// delay of -5 at 1000.
ScheduledNotification Stamp(const Notification& n, std::int64_t now) {
  const std::int64_t delay = std::clamp<std::int64_t>(n.delay.count(), 0, kLongestDelay);
  return {n, now, now + delay};
}

// The same order as the ORDER BY in ReadScheduled, so a list from memory and one from the database
// agree when two reminders fall due in the same second.
void SortByDue(std::vector<ScheduledNotification>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.notification.id < b.notification.id;
  });
}

// The in-memory counterpart of INSERT OR REPLACE: at most one entry per id, the newest winning.
void ReplaceById(std::vector<ScheduledNotification>& list, ScheduledNotification s) {
  std::erase_if(list, [&](const auto& x) { return x.notification.id == s.notification.id; });
  list.push_back(std::move(s));
}

sqlite3* Db(void* p) { return static_cast<sqlite3*>(p); }

// Statements with bound parameters, finalised on every path.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, which sqlite3_finalize accepts. ok_ then stays false, so
  // the binds do nothing and Step reports an error; callers need to check only Step.
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return ok_; }
  // Parameters count from 1, while the columns read by Int, Real and Text count from 0.
  void Bind(int i, std::int64_t v) { ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; }
  void Bind(int i, double v) { ok_ = ok_ && sqlite3_bind_double(stmt_, i, v) == SQLITE_OK; }
  void Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be bound and
    // be gone before Step runs.
    ok_ = ok_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t Int(int c) const { return sqlite3_column_int64(stmt_, c); }
  double Real(int c) const { return sqlite3_column_double(stmt_, c); }
  std::string Text(int c) const {
    // The text is fetched before its length, because sqlite3_column_bytes then gives the size of
    // that same UTF-8 form. A NULL column becomes an empty string.
    const auto* t = sqlite3_column_text(stmt_, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)))
             : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS scheduled_notifications ("
    " id INTEGER PRIMARY KEY, scheduled_at INTEGER NOT NULL, due_at INTEGER NOT NULL,"
    " delay_seconds INTEGER NOT NULL, title TEXT NOT NULL, message TEXT NOT NULL, ticker TEXT NOT NULL,"
    " sound INTEGER NOT NULL, vibrate INTEGER NOT NULL, lights INTEGER NOT NULL, small_icon TEXT NOT NULL,"
    " small_icon_r REAL NOT NULL, small_icon_g REAL NOT NULL, small_icon_b REAL NOT NULL,"
    " small_icon_a REAL NOT NULL, large_icon TEXT NOT NULL)";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned so that bytes from 0x80 up don't look negative and match the control test;
  // UTF-8 text passes through unchanged. A newline comes out as \x0a.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20 || c == 0x7f) {  // nothing in a listing may move the terminal's cursor
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string Utc(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // A time the calendar conversion cannot represent is printed as its plain count of seconds.
  if (!gmtime_r(&t, &tm)) return std::to_string(seconds);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

std::string Real(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

const char* NotificationIconName(NotificationIcon icon) {
  const auto i = static_cast<std::size_t>(icon);
  return i < kIconNames.size() ? kIconNames[i] : "default";
}

std::optional<NotificationIcon> NotificationIconFromName(std::string_view name) {
  for (std::size_t i = 0; i < kIconNames.size(); ++i)
    if (name == kIconNames[i]) return static_cast<NotificationIcon>(i);
  return std::nullopt;
}

// ---------------------------------------------------------------- desktop

// Reminders live in the store's database file, in a table of their own, so they travel with the
// save. When the store runs in memory they get a file of their own.
std::string DesktopNotificationScheduler::DefaultPath() {
  const std::string store = Store::DatabasePath();
  return store.empty() ? DataDir() + "/notifications.sqlite" : store;
}

// Touches no file: the database is opened by the first call that needs it, and Persistent() is
// false until then. An empty clock means the system clock.
DesktopNotificationScheduler::DesktopNotificationScheduler(std::string databasePath, Clock clock)
    : path_(std::move(databasePath)), clock_(clock ? std::move(clock) : Clock(Now)) {}

DesktopNotificationScheduler::~DesktopNotificationScheduler() { sqlite3_close(Db(db_)); }

// Ends the use of the database for this object. tried_ is already true by now, so with db_ null
// every later Open answers false and the callers turn to memory_. The message is built first
// because sqlite3_errmsg reads from the handle.
void DesktopNotificationScheduler::FallBack(const std::string& what) const {
  Log::Error("Notifications: " + what + " (" + path_ + "): " + (db_ ? sqlite3_errmsg(Db(db_)) : "no database") +
             "; reminders are kept for this run only");
  sqlite3_close(Db(db_));
  db_ = nullptr;
}

bool DesktopNotificationScheduler::Open() const {
  if (tried_) return db_ != nullptr;
  tried_ = true;
  // A save that is only read, or cannot be written now: the store has said once that changes
  // may not last, and the reminders are such changes. They stay in memory for the run.
  if (Store::IsReadOnly() || Store::IsWaitingToWrite()) return false;
  std::error_code ec;
  const auto parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_ = db;
  if (rc != SQLITE_OK) {
    FallBack("cannot open the database");
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  if (sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
    FallBack("cannot set up the reminders table");
    return false;
  }
  return true;
}

int DesktopNotificationScheduler::Schedule(const Notification& n) {
  ScheduledNotification s = Stamp(n, clock_());
  if (Open()) {
    Statement st(Db(db_),
                 "INSERT OR REPLACE INTO scheduled_notifications (id, scheduled_at, due_at, delay_seconds, title,"
                 " message, ticker, sound, vibrate, lights, small_icon, small_icon_r, small_icon_g, small_icon_b,"
                 " small_icon_a, large_icon) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, static_cast<std::int64_t>(n.id));
    st.Bind(2, s.scheduledAt);
    st.Bind(3, s.dueAt);
    st.Bind(4, s.dueAt - s.scheduledAt);
    st.Bind(5, n.title);
    st.Bind(6, n.message);
    st.Bind(7, n.ticker);
    st.Bind(8, static_cast<std::int64_t>(n.sound));
    st.Bind(9, static_cast<std::int64_t>(n.vibrate));
    st.Bind(10, static_cast<std::int64_t>(n.lights));
    st.Bind(11, std::string(NotificationIconName(n.smallIcon)));
    st.Bind(12, static_cast<double>(n.smallIconColor.r));
    st.Bind(13, static_cast<double>(n.smallIconColor.g));
    st.Bind(14, static_cast<double>(n.smallIconColor.b));
    st.Bind(15, static_cast<double>(n.smallIconColor.a));
    st.Bind(16, n.largeIcon);
    if (st.Step() == SQLITE_DONE) {
      platform::SaveWritten(path_);
      return n.id;
    }
    FallBack("cannot store a reminder");
  }
  ReplaceById(memory_, std::move(s));
  return n.id;
}

void DesktopNotificationScheduler::CancelAll() {
  memory_.clear();
  if (!Open()) return;
  if (sqlite3_exec(Db(db_), "DELETE FROM scheduled_notifications", nullptr, nullptr, nullptr) != SQLITE_OK)
    FallBack("cannot cancel the reminders");
  else
    platform::SaveWritten(path_);
}

namespace {

// Every reminder in the table, by due time.
std::vector<ScheduledNotification> ReadScheduled(sqlite3* db) {
  std::vector<ScheduledNotification> list;
  Statement st(db,
               "SELECT id, scheduled_at, due_at, title, message, ticker, sound, vibrate, lights, small_icon,"
               " small_icon_r, small_icon_g, small_icon_b, small_icon_a, large_icon"
               " FROM scheduled_notifications ORDER BY due_at, id");
  while (st.Step() == SQLITE_ROW) {
    ScheduledNotification s;
    Notification& n = s.notification;
    n.id = static_cast<int>(st.Int(0));
    s.scheduledAt = st.Int(1);
    s.dueAt = st.Int(2);
    n.delay = std::chrono::seconds(s.dueAt - s.scheduledAt);
    n.title = st.Text(3);
    n.message = st.Text(4);
    n.ticker = st.Text(5);
    n.sound = st.Int(6) != 0;
    n.vibrate = st.Int(7) != 0;
    n.lights = st.Int(8) != 0;
    // A name that is not in kIconNames reads as Default, so the row is still listed.
    n.smallIcon = NotificationIconFromName(st.Text(9)).value_or(NotificationIcon::Default);
    n.smallIconColor = {static_cast<float>(st.Real(10)), static_cast<float>(st.Real(11)),
                        static_cast<float>(st.Real(12)), static_cast<float>(st.Real(13))};
    n.largeIcon = st.Text(14);
    list.push_back(std::move(s));
  }
  return list;
}

}  // namespace

std::vector<ScheduledNotification> DesktopNotificationScheduler::Scheduled() const {
  if (!Open()) {
    auto list = memory_;
    SortByDue(list);
    return list;
  }
  return ReadScheduled(Db(db_));
}

std::vector<ScheduledNotification> ListScheduledIn(const std::string& dataDir) {
  std::vector<ScheduledNotification> all;
  const std::string store = dataDir + "/" + Store::kFileName;
  // The store's own file when it is ours; the file reminders get when the store runs in memory.
  for (const std::string& file : {store, dataDir + "/notifications.sqlite"}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // Only the store's file is put to this test; the other name is used for reminders alone.
    if (file == store && !Store::IsOurs(file)) continue;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Store::ReadOnlyUri(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);  // a running game may be saving
      std::int64_t tables = 0;
      {
        // A store file may exist without any reminder ever having been scheduled. The inner block
        // finalises this statement before the rows are read.
        Statement st(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'scheduled_notifications'");
        if (st.Step() == SQLITE_ROW) tables = st.Int(0);
      }
      // An id found in both files is taken from notifications.sqlite, because that one is read
      // second.
      if (tables == 1)
        for (auto& s : ReadScheduled(db)) ReplaceById(all, std::move(s));
    }
    // Done after a failed open too, as the handle may exist then; a null one is accepted.
    sqlite3_close_v2(db);
  }
  // Each file came sorted by itself, but merging them breaks the order.
  SortByDue(all);
  return all;
}

// ---------------------------------------------------------------- recording

int RecordingNotifications::Schedule(const Notification& n) {
  history.push_back(n);
  // Only pending drops the earlier request with this id; history keeps both.
  std::erase_if(pending, [&](const Notification& p) { return p.id == n.id; });
  pending.push_back(n);
  return n.id;
}

void RecordingNotifications::CancelAll() {
  ++cancelAllCount;
  pending.clear();
}

std::vector<ScheduledNotification> RecordingNotifications::Scheduled() const {
  std::vector<ScheduledNotification> list;
  // Stamped as if scheduled at second 0, so dueAt is simply the clamped delay, 90 for a delay of
  // 90 seconds, and tests need no clock.
  for (const auto& n : pending) list.push_back(Stamp(n, 0));
  SortByDue(list);
  return list;
}

// The free texts go through Quoted, so a newline in a message cannot break the one-line form.
std::string DescribeNotification(const ScheduledNotification& s) {
  const Notification& n = s.notification;
  auto onOff = [](bool b) { return b ? "on" : "off"; };
  const Color& c = n.smallIconColor;
  return std::to_string(n.id) + "  due " + Utc(s.dueAt) + "  title " + Quoted(n.title) + "  message " +
         Quoted(n.message) + "  ticker " + Quoted(n.ticker) + "  sound " + onOff(n.sound) + "  vibrate " +
         onOff(n.vibrate) + "  lights " + onOff(n.lights) + "  small icon " + NotificationIconName(n.smallIcon) + " (" +
         Real(c.r) + ", " + Real(c.g) + ", " + Real(c.b) + ", " + Real(c.a) + ")  large icon " + Quoted(n.largeIcon);
}

}  // namespace engine
