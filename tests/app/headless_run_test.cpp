// The executable, run as a player or a script would: headless runs exit 0, --help explains every
// option, a bad option is refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/run_binary.h"

using app_test::Outcome;
using app_test::Stampedo;

// The data folder has a fixed name and is not removed here, so a save from an earlier test run may
// be present; the checks use just the exit code and the frame count.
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
  // In turn: an unknown option, a missing value, a value that is no number, and a negative seed.
  // Exit code 2 keeps a refusal apart from success and from the -1 of a launch that failed.
  for (const char* args : {"--frobnicate", "--frames", "--frames ten", "--seed -1"}) {
    SCOPED_TRACE(args);
    const Outcome run = Stampedo(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage: stampedo"), std::string::npos) << run.output;
  }
}
