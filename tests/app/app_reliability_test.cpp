// The executable's honesty: a closed output pipe, failures that must not pass for success, the
// help text, stored values at the ends of their range, running out of memory, and the content
// check that finds broken files before anyone plays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/runtime/content.h"
#include "engine/store/store.h"
#include "tests/app/run_binary.h"
#include "tests/support/sanitizers.h"
#include "tests/support/window_runs.h"

namespace fs = std::filesystem;
using app_test::GameBinary;
using app_test::Outcome;
using app_test::Stampedo;
using nlohmann::json;

namespace {

class AppReliabilityTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "stampedo-rel-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    engine::Store::Close();
    fs::remove_all(dir);
  }
  std::string Quoted(const fs::path& p) const { return "'" + p.string() + "'"; }
  std::string Data() const { return Quoted(dir / "data"); }
  fs::path ReportPath() const { return dir / "report.json"; }
  json ReadReport() const {
    std::ifstream in(ReportPath());
    return json::parse(in, nullptr, false);
  }
  // Stores values in the data folder, as an earlier run would have.
  void Store(const std::vector<std::pair<const char*, int>>& values) {
    ASSERT_TRUE(engine::Store::Open((dir / "data").string()));
    for (const auto& [key, value] : values) engine::Store::SetInt(key, value);
    ASSERT_TRUE(engine::Store::Save());
    engine::Store::Close();
  }
  // The text of the lobby's level label in the report.
  static std::string LevelLabel(const json& report) {
    for (const auto& l : report["labels"])
      if (l["text"].get<std::string>().rfind("Level ", 0) == 0) return l["text"];
    return "(no level label)";
  }
};

// `stampedo ... | grep -m1 Haptics`: the reader goes away early; the run goes on to its end,
// saves and reports.
TEST_F(AppReliabilityTest, AClosedOutputPipeDoesNotEndTheRun) {
  const fs::path script = dir / "pipe.sh";
  std::ofstream(script) << "'" << GameBinary() << "' --headless --autopilot --frames 1200 --data-dir " << Data()
                        << " --report " << Quoted(ReportPath()) << " | head -c 1 >/dev/null\nexit ${PIPESTATUS[0]}\n";
  const int status = std::system(("bash " + Quoted(script)).c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const json r = ReadReport();
  ASSERT_FALSE(r.is_discarded()) << "no report";
  EXPECT_EQ(r["frames"], 1200);
  EXPECT_EQ(r["settingsSaved"], true);
}

// Each of these used to end with status 0 (or pass unnoticed); each is now a clear line and a
// non-zero status.
TEST_F(AppReliabilityTest, FailuresAreNeverReportedAsSuccess) {
  fs::create_directories(dir / "a folder");
  std::ofstream(dir / "in the way") << "a file";
  struct Case {
    const char* name;
    std::string args;
    int exitCode;
    const char* says;
    const char* neverSays;
    const char* saysOnce = nullptr;
  } const cases[] = {
      {"screenshot to a full device", "--headless --frames 5 --screenshot /dev/full", 1, "the screenshot was not written",
       "Screenshot written to"},
      {"screenshot to no name", "--headless --frames 5 --screenshot ''", 2, "--screenshot needs a non-empty value",
       nullptr},
      {"input script that is a folder", "--headless --frames 5 --input " + Quoted(dir / "a folder"), 1,
       "is a folder, not a script file", nullptr},
      {"a final save that fails", "--headless --frames 5 --report " + Quoted(ReportPath()) + " --data-dir " +
                                      Quoted(dir / "in the way" / "stampedo"),
       1, "The run's settings were not saved", nullptr, "Error: Stored settings could not be saved"},
  };
  std::optional<test_support::WindowRuns> windows(std::in_place);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Stampedo(c.args + (c.args.find("--data-dir") == std::string::npos ? " --data-dir " + Data() : ""));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    if (c.neverSays) {
      EXPECT_EQ(run.output.find(c.neverSays), std::string::npos) << run.output;
    }
    if (c.saysOnce) {  // one failed save is one fault line, however many saves the ending tries
      const std::size_t first = run.output.find(c.saysOnce);
      EXPECT_NE(first, std::string::npos) << run.output;
      EXPECT_EQ(run.output.find(c.saysOnce, first + 1), std::string::npos) << run.output;
    }
  }
  windows.reset();
  const json r = ReadReport();  // from the failed save
  ASSERT_FALSE(r.is_discarded());
  EXPECT_EQ(r["settingsSaved"], false);
  EXPECT_GE(r["faults"].get<int>(), 2) << "the failed open and the failed save are faults";
}

