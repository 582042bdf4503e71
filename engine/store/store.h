// The stored settings: integers under string keys that outlive every scene and every launch.
//
// Reads and writes go to memory; the values live in an SQLite database in the data folder
// (engine::DataDir(), or the folder given to Open). Save() commits every write made since the
// last save in one transaction, so a process killed at any moment leaves either all the old or
// all the new values. The store also saves by itself when a scene is left, when the application
// loses focus, and when the engine or the process ends. Writes after the last save are lost if
// the process is killed.
//
// Any number of copies of the game may run at once on one folder: the file is judged and set up
// inside one transaction under SQLite's locks, and opening waits for another copy's lock. A
// database file that is damaged or that another program made is moved aside under a new name
// (an error line gives both names) and the game starts with defaults; never while another copy
// has it open (a lock file beside it, "settings.sqlite.lock", tells). A file that cannot be
// written (another user's, a read-only folder) is read: the game plays with its values, one
// warning says changes last for this run, and saves do nothing and return false. What a log
// beside it holds counts, also where no index file can be made for it. A file that cannot be
// written now (a full disk) is read as well: one warning says changes may not last, and each
// save tries to write it again. A value of the wrong type in the file costs only its own key
// (it reads as never written, an error line names it, and a file that can be written is mended,
// with the file as found kept beside it as for a damaged one). While saves keep failing the same
// way, the failure is said once.
//
// Main thread only. The first call of any function opens the store in engine::DataDir().
#pragma once
#include <string>
#include <string_view>

namespace engine {

class Store {
 public:
  static constexpr const char* kFileName = "settings.sqlite";

  // Opens the store in `folder` (created if missing), saving and closing any open one first.
  // False when no database could be opened there: the store then keeps values in memory only,
  // for this run, and an error line says why.
  static bool Open(const std::string& folder);
  // Saves and closes. The next call of any function opens it again in engine::DataDir().
  static void Close();
  static bool IsOpen();
  // A database backs the open store and takes its saves (false after a failure to open one,
  // and for a file that is only read).
  static bool IsPersistent();
  // The open store's values come from a file that cannot be written here.
  static bool IsReadOnly();
  // The open store's values come from a file that could be read but not written (a full disk):
  // each save tries to write it again, and fails, with one error line, while it cannot.
  static bool IsWaitingToWrite();
  // `file` is a settings file of this game: read only, never created or changed.
  static bool IsOurs(const std::string& file);
  // An SQLite URI that opens `file` to read only, making no file beside it (open it with
  // SQLITE_OPEN_URI).
  static std::string ReadOnlyUri(const std::string& file);

  static int GetInt(std::string_view key);  // 0 for a key never written
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);

  // Makes every write since the last save durable, all or nothing. False, with an error line,
  // when it could not; the writes stay pending and the next save tries again.
  static bool Save();
  static bool HasUnsavedChanges();

  // The database file, for services that keep tables of their own in it through their own
  // connection ("" when the store runs in memory). Take the path from here, which sets the
  // file up, rather than building it. The store's own table is "settings"; leave it alone.
  // Other tables travel with the file, also when a damaged file is moved aside.
  static std::string DatabasePath();
};

}  // namespace engine
