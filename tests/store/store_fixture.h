// A fresh folder for the store per test, and a second, independent connection to read what is
// really on disk (the store itself answers from memory).
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/store/store.h"

namespace store_test {

namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, the same as an empty file, so a caller who
// cares must check that the file exists.
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  // Replaces the whole file; the bytes are flushed when the stream closes on return.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The value stored on disk under `key`, read through a connection of its own.
inline std::optional<long long> OnDisk(const fs::path& db, const std::string& key) {
  sqlite3* c = nullptr;
  std::optional<long long> out;
  // Without the create flag a missing file fails to open instead of being made, so looking at the
  // disk cannot bring the database into being.
  if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      // The length is passed explicitly, so a key with a NUL byte inside is matched whole and not
      // cut at that byte.
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      // No row leaves the result empty, which lets a test tell a key never saved from one saved as
      // 0.
      if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  }
  // SQLite hands out a handle even when opening fails, so it is closed on both paths.
  sqlite3_close_v2(c);
  return out;
}

inline std::string IntegrityOf(const fs::path& db) {
  sqlite3* c = nullptr;
  std::string out = "cannot open";
  if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // SQLite answers with the single row "ok" for a sound file, otherwise with a description of a
    // problem; only the first row is kept.
    if (sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
      out = sqlite3_errmsg(c);
    // The message above is copied into a string before this, because SQLite's own text does not
    // outlive the statement or connection.
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(c);
  return out;
}

struct StoreFixture : ::testing::Test {
  fs::path dir;
  fs::path db;
  std::string savedDataDir;

  void SetUp() override {
    // The store is static and outlives a test, so one left open must be closed before this test
    // picks its own folder.
    engine::Store::Close();
    savedDataDir = engine::DataDir();
    std::string tmpl = (fs::temp_directory_path() / "stampedo-store-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
    // only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    db = dir / engine::Store::kFileName;
    // Cleared last, so that nothing logged while closing an earlier store counts towards the
    // errors a test expects.
    engine::Log::ClearCapture();
    engine::Log::ResetCounts();
  }
  void TearDown() override {
    // Closing writes any unsaved values, so it has to come before the folder is removed.
    engine::Store::Close();
    engine::SetDataDir(savedDataDir);
    std::error_code ec;
    // Owner rights are added back first, so a folder whose permissions a test took away can still
    // be emptied.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // Files in the folder other than the live database and its log.
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // Files are picked by the ".damaged-" mark in their name; a "-wal" companion is skipped, so
      // one database moved aside counts once.
      if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos) out.push_back(e.path());
    }
    return out;
  }
};

}  // namespace store_test
