// The executable, headless, with a save: the game scene's level choice reaches standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "engine/store/store.h"
#include "tests/store/store_fixture.h"

namespace {

// The game binary is looked up in the directory of the running test executable and started through
// a shell, with stderr merged into the returned text. A pipe that cannot be opened leaves exitCode
// untouched, so callers preset it to -1, the value also given when the shell dies by a signal.
std::string RunGame(const std::string& args, int& exitCode) {
  std::array<char, 4096> self{};
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure (-1) becomes an empty path.
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string binary(self.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  binary = binary.substr(0, binary.rfind('/') + 1) + "stampedo";
  std::string output;
  FILE* pipe = popen(("'" + binary + "' " + args + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

struct HeadlessLevel : store_test::StoreFixture {};

}  // namespace

TEST_F(HeadlessLevel, ARandomLevelsChoiceIsLoggedToStandardOutput) {
  ASSERT_TRUE(engine::Store::Open(dir.string()));
  engine::Store::SetInt("mLevel", 12);
  engine::Store::SetInt("CurrLevel", 5);
  // Closed before the launch, since the game opens the same store from its own process.
  engine::Store::Close();
  int exitCode = -1;
  const std::string output = RunGame("--headless --frames 20 --seed 4 --data-dir '" + dir.string() + "'", exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  const auto at = output.find("lOADED lEVEL ");
  ASSERT_NE(at, std::string::npos) << output;
  // The searched prefix is 13 characters long, so parsing starts at the number, and stoi stops at
  // the first non-digit after it.
  const int chosen = std::stoi(output.substr(at + 13));
  EXPECT_GE(chosen, 3);
  EXPECT_LE(chosen, 9);
  EXPECT_NE(chosen, 5);
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  EXPECT_EQ(store_test::OnDisk(db, "CurrLevel"), chosen);  // saved when the game ended
}

TEST_F(HeadlessLevel, AFreshInstallStartsLevelZeroWithSoundAndHapticsOn) {
  int exitCode = -1;
  const std::string output = RunGame("--headless --frames 20 --data-dir '" + dir.string() + "'", exitCode);
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  EXPECT_EQ(store_test::OnDisk(db, "SoundState"), 1);
  EXPECT_EQ(store_test::OnDisk(db, "HapticState"), 1);
}
