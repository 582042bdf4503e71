// The executable as a QA script drives it: a scripted run with its JSON report, a two-minute
// autopilot run that stays clean of faults, a refused input script, and a stop by SIGTERM that
// saves and reports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/app/run_binary.h"
#include "tests/store/store_fixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

extern char** environ;

namespace {

using app_test::GameBinary;
using app_test::Outcome;
using app_test::Stampedo;

class AppRunTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "stampedo-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Data() const { return "'" + (dir / "data").string() + "'"; }
  std::string Report() const { return (dir / "report.json").string(); }
  json ReadReport() const {
    std::ifstream in(Report());
    return json::parse(in, nullptr, false);
  }
};

TEST_F(AppRunTest, AScriptedTapStartsTheRunAndTheReportSaysSo) {
  const fs::path script = dir / "tap.jsonl";
  // Seed 1 lays no door on the right half of the first tiles, into which this run steers.
  std::ofstream(script) << "# start the run, then steer right\n"
                           "{\"frame\": 40, \"tap\": [270, 430]}\n"
                           "{\"time\": 2.5, \"drag\": {\"from\": [270, 300], \"by\": [150, 0], \"frames\": 30}}\n"
                           "{\"time\": 4.5, \"tap\": \"TutorialNextButton\"}\n"   // past the first tutorial stop
                           "{\"time\": 6.0, \"tap\": \"TutorialNextButton\"}\n";  // and the doors stop just after it
  const Outcome run = Stampedo("--headless --frames 420 --seed 1 --data-dir " + Data() + " --input '" + script.string() +
                               "' --report '" + Report() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const json r = ReadReport();
  ASSERT_FALSE(r.is_discarded()) << "the report is JSON";
  EXPECT_EQ(r["scene"], "MainGame");
  EXPECT_EQ(r["frames"], 420);
  EXPECT_EQ(r["seed"], 1);
  EXPECT_EQ(r["faults"], 0) << run.output;
  EXPECT_EQ(r["panels"]["lobby"]["shown"], false);
  EXPECT_EQ(r["panels"]["inRun"]["shown"], true);
  for (const char* panel : {"levelFailed", "levelComplete", "settings"}) EXPECT_EQ(r["panels"][panel]["shown"], false) << panel;
  EXPECT_GT(r["rig"]["distance"].get<double>(), 10.0);
  EXPECT_EQ(r["rig"]["moving"], true);
  EXPECT_GE(r["damage"]["score"].get<int>(), 0);
  EXPECT_GT(r["damage"]["target"].get<int>(), 0);
  const std::string target = std::to_string(r["damage"]["target"].get<int>()) + "$";
  // The bar's label follows the score as its animation ends: some score of this run, out of the target.
  const std::string outOfTarget = "$/" + target;
  bool targetShown = false, barShown = false;
  for (const json& label : r["labels"]) {
    const std::string text = label["text"].get<std::string>();
    targetShown |= text == target;
    const size_t digits = text.find_first_not_of("0123456789");
    barShown |= digits != 0 && digits != std::string::npos && text.substr(digits) == outOfTarget;
  }
  EXPECT_TRUE(targetShown && barShown) << r["labels"].dump();
  EXPECT_EQ(r["settings"]["mLevel"], 0);
  EXPECT_EQ(r["settings"]["HapticState"], 1) << "level 0 switches haptics and sound on";
  EXPECT_EQ(r["settings"]["SoundState"], 1);
  EXPECT_EQ(r["settings"]["InterstitialAd"], 1);
  EXPECT_TRUE(r["settings"].contains("CurrLevel") && r["settings"].contains("IsDemoCompleted"));
}

TEST_F(AppRunTest, TwoMinutesOfAutopilotExitCleanly) {
  const Outcome run =
      Stampedo("--headless --autopilot --frames 7200 --seed 9 --data-dir " + Data() + " --report '" + Report() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Autopilot: tap to play"), std::string::npos) << run.output;
  const json r = ReadReport();
  ASSERT_FALSE(r.is_discarded());
  EXPECT_EQ(r["faults"], 0);
  EXPECT_EQ(r["frames"], 7200);
  EXPECT_GE(r["autopilot"]["runsStarted"].get<int>(), 1);
  // Levels end now, so the rig's distance is only the current run's: two minutes take the
  // autopilot through at least one whole level instead.
  EXPECT_GE(r["autopilot"]["levelsCompleted"].get<int>() + r["autopilot"]["levelsFailed"].get<int>(), 1) << r["autopilot"].dump();
}

TEST_F(AppRunTest, ARefusedInputScriptStopsBeforeTheGameStarts) {
  const fs::path script = dir / "bad.jsonl";
  std::ofstream(script) << "{\"frame\": 1, \"tap\": [1, 2]}\n{\"frame\": \"soon\", \"tap\": [1, 2]}\n";
  const Outcome bad = Stampedo("--headless --data-dir " + Data() + " --input '" + script.string() + "'");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("line 2"), std::string::npos) << bad.output;
  const Outcome missing = Stampedo("--headless --data-dir " + Data() + " --input '" + (dir / "none").string() + "'");
  EXPECT_EQ(missing.exitCode, 1);
  const Outcome both = Stampedo("--headless --autopilot --input x");
  EXPECT_EQ(both.exitCode, 2) << "two drivers for one finger are refused";
}

// SIGTERM, SIGHUP (the terminal went away) and SIGINT end a run like a closed window.
TEST_F(AppRunTest, AStopSignalSavesReportsAndExitsZero) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string binary = GameBinary(), data = (dir / ("data" + std::to_string(signal))).string(), report = Report();
    const std::string out = (dir / "out.txt").string();
    fs::remove(report);
    std::vector<std::string> args = {binary, "--headless", "--autopilot", "--frames", "100000000", "--data-dir", data,
                                     "--report", report};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    // Wait for the run to be under way: the lobby's first frame is logged.
    for (int i = 0; i < 200; ++i) {
      std::ifstream log(out);
      std::string text((std::istreambuf_iterator<char>(log)), {});
      if (text.find("Autopilot: tap to play") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "it ended by the signal itself, unsaved";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const json r = ReadReport();
    ASSERT_FALSE(r.is_discarded());
    EXPECT_EQ(r["quitBySignal"], true);
    EXPECT_EQ(r["settingsSaved"], true);
    EXPECT_EQ(store_test::OnDisk(fs::path(data) / "settings.sqlite", "InterstitialAd"), 1) << "the store was saved";
  }
}

}  // namespace

namespace {

TEST(AppOptionsTest, TheRunOptionsAreExplainedAndBadValuesRefused) {
  const Outcome help = Stampedo("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--input FILE", "--autopilot", "--report FILE", "--screenshot FILE", "--shots DIR",
                             "--shot-every S", "--size WxH"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  for (const char* args : {"--size 10x10", "--size 540", "--size 540x960x3", "--shot-every 0", "--shot-every x",
                           "--report", "--input ''"}) {
    SCOPED_TRACE(args);
    const Outcome bad = Stampedo(args);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("usage: stampedo"), std::string::npos) << bad.output;
  }
}

}  // namespace
