// A folder of its own for each test's saves, scripts and reports, and a headless run of the game
// on a save in that folder that reads back the run's report.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/run_binary.h"

namespace app_test {

// The text of the shown label `object` (its path) in a report's "labels", or "" when none shows.
inline std::string ShownLabel(const nlohmann::json& report, const std::string& object) {
  for (const nlohmann::json& l : report["labels"])
    if (l["object"] == object) return l["text"];
  return "";
}

class RunFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::string output;  // what the last run wrote to stdout and stderr

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "stampedo-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the game headless on the save `name` (a data folder of its own) with `args`, expects it
  // to exit 0, and returns its report (discarded when the report is missing or not JSON).
  nlohmann::json Run(const std::string& name, const std::string& args) {
    const std::filesystem::path report = dir / (name + ".json");
    const Outcome run =
        Stampedo("--headless --data-dir '" + (dir / name).string() + "' --report '" + report.string() + "' " + args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    output = run.output;
    std::ifstream in(report);
    return nlohmann::json::parse(in, nullptr, false);
  }
};

}  // namespace app_test
