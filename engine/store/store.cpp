#include "engine/store/store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"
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
  bool readOnly = false;      // the file is read, never written: changes last for this run
  bool retryWrite = false;    // the file was read but could not be written (a full disk): each save tries again
  std::string lastFailure;    // the failed save's line already logged; said again only after a success
  int lockFd = -1;            // the folder's lock file, held shared while the file is open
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
  int code = SQLITE_OK;  // SQLite's extended result code of the step that failed
};

Outcome Classify(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Outcome::Damaged : Outcome::Unavailable;
}

Opened Fail(sqlite3* db, int rc, const std::string& what) {
  // The connection's message belongs to its last call; only trust it when that call was this one.
  const bool own = db && sqlite3_extended_errcode(db) == rc;
  return {Classify(rc), what + ": " + (own ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc};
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

// The check's complaint about a value of the wrong type in our own table: the file itself is
// whole, and the rows are judged one by one when they are read.
bool IsAValueOfTheWrongType(const std::string& line) {
  for (const char* column : {" value in settings.key", " value in settings.value"}) {
    const std::size_t at = line.find(column);
    if (at == std::string::npos || at + std::strlen(column) != line.size()) continue;
    const std::string kind = line.substr(0, at);
    if (kind == "NULL" || kind.rfind("non-", 0) == 0) return true;
  }
  return false;
}

Opened CheckIntegrity(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "integrity check");
  std::string first;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(st, 0);
    const std::string line = text ? reinterpret_cast<const char*>(text) : "";
    if (line == "ok" || IsAValueOfTheWrongType(line)) continue;
    first = line;
    break;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(db, rc, "integrity check");
  if (!first.empty()) {
    // The report lists every broken page; its start is enough for a log line.
    std::replace(first.begin(), first.end(), '\n', ' ');
    if (first.size() > 160) first = first.substr(0, 160) + "...";
    return {Outcome::Damaged, "integrity check: " + first};
  }
  return {};
}

// Text from the file, fit for a log line: control bytes escaped, and cut short.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 40)) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return text.size() > 40 ? out + "..." : out;
}

// What a column of the current row holds, for a log line.
std::string Found(sqlite3_stmt* st, int column) {
  const int bytes = sqlite3_column_bytes(st, column);
  switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return "the whole number " + std::to_string(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "the real number %.17g", sqlite3_column_double(st, column));
      return buf;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
      return "the text '" + Printable(std::string_view(text ? text : "", static_cast<std::size_t>(bytes))) + "'";
    }
    default: return "a blob of " + std::to_string(bytes) + " bytes";
  }
}

// A row that is not a text key with a whole-number value: it is passed over, and its key reads
// as never written.
struct BadRow {
  std::int64_t rowid = 0;
  std::string line;  // names the key and what was found
};

Opened LoadValues(sqlite3* db, std::map<std::string, int, std::less<>>& out, std::vector<BadRow>& bad) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, value, rowid FROM settings", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    // Our header but no table of ours (SQLITE_ERROR): the file is not what it claims to be.
    const Outcome o = (rc & 0xff) == SQLITE_ERROR ? Outcome::Damaged : Classify(rc);
    return {o, std::string("settings table: ") + sqlite3_errmsg(db)};
  }
  out.clear();
  bad.clear();
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
      bad.push_back({sqlite3_column_int64(st, 2), "a key that is not text (" + Found(st, 0) + ")"});
      continue;
    }
    const auto* key = static_cast<const char*>(sqlite3_column_blob(st, 0));
    const std::string name(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    if (sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      bad.push_back({sqlite3_column_int64(st, 2), "'" + Printable(name) + "' holds " + Found(st, 1) + ", not a whole number"});
      continue;
    }
    const std::int64_t v = sqlite3_column_int64(st, 1);
    const std::int64_t clamped = std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    out[name] = static_cast<int>(clamped);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return Fail(db, rc, "reading the settings");
  return {};
}

// How long opening waits for another copy of the game that holds the file's lock (setting the
// file up, saving); afterwards a save waits less, so a stuck lock shows as a failed save.
constexpr int kOpenBusyMs = 10000;
constexpr int kSaveBusyMs = 2000;

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// A file that cannot be written here (another user's, a locked-down device's): opened to read.
bool IsNotWritable(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_AUTH;
}