TEST_F(AppReliabilityTest, TheHelpListsEachOptionOnceAndTellsTheExitStatus) {
  const Outcome help = Stampedo("--help");
  ASSERT_EQ(help.exitCode, 0);
  for (const char* option : {"--screenshot FILE", "--authoring", "--check-content", "--notifications", "--frames N"}) {
    const std::size_t first = help.output.find(option);
    EXPECT_NE(first, std::string::npos) << option;
    EXPECT_EQ(help.output.find(option, first + 1), std::string::npos) << option << " is listed twice";
  }
  EXPECT_EQ(help.output.find("default 30"), std::string::npos);
  EXPECT_NE(help.output.find("exit status"), std::string::npos);
}

// The lobby's label names the level that is played, whatever the save holds, and no count
// overflows (the sanitizer build stops at an overflow).
TEST_F(AppReliabilityTest, StoredValuesAtTheEndsOfTheirRangeShowTheLevelPlayed) {
  struct Case {
    const char* name;
    int mLevel;
    int interstitial;
    const char* label;
    int interstitialAfter;
  } const cases[] = {
      {"the highest level number", INT_MAX, INT_MAX, "Level 2147483648", INT_MAX},
      {"a negative level plays level 0", -3, 0, "Level 1", 1},
      {"the lowest level number", INT_MIN, 5, "Level 1", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "data");
    Store({{"mLevel", c.mLevel}, {"InterstitialAd", c.interstitial}});
    const Outcome run = Stampedo("--headless --frames 20 --data-dir " + Data() + " --report " + Quoted(ReportPath()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json r = ReadReport();
    EXPECT_EQ(LevelLabel(r), c.label);
    EXPECT_EQ(r["settings"]["InterstitialAd"], c.interstitialAfter);
    EXPECT_EQ(r["faults"], 0) << run.output;
  }
}

// Out of memory is said as such, never as a bad file, and never ends in an abort. (The
// sanitizer build reserves far more address space than the limit allows: it cannot start.)
#if STAMPEDO_MEMORY_CHECKED
TEST_F(AppReliabilityTest, DISABLED_RunningOutOfMemoryIsSaidAsSuch) {}
#else
TEST_F(AppReliabilityTest, RunningOutOfMemoryIsSaidAsSuch) {
  for (const int kilobytes : {50000, 60000, 80000}) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB");
    const fs::path script = dir / "oom.sh";
    std::ofstream(script) << "ulimit -v " << kilobytes << "\nexec '" << GameBinary() << "' --headless --frames 30 --data-dir "
                          << Data() << " 2>&1\n";
    Outcome run{-1, {}};
    FILE* pipe = popen(("bash " + Quoted(script)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal (an abort?):\n" << run.output;
    run.exitCode = WEXITSTATUS(status);
    EXPECT_EQ(run.output.find("too large to read"), std::string::npos) << run.output;
    if (run.exitCode != 0) {
      EXPECT_NE(run.output.find("out of memory"), std::string::npos) << run.output;
    }
  }
}
#endif

// A game scene that cannot be read, or whose templates' catalogue is gone, is content that cannot
// run: the run ends at once, saved and reported, with status 1 and a line naming the missing
// file, never left on the boot scene for ever.
TEST_F(AppReliabilityTest, AGameSceneThatCannotBeReadEndsTheRunWithAFailure) {
  struct Case {
    const char* removed;
    std::vector<std::string> says;
  } const cases[] = {
      {"scenes/main_game.json", {"the scene MainGame cannot be loaded from scenes/main_game.json"}},
      {"catalogues/run.json",
       {"Error: catalogues/run.json: missing; catalogues.json lists it",
        "the scene MainGame cannot be loaded from scenes/main_game.json"}},
  };
  const std::string saved = engine::ContentRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    const fs::path content = dir / "content";
    fs::remove_all(content);
    fs::remove(ReportPath());
    fs::copy(saved, content, fs::copy_options::recursive);
    fs::remove(content / c.removed);
    setenv("STAMPEDO_CONTENT", content.c_str(), 1);
    const Outcome run = Stampedo("--headless --frames 3000 --data-dir " + Data() + " --report " + Quoted(ReportPath()));
    setenv("STAMPEDO_CONTENT", saved.c_str(), 1);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const std::string& line : c.says) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    const json r = ReadReport();
    ASSERT_FALSE(r.is_discarded());
    EXPECT_LT(r["frames"].get<int>(), 3000) << "it waited on the boot scene";
  }
}

// The shipped content passes the check.
TEST_F(AppReliabilityTest, TheShippedContentPassesTheCheck) {
  const Outcome run = Stampedo("--check-content");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("no errors"), std::string::npos) << run.output;
}

