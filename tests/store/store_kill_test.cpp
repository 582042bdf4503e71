// A writer killed with SIGKILL at an arbitrary moment (opening, writing, committing) must leave
// the file whole, with the values of one complete save: never half of one, never an older one
// than a save that had returned.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "tests/store/store_fixture.h"

using namespace engine;
using namespace store_test;

namespace {

// The child: saves round after round three keys that must always agree, and reports each round
// on the pipe once its save has returned.
[[noreturn]] void WriterChild(const std::string& folder, int reportFd) {
  Log::ToStdout(false);
  if (!Store::Open(folder)) _exit(3);
  int round = Store::GetInt("round");
  for (int i = 0; i < 100000; ++i) {
    ++round;
    Store::SetInt("round", round);
    Store::SetInt("double", 2 * round);
    Store::SetInt("negated", -round);
    if (!Store::Save()) _exit(4);
    if (write(reportFd, &round, sizeof round) != sizeof round) _exit(5);
  }
  _exit(0);
}

int LastReported(int fd) {
  int last = -1, v = 0;
  while (read(fd, &v, sizeof v) == sizeof v) last = v;
  return last;
}

}  // namespace

TEST_F(StoreFixture, KilledWriterNeverDamagesTheStore) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayMicros(0, 25000);
  int previous = 0;
  int killedMidRun = 0;
  for (int attempt = 0; attempt < 120; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    Store::Close();  // never share a connection across fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriterChild(dir.string(), fds[1]);
    }
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killedMidRun;
    else ASSERT_TRUE(WIFEXITED(status)) << "writer failed with " << WEXITSTATUS(status);
    const int reported = LastReported(fds[0]);
    close(fds[0]);

    ASSERT_TRUE(Store::Open(dir.string()));
    ASSERT_EQ(Log::ErrorCount(), 0u) << (Log::Captured().empty() ? "" : Log::Captured().back());
    ASSERT_TRUE(MovedAside().empty());
    const int round = Store::GetInt("round");
    EXPECT_EQ(Store::GetInt("double"), 2 * round);
    EXPECT_EQ(Store::GetInt("negated"), -round);
    // Every save that returned is there; at most the one in flight beyond it.
    const int floor = reported >= 0 ? reported : previous;
    EXPECT_GE(round, floor);
    EXPECT_LE(round, floor + 1);
    previous = round;
  }
  Store::Close();
  EXPECT_EQ(IntegrityOf(db), "ok");
  EXPECT_GT(previous, 0);          // the writers got work done between kills
  EXPECT_GT(killedMidRun, 100);    // and were killed while working, not after
}