// `path` as an SQLite URI with the given query.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?" + query;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// A name beside `path` for a file as it was found, that no file has yet.
std::string AsideName(const std::string& path) {
  const std::string stem = path + ".damaged-" + Timestamp();
  std::string target = stem;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = stem + "-" + std::to_string(n);
  return target;
}

// Copies the file and its write-ahead log, byte for byte, to `target` (the caller holds the
// write lock, so no copy of the game changes them meanwhile).
bool CopyFileAside(const std::string& path, const std::string& target, std::string& error) {
  std::error_code ec;
  fs::copy_file(path, target, ec);
  if (!ec && fs::exists(path + "-wal")) fs::copy_file(path + "-wal", target + "-wal", ec);
  if (!ec) return true;
  error = ec.message();
  fs::remove(target, ec);
  fs::remove(target + "-wal", ec);
  return false;
}

// Rows that cannot be read as a setting: their keys read as never written, and each gets one
// line. A file that can be written is mended inside the judging transaction: the file as found is
// copied beside it first, then those rows go, so the repair happens once.
Opened PassOverBadRows(sqlite3* db, const std::string& path, const std::vector<BadRow>& bad, bool write) {
  if (bad.empty()) return {};
  std::string kept, error;
  if (write) {
    const std::string target = AsideName(path);
    if (CopyFileAside(path, target, error)) kept = target;
  }
  for (const BadRow& row : bad)
    Log::Error("Stored settings file '" + path + "': " + row.line + "; it reads as 0 (never written)" +
               (kept.empty() ? std::string(write ? "; the file as found could not be copied aside (" + error + ")" : "")
                             : "; the file as found is kept as '" + kept + "'"));
  if (kept.empty()) return {};  // never mended without a copy of what was there
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "DELETE FROM settings WHERE rowid = ?1", -1, &st, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "mending the settings");
  for (const BadRow& row : bad) {
    sqlite3_bind_int64(st, 1, row.rowid);
    if ((rc = sqlite3_step(st)) != SQLITE_DONE) break;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? Opened{} : Fail(db, rc, "mending the settings");
}

// Reads the header, judges the file and, when it is new, sets it up: all in one transaction, so
// no other copy of the game can see it half made or make it at the same time. Then loads every
// value. `write` false: the file is only read, and a new one is not set up.
Opened JudgeAndLoad(State& s, sqlite3* db, const std::string& path, bool write) {
  int rc = Exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (rc != SQLITE_OK) return Fail(db, rc, write ? "locking the file" : "reading the file");
  auto fail = [&](Opened r) {
    Exec(db, "ROLLBACK");
    return r;
  };
  std::int64_t appId = 0, objects = 0;
  if ((rc = QueryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK) return fail(Fail(db, rc, "header"));
  if ((rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK) return fail(Fail(db, rc, "schema"));
  const bool fresh = appId == 0 && objects == 0;
  if (!fresh && appId != kApplicationId) return fail({Outcome::Damaged, "not a settings file of this game"});
  if (fresh) {
    s.values.clear();
    if (!write) return fail({});  // nothing stored yet, and nothing can be
    const std::string sql = "PRAGMA application_id=" + std::to_string(kApplicationId) + "; " + kCreateSchema;
    if ((rc = Exec(db, sql.c_str())) != SQLITE_OK) return fail(Fail(db, rc, "creating the settings table"));
  } else {
    if (Opened r = CheckIntegrity(db); r.outcome != Outcome::Ok) return fail(r);
    std::vector<BadRow> bad;
    if (Opened r = LoadValues(db, s.values, bad); r.outcome != Outcome::Ok) return fail(r);
    if (Opened r = PassOverBadRows(db, path, bad, write); r.outcome != Outcome::Ok) return fail(r);
  }
  if ((rc = Exec(db, "COMMIT")) != SQLITE_OK) return fail(Fail(db, rc, "setting the file up"));
  return {};
}

// Switches the file to the write-ahead log, which keeps the old values intact until a commit is
// complete. Changing the mode needs every other connection out of the way for a moment; SQLite
// answers "busy" at once in some of those cases, so the wait is ours.
Opened UseWriteAheadLog(sqlite3* db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyMs);
  for (;;) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    std::string mode;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(st, 0);
      mode = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK && mode == "wal") return {};
    if (rc != SQLITE_OK && !IsBusy(rc)) return Fail(db, rc, "journal mode");
    if (std::chrono::steady_clock::now() >= deadline)
      return {Outcome::Unavailable, "journal mode: the file stayed locked by another program"};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The file's header names this game (read from the bytes: SQLite itself may need to write an
// index beside the file before it reads one).
bool HeaderIsOurs(const std::string& path) {
  unsigned char header[100] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool whole = std::fread(header, 1, sizeof header, f) == sizeof header;
  std::fclose(f);
  const std::uint32_t id = (std::uint32_t{header[68]} << 24) | (std::uint32_t{header[69]} << 16) |
                           (std::uint32_t{header[70]} << 8) | header[71];
  return whole && std::memcmp(header, "SQLite format 3", 16) == 0 && id == static_cast<std::uint32_t>(kApplicationId);
}

// A disk that is full or fails to write: the file may still be read.
bool IsFullOrFailing(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// Opens `file` to read only and loads its values; the connection stays in `s.db` on success.
Opened ReadWith(State& s, const std::string& uri, const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    Opened r{Outcome::Unavailable, std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc};
    sqlite3_close_v2(db);
    return r;
  }
  s.db = db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kOpenBusyMs);
  Opened r = JudgeAndLoad(s, db, path, false);
  if (r.outcome != Outcome::Ok) CloseDatabase(s);
  return r;
}

