// Every test runs with a data folder and a home folder of its own, made fresh before it starts
// and removed after it ends: nothing a test does, nor any copy of the game it starts (which
// inherits HOME and XDG_DATA_HOME), can reach the player's save or anything under their home, and
// tests running at the same time never share a save.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/runtime/content.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

class IsolatedFolders final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string tmpl = (fs::temp_directory_path() / "stampedo-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      ADD_FAILURE() << "cannot make a folder for the test under " << fs::temp_directory_path();
      return;
    }
    root_ = tmpl;
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "data");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    engine::Store::Close();
    engine::SetDataDir((root_ / "data" / "stampedo").string());
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    engine::Store::Close();
    if (root_.empty()) return;
    std::error_code ec;
    fs::remove_all(root_, ec);
    root_.clear();
  }

 private:
  fs::path root_;
};

// The home folder the suite was started with, which no test may see.
const std::string kStartedHome = [] {
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "");
}();

// Installed before main runs the tests; gtest owns the listener from here.
const bool kInstalled = [] {
  // Whatever runs outside a test (static set-up, the listing of tests) has no home either.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::UnitTest::GetInstance()->listeners().Append(new IsolatedFolders);
  return true;
}();

}  // namespace

namespace {

TEST(IsolatedFoldersTest, EveryTestHasAFreshDataFolderAndHomeOfItsOwn) {
  const std::string home = std::getenv("HOME");
  const std::string xdg = std::getenv("XDG_DATA_HOME");
  EXPECT_NE(home, kStartedHome);
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_EQ(engine::DataDir(), xdg + "/stampedo");
  EXPECT_EQ(fs::path(home).parent_path(), fs::path(xdg).parent_path());
  EXPECT_FALSE(fs::exists(engine::DataDir())) << "made on first use, by the test";
  EXPECT_EQ(engine::Store::DatabasePath(), engine::DataDir() + "/" + engine::Store::kFileName);
}

}  // namespace
