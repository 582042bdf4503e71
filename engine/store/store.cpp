#include "engine/store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Written into the database header, so a file that some other program made is recognised.
constexpr int kApplicationId = 0x5354414D;  // "STAM"

constexpr const char* kCreateSchema =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) STRICT";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

struct State {
  bool open = false;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  std::string path;                                   // the database file while `db` is open
  std::map<std::string, int, std::less<>> values;
  std::set<std::string, std::less<>> dirty;           // keys written since the last save
  Engine* hooked = nullptr;                           // the engine whose moments save the store
  bool exitHandler = false;
};

State& S() {
  static State state;
  return state;
}

// Why a database could not be used: a damaged or foreign file is moved aside, anything else
// (a lock held by another process, no permission, a full disk) leaves the file alone.
enum class Outcome { Ok, Damaged, Unavailable };

struct Opened {
  Outcome outcome = Outcome::Ok;
  std::string reason;
};

Outcome Classify(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Outcome::Damaged : Outcome::Unavailable;
}

Opened Fail(sqlite3* db, int rc, const std::string& what) {
  return {Classify(rc), what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a statement that yields one integer.
int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    out = sqlite3_column_int64(st, 0);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    out = 0;
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

void CloseDatabase(State& s) {
  if (s.upsert) sqlite3_finalize(s.upsert);
  s.upsert = nullptr;
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
}

Opened CheckIntegrity(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "integrity check");
  rc = sqlite3_step(st);
  std::string first;
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(st, 0);
    first = text ? reinterpret_cast<const char*>(text) : "";
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(db, rc, "integrity check");
  if (first != "ok") {
    // The report lists every broken page; its start is enough for a log line.
    std::replace(first.begin(), first.end(), '\n', ' ');
    if (first.size() > 160) first = first.substr(0, 160) + "...";
    return {Outcome::Damaged, "integrity check: " + first};
  }
  return {};
}

Opened LoadValues(sqlite3* db, std::map<std::string, int, std::less<>>& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    // Our header but no table of ours (SQLITE_ERROR): the file is not what it claims to be.
    const Outcome o = (rc & 0xff) == SQLITE_ERROR ? Outcome::Damaged : Classify(rc);
    return {o, std::string("settings table: ") + sqlite3_errmsg(db)};
  }
  out.clear();
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      sqlite3_finalize(st);
      return {Outcome::Damaged, "settings table holds a row that is not a text key with an integer value"};
    }
    const auto* key = static_cast<const char*>(sqlite3_column_blob(st, 0));
    const int size = sqlite3_column_bytes(st, 0);
    const std::int64_t v = sqlite3_column_int64(st, 1);
    const std::int64_t clamped = std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    out[std::string(key ? key : "", static_cast<std::size_t>(size))] = static_cast<int>(clamped);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return Fail(db, rc, "reading the settings");
  return {};
}