// Reads the values committed to `path` without writing anything beside it: as usual (which
// needs the log's index file), else from a private copy of the file and its log when a log is
// there (a read-only folder holding a log but no index: the log's commits count), else as a file
// nothing else changes. A copy's connection is closed once read.
Opened ReadCommitted(State& s, const std::string& path) {
  Opened r = ReadWith(s, FileUri(path, "mode=ro"), path);
  if (r.outcome != Outcome::Unavailable) return r;
  std::error_code ec;
  if (fs::file_size(path + "-wal", ec) == 0 || ec) return ReadWith(s, FileUri(path, "immutable=1"), path);
  std::string folder = (fs::temp_directory_path(ec) / "stampedo-read-XXXXXX").string();
  if (ec || !mkdtemp(folder.data())) return {Outcome::Unavailable, "no private folder to read a copy of the file in"};
  const std::string copy = (fs::path(folder) / Store::kFileName).string();
  fs::copy_file(path, copy, ec);
  if (!ec) fs::copy_file(path + "-wal", copy + "-wal", ec);
  if (ec) r = {Outcome::Unavailable, "copying the file to read it: " + ec.message()};
  else r = ReadWith(s, FileUri(copy, "mode=ro"), path);
  CloseDatabase(s);
  fs::remove_all(folder, ec);
  return r;
}

// Opens `path` as our database, creating it when the file is new or empty. A file that cannot
// be written is opened to read: the game plays with what it holds (`s.readOnly`).
Opened OpenDatabase(State& s, const std::string& path) {
  s.readOnly = false;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Opened r;
  if (rc == SQLITE_OK) {
    s.db = db;
    sqlite3_extended_result_codes(db, 1);
    // Another copy of the game may hold the lock while it sets the file up or saves.
    sqlite3_busy_timeout(db, kOpenBusyMs);
    r = sqlite3_db_readonly(db, "main") == 1 ? Opened{Outcome::Unavailable, "read-only"} : JudgeAndLoad(s, db, path, true);
    if (r.outcome == Outcome::Ok) r = UseWriteAheadLog(db);
    if (r.outcome == Outcome::Ok) {
      // FULL makes a commit durable once Save returns.
      if ((rc = Exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) r = Fail(db, rc, "synchronous mode");
      else if ((rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr)) != SQLITE_OK)
        r = Fail(db, rc, "preparing the write");
    }
    rc = r.code;
  } else {
    r = {Outcome::Unavailable, std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
    if (db) rc = sqlite3_extended_errcode(db);
    sqlite3_close_v2(db);
  }
  if (r.outcome == Outcome::Ok) {
    sqlite3_busy_timeout(s.db, kSaveBusyMs);
    s.path = path;
    return r;
  }
  if (r.outcome == Outcome::Damaged) return r;
  // Not writable here, or not now (a full disk)? Read what is there and play with it.
  // (A new file that could not be set up holds nothing to play with: that stays a failure.)
  const bool notWritable = r.reason == "read-only" || IsNotWritable(rc);
  const bool full = !notWritable && IsFullOrFailing(rc);
  if (!std::filesystem::exists(path) || (!notWritable && !(full && HeaderIsOurs(path)))) return r;
  CloseDatabase(s);
  Opened read = ReadCommitted(s, path);
  if (read.outcome == Outcome::Damaged) return read;
  if (read.outcome != Outcome::Ok) return r;
  s.path = path;
  if (notWritable) {
    s.readOnly = true;
  } else {
    CloseDatabase(s);  // each save opens it again to write
    s.retryWrite = true;
    read.reason = r.reason;
  }
  return read;
}

// Opens the file `path` names to write again, after it was only read (a full disk), keeping the
// values in memory: those are the run's. False with `why` set when it still cannot be written.
bool ReopenToWrite(State& s, std::string& why) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    why = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return false;
  }
  s.db = db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kSaveBusyMs);
  std::int64_t appId = 0;
  Opened r;
  if ((rc = QueryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK) r = Fail(db, rc, "header");
  else if (appId != kApplicationId) r = {Outcome::Damaged, "it is no longer a settings file of this game"};
  else r = UseWriteAheadLog(db);
  if (r.outcome == Outcome::Ok && (rc = Exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) r = Fail(db, rc, "synchronous mode");
  if (r.outcome == Outcome::Ok &&
      (rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr)) != SQLITE_OK)
    r = Fail(db, rc, "preparing the write");
  if (r.outcome != Outcome::Ok) {
    why = r.reason;
    CloseDatabase(s);
    return false;
  }
  s.retryWrite = false;
  return true;
}

