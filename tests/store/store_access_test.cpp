// A save that cannot be written, a save that fails half-way, and the reminder listing, which
// must only ever read, and only our own files.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/device/notifications.h"
#include "tests/store/store_fixture.h"

using namespace engine;
using namespace store_test;

namespace {

// Runs `body` in a child process and gives back its exit status (-1 when it did not exit).
template <class F>
int InChild(F body) {
  const pid_t pid = fork();
  if (pid == 0) {
    Log::ToStdout(false);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Makes the folder unwritable for the child: another user's save (the superuser may write
// anywhere, so a child of the superuser becomes "nobody"), or a folder and file without write
// permission.
bool BecomeAReader(const fs::path& folder) {
  if (geteuid() == 0) return setgid(65534) == 0 && setuid(65534) == 0;
  fs::permissions(folder / Store::kFileName, fs::perms::owner_read);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  return true;
}

}  // namespace

// Another user's save, or a locked-down folder: the game plays with what is stored, says once
// that changes cannot be kept, and its saves neither pretend to succeed nor repeat the warning.
TEST_F(StoreFixture, AReadOnlySaveIsReadAndPlayedWith) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("mLevel", 5);
  Store::SetInt("SoundState", 1);
  ASSERT_TRUE(Store::Save());
  Store::Close();
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  const std::string before = ReadFile(db);
  const int status = InChild([&] {
    if (!BecomeAReader(dir)) return 20;
    Log::ClearCapture();
    Log::ResetCounts();
    if (!Store::Open(dir.string())) return 21;
    if (Store::GetInt("mLevel") != 5 || Store::GetInt("SoundState") != 1) return 22;
    if (!Store::IsReadOnly() || Store::IsPersistent()) return 23;
    if (Log::CountContaining("cannot be written here") != 1 || Log::ErrorCount() != 0) return 24;
    Store::SetInt("mLevel", 6);
    if (Store::GetInt("mLevel") != 6) return 25;  // the run goes on with its own changes
    if (Store::Save()) return 26;                 // but never claims to have kept them
    Store::Close();
    if (Log::Captured().size() != 1) return 27;   // said once
    return 0;
  });
  EXPECT_EQ(status, 0);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(ReadFile(db) == before) << "the file was changed";
  EXPECT_EQ(OnDisk(db, "mLevel"), 5);
}

// A read-only folder holding the file and a write-ahead log with commits in it, but no index for
// the log (one cannot be made there): the values the log committed are the ones played. The
// reminders stay in memory for the run without a fault: the store's one warning says it all.
TEST_F(StoreFixture, AReadOnlySaveWithALogReadsWhatWasCommittedAndWarnsOnce) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("mLevel", 3);
  Store::SetInt("SoundState", 1);
  ASSERT_TRUE(Store::Save());
  Store::Close();  // the file holds level 3
  const fs::path folder = dir / "read-only";
  fs::create_directories(folder);
  {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c, "PRAGMA wal_autocheckpoint=0; UPDATE settings SET value = 8 WHERE key = 'mLevel'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // as a copy of the game killed after its save leaves them: level 8 only in the log
    fs::copy_file(db, folder / Store::kFileName);
    fs::copy_file(db.string() + "-wal", folder / (std::string(Store::kFileName) + "-wal"));
    sqlite3_close(c);
  }
  ASSERT_GT(fs::file_size(folder / (std::string(Store::kFileName) + "-wal")), 0u);
  for (const fs::path& p : {dir, folder})
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  for (const auto& e : fs::directory_iterator(folder))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const int status = InChild([&] {
    if (!BecomeAReader(folder)) return 20;
    Log::ClearCapture();
    Log::ResetCounts();
    if (!Store::Open(folder.string())) return 21;
    if (Store::GetInt("mLevel") != 8) return 22;  // not the 3 of the file without its log
    if (Store::GetInt("SoundState") != 1 || !Store::IsReadOnly()) return 23;
    {
      DesktopNotificationScheduler reminders;
      Notification n;
      n.id = 1;
      n.delay = std::chrono::seconds(60);
      reminders.Schedule(n);
      if (reminders.Scheduled().size() != 1) return 24;  // kept for the run
      reminders.CancelAll();
    }
    Store::Close();
    if (Log::ErrorCount() != 0) return 25;
    if (Log::Captured().size() != 1 || Log::CountContaining("Warning: ") != 1) return 26;  // one warning in all
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(folder / (std::string(Store::kFileName) + "-shm")));
}

// A full disk at start-up (here: no file may grow past 4 KB, so the log's index cannot be
// made): the file is read and played with, one warning says changes may not last, each save
// tries again, a failing save is one fault line however often it is tried, and once the disk
// has room the next save keeps everything.
TEST_F(StoreFixture, AFullDiskKeepsTheSavesValuesAndEachSaveTriesAgain) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("mLevel", 3);
  ASSERT_TRUE(Store::Save());
  Store::Close();
  const int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 30;
    Log::ClearCapture();
    Log::ResetCounts();
    if (!Store::Open(dir.string())) return 31;
    if (Store::GetInt("mLevel") != 3) return 32;
    if (!Store::IsWaitingToWrite() || Store::IsReadOnly() || Store::IsPersistent()) return 33;
    if (Log::CountContaining("Warning: ") != 1 || Log::CountContaining("changes may not last") != 1) return 34;
    if (Log::ErrorCount() != 0) return 35;
    Store::SetInt("mLevel", 4);
    for (int i = 0; i < 3; ++i)
      if (Store::Save()) return 36;
    if (Log::ErrorCount() != 1) return 37;  // one fault line, not one a try
    const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &room) != 0) return 38;
    if (!Store::Save() || !Store::IsPersistent()) return 39;
    if (!Log::Contains("can be written again")) return 40;
    Store::Close();
    return Log::ErrorCount() == 1 ? 0 : 41;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(OnDisk(db, "mLevel"), 4);
}