// Opens `path` as our database, creating it when the file is new or empty.
Opened OpenDatabase(State& s, const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Opened r{Outcome::Unavailable, std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
    sqlite3_close_v2(db);
    return r;
  }
  s.db = db;
  sqlite3_extended_result_codes(db, 1);
  // Another process (a second copy of the game) may hold the lock for a moment.
  sqlite3_busy_timeout(db, 2000);

  // Only read until the file is known to be ours: a foreign file is moved aside as it was.
  std::int64_t appId = 0, objects = 0;
  if ((rc = QueryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK) return Fail(db, rc, "header");
  if ((rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK) return Fail(db, rc, "schema");
  const bool fresh = appId == 0 && objects == 0;
  if (!fresh && appId != kApplicationId) return {Outcome::Damaged, "not a settings file of this game"};
  if (!fresh)
    if (Opened r = CheckIntegrity(db); r.outcome != Outcome::Ok) return r;

  // The write-ahead log keeps the old values intact until a commit is complete; FULL makes a
  // commit durable once Save returns.
  if ((rc = Exec(db, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return Fail(db, rc, "journal mode");
  if ((rc = Exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return Fail(db, rc, "synchronous mode");

  if (fresh) {
    // One transaction, so a kill here leaves an empty file that is set up next time.
    std::string sql = "BEGIN IMMEDIATE; PRAGMA application_id=" + std::to_string(kApplicationId) + "; " +
                      kCreateSchema + "; COMMIT";
    if ((rc = Exec(db, sql.c_str())) != SQLITE_OK) {
      Exec(db, "ROLLBACK");
      return Fail(db, rc, "creating the settings table");
    }
  }

  if (Opened r = LoadValues(db, s.values); r.outcome != Outcome::Ok) return r;
  if ((rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr)) != SQLITE_OK)
    return Fail(db, rc, "preparing the write");
  s.path = path;
  return {};
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the damaged file (and its write-ahead log) to a name no file has yet; "" on failure.
std::string MoveAside(const std::string& path, std::string& error) {
  const std::string stem = path + ".damaged-" + Timestamp();
  std::string target = stem;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = stem + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    error = ec.message();
    return "";
  }
  for (const char* suffix : {"-wal", "-journal"})
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
  fs::remove(path + "-shm", ec);  // only an index of the log; rebuilt from it when needed
  return target;
}

bool SaveNow(State& s) {
  if (s.dirty.empty()) return true;
  if (!s.db) {
    Log::Error("Stored settings could not be saved: no settings file is open (see the error when the store opened)");
    return false;
  }
  auto fail = [&](const char* what) {
    const std::string message = sqlite3_errmsg(s.db);
    sqlite3_reset(s.upsert);
    if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
    Log::Error(std::string("Stored settings could not be saved to '") + s.path + "' (" + what + ": " + message + ")");
    return false;
  };
  if (Exec(s.db, "BEGIN IMMEDIATE") != SQLITE_OK) return fail("begin");
  for (const std::string& key : s.dirty) {
    const auto it = s.values.find(key);
    if (it == s.values.end()) continue;
    sqlite3_bind_text(s.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s.upsert, 2, it->second);
    if (sqlite3_step(s.upsert) != SQLITE_DONE) return fail("write");
    sqlite3_reset(s.upsert);
  }
  sqlite3_clear_bindings(s.upsert);
  if (Exec(s.db, "COMMIT") != SQLITE_OK) return fail("commit");
  s.dirty.clear();
  return true;
}

// Saves the store at the engine's own moments: leaving a scene, losing focus, the engine's end.
class StoreMoments final : public System {
 public:
  ~StoreMoments() override {
    State& s = S();
    s.hooked = nullptr;  // one engine at a time; the next one is hooked on the store's next use
    if (s.open) SaveNow(s);
  }
  void SceneDiscarding(Scene&) override { Save(); }
  void FocusChanged(bool hasFocus) override {
    if (!hasFocus) Save();
  }

 private:
  static void Save() {
    State& s = S();
    if (s.open) SaveNow(s);
  }
};

void HookEngine(State& s) {
  Engine* engine = Engine::TryGet();
  if (!engine || engine == s.hooked) return;
  if (!engine->GetSystem<StoreMoments>()) engine->AddSystem<StoreMoments>();
  s.hooked = engine;
}

State& Ready() {
  State& s = S();
  if (!s.open) Store::Open(DataDir());
  HookEngine(s);
  return s;
}

}  // namespace

bool Store::Open(const std::string& folder) {
  Close();
  State& s = S();
  if (!s.exitHandler) {
    // The log's own state must outlive the handler, which may report a failed save.
    Log::ErrorCount();
    std::atexit([] { Store::Close(); });
    s.exitHandler = true;
  }
  s.open = true;
  s.values.clear();
  s.dirty.clear();
  HookEngine(s);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log::Error("Stored settings cannot be kept: the folder '" + folder + "' cannot be created (" + ec.message() +
               "); settings last until the game ends");
    return false;
  }
  const std::string path = (fs::path(folder) / kFileName).string();
  Opened r = OpenDatabase(s, path);
  if (r.outcome == Outcome::Damaged) {
    CloseDatabase(s);
    s.values.clear();
    std::string error;
    const std::string aside = MoveAside(path, error);
    if (aside.empty()) {
      Log::Error("Stored settings file '" + path + "' is damaged or not ours (" + r.reason +
                 ") and cannot be moved aside (" + error + "); settings last until the game ends");
      return false;
    }
    Log::Error("Stored settings file '" + path + "' is damaged or not ours (" + r.reason + "); moved it to '" + aside +
               "' and started with default settings");
    r = OpenDatabase(s, path);
  }
  if (r.outcome != Outcome::Ok) {
    CloseDatabase(s);
    s.values.clear();
    Log::Error("Stored settings file '" + path + "' cannot be used (" + r.reason + "); settings last until the game ends");
    return false;
  }
  return true;
}

void Store::Close() {
  State& s = S();
  if (!s.open) return;
  SaveNow(s);
  CloseDatabase(s);
  s.values.clear();
  s.dirty.clear();
  s.path.clear();
  s.open = false;
}

bool Store::IsOpen() { return S().open; }
bool Store::IsPersistent() { return S().open && S().db != nullptr; }

int Store::GetInt(std::string_view key) {
  State& s = Ready();
  const auto it = s.values.find(key);
  return it == s.values.end() ? 0 : it->second;
}

void Store::SetInt(std::string_view key, int value) {
  State& s = Ready();
  auto it = s.values.find(key);
  if (it != s.values.end()) {
    if (it->second == value) return;
    it->second = value;
  } else {
    it = s.values.emplace(std::string(key), value).first;
  }
  s.dirty.insert(it->first);
}

bool Store::HasKey(std::string_view key) {
  State& s = Ready();
  return s.values.find(key) != s.values.end();
}

bool Store::Save() { return SaveNow(Ready()); }

bool Store::HasUnsavedChanges() { return S().open && !S().dirty.empty(); }

std::string Store::DatabasePath() {
  State& s = Ready();
  return s.db ? s.path : std::string();
}

}  // namespace engine