// One fault at a time in a copy of the content: each is listed with its file and JSON path, and
// the check fails. The check also runs the whole list: two faults give two lines.
TEST_F(AppReliabilityTest, TheContentCheckListsEveryFaultWithItsFileAndPath) {
  using Edit = std::function<void(const fs::path&)>;
  auto change = [](const char* file, std::function<void(json&)> how) -> Edit {
    return [file, how](const fs::path& root) {
      std::ifstream in(root / file);
      json doc = json::parse(in);
      how(doc);
      std::ofstream(root / file) << doc.dump(1);
    };
  };
  struct Case {
    const char* name;
    Edit edit;
    std::vector<std::string> says;
  } const cases[] = {
      {"unknown key in materials.json", change("materials.json", [](json& d) { d["colours"] = 1; }),
       {"materials.json: $.colours: expected only the key \"materials\""}},
      {"a number out of a float's range", change("materials.json", [](json& d) { d["materials"]["Road"]["_Glossiness"] = -1e308; }),
       {"materials.json: $.materials.Road._Glossiness: expected a finite number within a float's range"}},
      {"unknown key in layers.json", change("physics/layers.json", [](json& d) { d["layer"] = 1; }),
       {"physics/layers.json: $.layer: expected only the keys"}},
      {"unknown key in scene_list.json", change("scene_list.json", [](json& d) { d["scene"] = 1; }),
       {"scene_list.json: $.scene: expected only the key \"scenes\""}},
      {"a broken effect and a broken level",
       [&](const fs::path& root) {
         change("templates/fx/debris.json", [](json& d) { d["objects"][0]["nmae"] = "x"; })(root);
         change("templates/levels/level_6.json", [](json& d) { d["format"] = 2; })(root);
       },
       {"templates/fx/debris.json: $.objects[0].nmae: expected one of the keys",
        "templates/levels/level_6.json: $.format: expected format 1"}},
      {"a file nothing names", [](const fs::path& root) { std::ofstream(root / "templates" / "stray.json") << "{}"; },
       {"templates/stray.json: not named by the scene list, a catalogue or the animation folder"}},
      // missing files are named as missing, not only through what uses them
      {"no layer table", [](const fs::path& root) { fs::remove(root / "physics" / "layers.json"); },
       {"physics/layers.json: missing; the game needs it"}},
      {"no materials", [](const fs::path& root) { fs::remove(root / "materials.json"); },
       {"materials.json: missing; the game needs it"}},
      {"no catalogues", [](const fs::path& root) { fs::remove_all(root / "catalogues"); }, {"catalogues: missing"}},
      {"one catalogue gone", [](const fs::path& root) { fs::remove(root / "catalogues" / "demo.json"); },
       {"catalogues/demo.json: missing; catalogues.json lists it"}},
      {"no list of the catalogues", [](const fs::path& root) { fs::remove(root / "catalogues.json"); },
       {"catalogues.json: missing; the game needs it"}},
      {"a list of the catalogues naming a path", change("catalogues.json", [](json& d) { d["files"].push_back("../materials.json"); }),
       {"catalogues.json: $.files[3]: expected the name of a file of catalogues/, found \"../materials.json\""}},
      {"no game scene", [](const fs::path& root) { fs::remove(root / "scenes" / "main_game.json"); },
       {"scenes/main_game.json: cannot be read"}},
  };
  const std::string saved = engine::ContentRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path content = dir / "content";
    fs::remove_all(content);
    fs::copy(saved, content, fs::copy_options::recursive);
    c.edit(content);
    setenv("STAMPEDO_CONTENT", content.c_str(), 1);
    const Outcome run = Stampedo("--check-content");
    setenv("STAMPEDO_CONTENT", saved.c_str(), 1);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const std::string& line : c.says) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
}

}  // namespace
