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
#include "tests/support/window_runs.h"

namespace fs = std::filesystem;
using nlohmann::json;

// POSIX leaves this declaration to the program. The stop-signal test hands it to posix_spawn, so
// the child starts with the environment of the test itself.
extern char** environ;

namespace {

using app_test::GameBinary;
using app_test::Outcome;
using app_test::Stampedo;

class AppRunTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // mkdtemp replaces the X's in the string it is given, so the template has to be a writable
    // string of its own. A new folder for each test keeps a store or report left by one from being
    // read by another.
    std::string tmpl = (fs::temp_directory_path() / "stampedo-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Carries its own single quotes, ready for a command line. Report() has none, because its path
  // is also opened directly; callers that put it on a command line add them.
  std::string Data() const { return "'" + (dir / "data").string() + "'"; }
  std::string Report() const { return (dir / "report.json").string(); }
  json ReadReport() const {
    std::ifstream in(Report());
    // With exceptions switched off, a missing or malformed report gives a discarded value instead
    // of a throw. Check is_discarded() before looking up keys, since indexing a discarded value by
    // key does throw.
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

// The browser's autopilot runs on --fixed-step: a window's frames then last the fixed frame time
// however long they took to draw, and the run goes as far as the headless one in its frames (not
// to the exact step: loading in the background ends in a frame of its own each run). Fast-forwarded,
// it draws one frame in six and still runs every frame.
TEST_F(AppRunTest, AWindowedRunWithFixedStepKeepsTheHeadlessFrameTime) {
  // A small window at the cheapest quality: what is measured is the game's time, not the picture.
  const std::string common = " --autopilot --frames 420 --seed 2 --size 270x480 --quality 0 --data-dir ";
  const char* modes[] = {"--headless", "--fixed-step", "--fixed-step --fast-forward 6"};
  json reports[std::size(modes)];
  const test_support::WindowRuns windows;
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    SCOPED_TRACE(modes[i]);
    fs::remove_all(dir / "data");
    const Outcome run = Stampedo(std::string(modes[i]) + common + Data() + " --report '" + Report() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (i > 0) {
      ASSERT_NE(run.output.find("Drawing in a window"), std::string::npos) << run.output;
    }
    reports[i] = ReadReport();
    ASSERT_FALSE(reports[i].is_discarded());
  }
  const double headless = reports[0]["rig"]["distance"].get<double>();
  EXPECT_GT(headless, 10.0);
  for (std::size_t i = 1; i < std::size(modes); ++i) {
    SCOPED_TRACE(modes[i]);
    EXPECT_NEAR(reports[i]["rig"]["distance"].get<double>(), headless, 0.05 * headless);
    EXPECT_EQ(reports[i]["frames"], reports[0]["frames"]);
  }
  EXPECT_FALSE(reports[0]["profile"].contains("framesDrawn")) << "headless draws nothing";
  EXPECT_EQ(reports[1]["profile"]["framesDrawn"], 420);
  EXPECT_EQ(reports[2]["profile"]["framesDrawn"], 70);
}

TEST_F(AppRunTest, TwoMinutesOfAutopilotExitCleanly) {
  // 7200 frames are two minutes at 60 a second. The fixed seed makes the run repeatable, so a
  // failure can be played again.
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
  // Status 1 stands for a script that cannot be used, 2 for a command line that cannot. Getting 2
  // here shows that the clash of options is reported ahead of any trouble with the file x.
  const Outcome both = Stampedo("--headless --autopilot --input x");
  EXPECT_EQ(both.exitCode, 2) << "two drivers for one finger are refused";
}

// SIGTERM, SIGHUP (the terminal went away) and SIGINT end a run like a closed window.
TEST_F(AppRunTest, AStopSignalSavesReportsAndExitsZero) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    // Each signal gets its own data folder, so InterstitialAd counts from the start and must end
    // at 1 every time. In a shared folder it would go on counting.
    const std::string binary = GameBinary(), data = (dir / ("data" + std::to_string(signal))).string(), report = Report();
    const std::string out = (dir / "out.txt").string();
    // The report path is shared by all three rounds; a report left from the round before would
    // hide a run that wrote none.
    fs::remove(report);
    // The frame count is far beyond what the run can reach during the test, so only the signal can
    // end it.
    std::vector<std::string> args = {binary, "--headless", "--autopilot", "--frames", "100000000", "--data-dir", data,
                                     "--report", report};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged and alive until the spawn.
    // The list ends with a null pointer, as posix_spawn requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The run is spawned directly because the test needs the game's own pid while it is still
    // running. With no shell between, the paths go in unquoted and the signal reaches the game
    // itself. O_TRUNC empties the log of the previous round, whose line would otherwise end the
    // wait below at once.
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
    // Blocks until the child has ended, so the report and the store are final when they are read
    // below.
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

// A signal that comes before the game is under way is a stop like any other, never the end of an
// unsaved process: one already waiting when the process starts (sent by a parent that left it
// blocked) and one sent while the shared libraries are set up, before main and the game's own
// static initialisers.
TEST_F(AppRunTest, AStopSignalAtTheVeryStartIsAStopLikeAnyOther) {
  enum class Start { PendingAcrossTheExec, WhileTheLibrariesLoad };
  for (const Start start : {Start::PendingAcrossTheExec, Start::WhileTheLibrariesLoad}) {
    SCOPED_TRACE(start == Start::PendingAcrossTheExec ? "pending across the exec" : "while the libraries load");
    const std::string binary = GameBinary(), data = (dir / "data").string(), report = Report();
    fs::remove_all(data);
    fs::remove(report);
    std::vector<std::string> args = {binary, "--headless", "--seed", "1", "--frames", "3000", "--data-dir", data,
                                     "--report", report};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (start == Start::WhileTheLibrariesLoad) env.emplace_back("LD_PRELOAD=" STAMPEDO_STOP_WHILE_LOADING);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      if (start == Start::PendingAcrossTheExec) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        raise(SIGTERM);  // pending across the exec, delivered as soon as the game lets it through
      }
      execve(binary.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "it ended by the signal itself, unsaved";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const json r = ReadReport();
    ASSERT_FALSE(r.is_discarded());
    EXPECT_EQ(r["quitBySignal"], true);
    EXPECT_LT(r["frames"].get<int>(), 3000) << "the run went on as if no signal had come";
    EXPECT_EQ(r["settingsSaved"], true);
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
  struct Case {
    const char* args;
    const char* says;
  } const cases[] = {
      {"--size 10x10", "64 to 4096 each"},
      {"--size 540", "--size takes WIDTHxHEIGHT"},
      {"--size 540x960x3", "--size takes WIDTHxHEIGHT"},
      // far beyond a screen: refused before anything opens, with the bound
      {"--headless --screenshot x.png --size 8192x8192", "64 to 4096 each and at most 8294400 pixels in all"},
      {"--size 4097x540", "64 to 4096 each"},
      {"--size 4096x4096", "at most 8294400 pixels in all (3840x2160), not '4096x4096'"},
      {"--shot-every 0", "--shot-every takes seconds"},
      {"--shot-every x", "--shot-every takes seconds"},
      {"--report", "--report needs a value"},
      {"--input ''", "--input needs a non-empty value"},
      // a forgotten value: the next option is not taken for it
      {"--headless --data-dir --frames 5", "--data-dir needs a value, not the option '--frames'"},
      {"--headless --report --autopilot", "--report needs a value, not the option '--autopilot'"},
      {"--fixed-step --fast-forward 0", "--fast-forward takes a whole number of frames from 1 to 60, not '0'"},
      {"--fixed-step --fast-forward 61", "from 1 to 60, not '61'"},
      {"--headless --fast-forward 4", "--fast-forward runs frames of the fixed length; add --fixed-step"},
      {"--headless --frames 5 --scene Nowhere", "--scene: no scene 'Nowhere' in the scene list (Boot, MainGame, FreeRun)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome bad = Stampedo(c.args);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find(c.says), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("usage: stampedo"), std::string::npos) << bad.output;
  }
  const Outcome largest = Stampedo("--headless --frames 1 --size 2160x3840 --data-dir '" +
                                   (fs::temp_directory_path() / "stampedo-size-unused").string() + "'");
  EXPECT_EQ(largest.exitCode, 0) << "a 4K screen upright is within the bound:\n" << largest.output;
  fs::remove_all(fs::temp_directory_path() / "stampedo-size-unused");
}

// A launch without --seed draws a fresh seed, says it in the log and the report, and that seed
// given to --seed plays the same track again.
TEST_F(AppRunTest, EachLaunchHasAFreshSeedThatPlaysAgain) {
  auto launch = [&](const std::string& name, const std::string& seed) {
    const std::string report = (dir / (name + ".json")).string();
    const Outcome run = app_test::StampedoUnseeded("--headless --frames 20 " + seed + " --data-dir '" +
                                                   (dir / name).string() + "' --report '" + report + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(report);
    json r = json::parse(in, nullptr, false);
    if (!r.is_discarded()) {
      EXPECT_NE(run.output.find("Seed " + std::to_string(r["seed"].get<std::uint32_t>()) + "\n"), std::string::npos)
          << run.output;
    }
    return r;
  };
  const json first = launch("first", ""), second = launch("second", "");
  ASSERT_FALSE(first.is_discarded());
  ASSERT_FALSE(second.is_discarded());
  EXPECT_NE(first["seed"], second["seed"]) << "two launches drew the same seed";
  const json again = launch("again", "--seed " + std::to_string(first["seed"].get<std::uint32_t>()));
  ASSERT_FALSE(again.is_discarded());
  EXPECT_EQ(again["seed"], first["seed"]);
  EXPECT_EQ(again["population"], first["population"]) << "the same seed lays the same groups";
  EXPECT_EQ(again["theme"], first["theme"]);
}

}  // namespace