// A write that fails part-way (the file may not grow past 4 KB: a full disk), while a new file is set up
// or while a save commits, names the write's own error, not what the clean-up after it said.
TEST_F(StoreFixture, AFailedWriteReportsItsOwnError) {
  auto limitFileSize = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{4096, 4096};
    return setrlimit(RLIMIT_FSIZE, &none) == 0;
  };
  auto saysTheWritesError = [] {
    if (Log::ErrorCount() != 1) return false;
    const std::string line = Log::Captured().back();
    return line.find("not an error") == std::string::npos && line.find("cannot rollback") == std::string::npos &&
           (line.find("disk") != std::string::npos || line.find("I/O") != std::string::npos);
  };
  const int settingUp = InChild([&] {
    Log::ClearCapture();
    Log::ResetCounts();
    if (!limitFileSize()) return 30;
    if (Store::Open((dir / "new").string())) return 31;
    return saysTheWritesError() ? 0 : 32;
  });
  EXPECT_EQ(settingUp, 0) << "setting a new file up";

  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("k", 1);
  ASSERT_TRUE(Store::Save());
  const int saving = InChild([&] {
    Log::ClearCapture();
    Log::ResetCounts();
    for (int i = 0; i < 2000; ++i) Store::SetInt("a long key to fill pages " + std::to_string(i) + std::string(200, 'x'), i);
    if (!limitFileSize()) return 30;
    if (Store::Save()) return 31;
    return saysTheWritesError() ? 0 : 32;
  });
  EXPECT_EQ(saving, 0) << "saving";
}

// Listing the reminders reads: a file of another program is left byte for byte as it was, a
// missing file is not made, and our own file's reminders are listed.
TEST_F(StoreFixture, ListingRemindersOnlyReadsAndOnlyOurFiles) {
  {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(c);
  }
  const std::string foreign = ReadFile(db);
  EXPECT_TRUE(ListScheduledIn(dir.string()).empty());
  EXPECT_TRUE(ReadFile(db) == foreign) << "another program's file was changed";
  EXPECT_FALSE(fs::exists(dir / "notifications.sqlite"));

  fs::remove(db);
  const fs::path empty = dir / "empty";
  EXPECT_TRUE(ListScheduledIn(empty.string()).empty());
  EXPECT_FALSE(fs::exists(empty)) << "listing made a folder";

  ASSERT_TRUE(Store::Open(dir.string()));
  {
    DesktopNotificationScheduler scheduler(Store::DatabasePath(), [] { return std::int64_t{1000}; });
    Notification n;
    n.id = 3;
    n.delay = std::chrono::seconds(60);
    n.title = "Stampedo";
    n.message = "back";
    scheduler.Schedule(n);
  }
  const auto listed = ListScheduledIn(dir.string());  // while the game has the file open
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].notification.id, 3);
  EXPECT_EQ(listed[0].dueAt, 1060);
  Store::Close();  // the game ended: its log is folded into the file and removed
  ASSERT_FALSE(fs::exists(dir / (std::string(Store::kFileName) + "-wal")));
  EXPECT_EQ(ListScheduledIn(dir.string()).size(), 1u);
  EXPECT_FALSE(fs::exists(dir / (std::string(Store::kFileName) + "-wal"))) << "listing made files";
  EXPECT_FALSE(fs::exists(dir / (std::string(Store::kFileName) + "-shm"))) << "listing made files";
}
