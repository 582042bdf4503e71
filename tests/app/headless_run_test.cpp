// The executable, run as a player or a script would: headless runs exit 0, --help explains every
// option, a bad option is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The game binary sits next to the test binary in the build folder.
std::string GameBinary() {
  std::array<char, 4096> self{};
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string path(self.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "stampedo";
}

struct Outcome {
  int exitCode;
  std::string output;
};

Outcome Stampedo(const std::string& args) {
  const std::string command = "'" + GameBinary() + "' " + args + " 2>&1";
  Outcome run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

TEST(HeadlessRunTest, RunsTheGivenFramesAndExitsZero) {
  const std::string dataDir = ::testing::TempDir() + "stampedo-headless-test";
  const Outcome run = Stampedo("--headless --frames 30 --seed 7 --data-dir '" + dataDir + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Ran 30 frames"), std::string::npos) << run.output;
}

TEST(HeadlessRunTest, HelpExplainsEveryOption) {
  const Outcome run = Stampedo("--help");
  EXPECT_EQ(run.exitCode, 0);
  for (const char* option : {"--headless", "--frames N", "--seed S", "--data-dir DIR", "--help"})
    EXPECT_NE(run.output.find(option), std::string::npos) << option << " is not explained:\n" << run.output;
}

TEST(HeadlessRunTest, BadOptionsAreRefusedWithTheHelp) {
  for (const char* args : {"--frobnicate", "--frames", "--frames ten", "--seed -1"}) {
    SCOPED_TRACE(args);
    const Outcome run = Stampedo(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage: stampedo"), std::string::npos) << run.output;
  }
}
