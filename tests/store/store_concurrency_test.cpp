// Several copies of the game on one save: many processes open the same fresh folder at the same
// moment, while another lists the reminders. None may fall back to memory, none may move
// another's file aside, and every value each one saved must be there afterwards. And a file is
// never moved aside while another copy holds it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/device/notifications.h"
#include "tests/store/store_fixture.h"

using namespace engine;
using namespace store_test;

namespace {

// What a copy reports through its exit status.
enum CopyStatus { kSaved = 0, kMemoryOnly = 10, kSaveFailed = 11, kComplained = 12, kListed = 13, kNoBarrier = 14 };

// A copy of the game: waits until every copy is ready, opens the store, writes its own key and
// the shared one, saves, closes.
[[noreturn]] void Copy(const std::string& folder, int barrier, int index, bool lister) {
  Log::ToStdout(false);
  char go = 0;
  if (read(barrier, &go, 1) != 0) _exit(kNoBarrier);  // the parent closes its end: all start at once
  if (lister) {
    ListScheduledIn(folder);  // `stampedo --notifications` while the game starts
    _exit(Log::ErrorCount() == 0 ? kListed : kComplained);
  }
  if (!Store::Open(folder) || !Store::IsPersistent()) _exit(kMemoryOnly);
  Store::SetInt("copy " + std::to_string(index), index + 1);
  Store::SetInt("InterstitialAd", Store::GetInt("InterstitialAd") + 1);
  if (!Store::Save()) _exit(kSaveFailed);
  Store::Close();
  _exit(Log::ErrorCount() == 0 ? kSaved : kComplained);
}

}  // namespace

// 40 rounds of 8 copies: 1120 pairs of copies starting together. A race that hits one pair in 25
// (as two copies started 200 times lost a save 9 times) goes unseen with odds of 0.96^1120.
TEST_F(StoreFixture, ManyCopiesStartingTogetherOnAFreshFolderKeepEveryValue) {
  constexpr int kRounds = 40;
  constexpr int kCopies = 8;
  Store::Close();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path folder = dir / ("round" + std::to_string(round));  // not made yet: the copies make it
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<pid_t> children;
    for (int i = 0; i <= kCopies; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(fds[1]);
        Copy(folder.string(), fds[0], i, i == kCopies);
      }
      children.push_back(pid);
    }
    close(fds[0]);
    close(fds[1]);  // go
    for (std::size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(i) == kCopies ? kListed : kSaved) << "copy " << i;
    }
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    const fs::path file = folder / Store::kFileName;
    for (int i = 0; i < kCopies; ++i) EXPECT_EQ(OnDisk(file, "copy " + std::to_string(i)), i + 1) << "copy " << i;
    // Each copy adds to what it read when it opened; the last save wins, as on one device.
    EXPECT_GE(OnDisk(file, "InterstitialAd").value_or(0), 1);
    EXPECT_EQ(IntegrityOf(file), "ok");
    if (HasFailure()) break;
  }
}

// A file that this copy finds damaged or foreign stays where it is while another copy has the
// folder's store open (it holds the lock file shared); once that copy is gone, it is moved aside.
TEST_F(StoreFixture, AFileIsNeverMovedAsideWhileAnotherCopyHasItOpen) {
  WriteFile(db, "not a database, or one the other copy still reads");
  const fs::path lockFile = dir / "settings.sqlite.lock";
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_SH), 0);  // another copy of the game, running

  EXPECT_FALSE(Store::Open(dir.string()));
  EXPECT_TRUE(MovedAside().empty());
  EXPECT_TRUE(Log::Contains("another copy of the game has it open, so it stays where it is")) << Log::Captured().back();
  EXPECT_EQ(ReadFile(db), "not a database, or one the other copy still reads");
  Store::Close();

  close(other);  // that copy ended
  EXPECT_TRUE(Store::Open(dir.string()));
  EXPECT_TRUE(Store::IsPersistent());
  EXPECT_EQ(MovedAside().size(), 1u);
}