// Renames the damaged file (and its write-ahead log) to a name no file has yet; "" on failure.
std::string MoveAside(const std::string& path, std::string& error) {
  const std::string target = AsideName(path);
  std::error_code ec;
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

// A failed save's line, said once while saves keep failing the same way: the save at the end of
// a run and the engine's and the process's own last saves would repeat it.
bool SaveFailed(State& s, const std::string& line) {
  if (line != s.lastFailure) Log::Error(line);
  s.lastFailure = line;
  return false;
}

bool SaveNow(State& s) {
  if (s.dirty.empty()) return true;
  if (s.readOnly) return false;  // said once, when the store opened
  if (!s.db && s.retryWrite) {
    std::string why;
    if (!ReopenToWrite(s, why)) return SaveFailed(s, "Stored settings could not be saved to '" + s.path + "' (" + why + ")");
    Log::Info("Stored settings file '" + s.path + "' can be written again");
  }
  if (!s.db)
    return SaveFailed(s, "Stored settings could not be saved: no settings file is open (see the error when the store opened)");
  // The error of the step that failed, taken before the rollback replaces the connection's.
  auto fail = [&](const char* what, int rc) {
    const std::string message = Fail(s.db, rc, what).reason;
    sqlite3_reset(s.upsert);
    if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
    return SaveFailed(s, "Stored settings could not be saved to '" + s.path + "' (" + message + ")");
  };
  int rc = Exec(s.db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return fail("begin", rc);
  for (const std::string& key : s.dirty) {
    const auto it = s.values.find(key);
    if (it == s.values.end()) continue;
    sqlite3_bind_text(s.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s.upsert, 2, it->second);
    if ((rc = sqlite3_step(s.upsert)) != SQLITE_DONE) return fail("write", rc);
    sqlite3_reset(s.upsert);
  }
  sqlite3_clear_bindings(s.upsert);
  if ((rc = Exec(s.db, "COMMIT")) != SQLITE_OK) return fail("commit", rc);
  s.dirty.clear();
  s.lastFailure.clear();
  platform::SaveWritten(s.path);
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

// ---- the folder's lock file
//
// Copies of the game hold `settings.sqlite.lock` shared while their file is open. A damaged or
// foreign file is moved aside only by a copy that holds it exclusively, so never while another
// copy has the file open, and the judgement is made again under that lock: another copy may have
// mended the file in between. SQLite's own locks live in the database file and go with it when
// it is moved, so they cannot guard the name; this lock never moves.

void Unlock(State& s) {
  if (s.lockFd >= 0) close(s.lockFd);
  s.lockFd = -1;
}

// Opens the lock file and takes it shared; no lock when there is none to take (a read-only
// folder without one), which leaves every file where it is.
void LockShared(State& s, const std::string& folder) {
  const std::string lockPath = (fs::path(folder) / (std::string(Store::kFileName) + ".lock")).string();
  s.lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (s.lockFd < 0) s.lockFd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (s.lockFd < 0) return;
  // Taken exclusively only while a copy moves a file aside: a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyMs);
  while (flock(s.lockFd, LOCK_SH | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) break;  // no locks here (some network folders): go on
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Moves the damaged file aside and sets up a fresh one, if no other copy has the file open.
// `movedAside` false in the result: the file stayed where it is, and the reason says why.
Opened ReplaceDamaged(State& s, const std::string& path, const Opened& damaged) {
  if (s.lockFd < 0) return {Outcome::Unavailable, damaged.reason + "; left where it is: no lock file can be made beside it"};
  // Another copy may be moving it aside this very moment: a few tries before giving up.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (flock(s.lockFd, LOCK_EX | LOCK_NB) == 0) {
      Opened again = OpenDatabase(s, path);  // judged again: it may have been mended meanwhile
      if (again.outcome == Outcome::Damaged) {
        CloseDatabase(s);
        s.values.clear();
        std::string error;
        const std::string aside = MoveAside(path, error);
        if (aside.empty()) {
          flock(s.lockFd, LOCK_SH);
          return {Outcome::Unavailable, again.reason + "; it cannot be moved aside: " + error};
        }
        Log::Error("Stored settings file '" + path + "' is damaged or not ours (" + again.reason + "); moved it to '" +
                   aside + "' and started with default settings");
        again = OpenDatabase(s, path);
      }
      flock(s.lockFd, LOCK_SH);
      return again;
    }
    flock(s.lockFd, LOCK_SH);  // a failed change of lock may have dropped the shared one
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Opened again = OpenDatabase(s, path);
    if (again.outcome != Outcome::Damaged) return again;
    CloseDatabase(s);
  }
  return {Outcome::Unavailable, damaged.reason + "; another copy of the game has it open, so it stays where it is"};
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
  s.readOnly = false;
  s.retryWrite = false;
  s.lastFailure.clear();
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
  LockShared(s, folder);
  Opened r = OpenDatabase(s, path);
  bool damaged = false;
  if (r.outcome == Outcome::Damaged) {
    CloseDatabase(s);
    s.values.clear();
    r = ReplaceDamaged(s, path, r);
    damaged = r.outcome != Outcome::Ok;
  }
  if (r.outcome != Outcome::Ok) {
    CloseDatabase(s);
    s.values.clear();
    Unlock(s);
    Log::Error("Stored settings file '" + path + (damaged ? "' is damaged or not ours (" : "' cannot be used (") +
               r.reason + "); settings last until the game ends");
    return false;
  }
  if (s.readOnly) {
    Unlock(s);  // a reader never moves anything
    Log::Warning("Stored settings file '" + path +
                 "' cannot be written here: the game plays with the settings it holds, and changes last until the "
                 "game ends");
  }
  if (s.retryWrite)
    Log::Warning("Stored settings file '" + path + "' cannot be written now (" + r.reason +
                 "): the game plays with the settings it holds and tries again at each save; changes may not last");
  return true;
}

void Store::Close() {
  State& s = S();
  if (!s.open) return;
  SaveNow(s);
  CloseDatabase(s);
  Unlock(s);
  s.values.clear();
  s.dirty.clear();
  s.path.clear();
  s.readOnly = false;
  s.retryWrite = false;
  s.open = false;
}

bool Store::IsOpen() { return S().open; }
bool Store::IsPersistent() { return S().open && S().db != nullptr && !S().readOnly; }
bool Store::IsReadOnly() { return S().open && S().readOnly; }
bool Store::IsWaitingToWrite() { return S().open && S().retryWrite && !S().db; }

std::string Store::ReadOnlyUri(const std::string& file) {
  // Without a write-ahead log beside it no copy of the game is writing, and a reader of a file in
  // that mode would make the log and its index: read the file as it stands instead.
  std::error_code ec;
  return FileUri(file, fs::exists(file + "-wal", ec) ? "mode=ro" : "immutable=1");
}

bool Store::IsOurs(const std::string& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  sqlite3* db = nullptr;
  std::int64_t appId = 0;
  const bool ours = sqlite3_open_v2(ReadOnlyUri(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                    nullptr) == SQLITE_OK &&
                    (sqlite3_busy_timeout(db, kSaveBusyMs), QueryInt(db, "PRAGMA application_id", appId) == SQLITE_OK) &&
                    appId == kApplicationId;
  sqlite3_close_v2(db);
  return ours;
}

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
