#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "tests/store/store_fixture.h"

using namespace engine;
using namespace store_test;

TEST_F(StoreFixture, KeyNeverWrittenReadsZero) {
  ASSERT_TRUE(Store::Open(dir.string()));
  EXPECT_EQ(Store::GetInt("mLevel"), 0);
  EXPECT_FALSE(Store::HasKey("mLevel"));
  Store::SetInt("mLevel", 0);
  EXPECT_TRUE(Store::HasKey("mLevel"));
  EXPECT_EQ(Store::GetInt("mLevel"), 0);
  EXPECT_EQ(Store::GetInt("Other"), 0);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(StoreFixture, ValuesSurviveReopenAfterSave) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("mLevel", 12);
  Store::SetInt("CurrLevel", 5);
  Store::SetInt("Negative", -7);
  Store::SetInt("Big", 2147483647);
  ASSERT_TRUE(Store::Save());
  Store::SetInt("CurrLevel", 6);  // overwrite of a saved key
  ASSERT_TRUE(Store::Save());
  Store::Close();

  ASSERT_TRUE(Store::Open(dir.string()));
  EXPECT_EQ(Store::GetInt("mLevel"), 12);
  EXPECT_EQ(Store::GetInt("CurrLevel"), 6);
  EXPECT_EQ(Store::GetInt("Negative"), -7);
  EXPECT_EQ(Store::GetInt("Big"), 2147483647);
  EXPECT_EQ(Store::GetInt("Unwritten"), 0);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(StoreFixture, WritesReachTheFileOnlyWhenSaved) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("HapticState", 1);
  EXPECT_TRUE(Store::HasUnsavedChanges());
  EXPECT_EQ(OnDisk(db, "HapticState"), std::nullopt);
  ASSERT_TRUE(Store::Save());
  EXPECT_FALSE(Store::HasUnsavedChanges());
  EXPECT_EQ(OnDisk(db, "HapticState"), 1);
}

// Keys and values reach SQL only as bound parameters: text that looks like SQL is just a key.
TEST_F(StoreFixture, KeysAreDataNotSql) {
  const std::vector<std::string> keys = {
      "x'); DROP TABLE settings; --", "\"quoted\"", "semi;colon", "", "ünïcødé ключ", std::string("nul\0inside", 10),
      "?1", "%_*"};
  ASSERT_TRUE(Store::Open(dir.string()));
  for (std::size_t i = 0; i < keys.size(); ++i) Store::SetInt(keys[i], static_cast<int>(i) + 100);
  ASSERT_TRUE(Store::Save());
  Store::Close();
  ASSERT_TRUE(Store::Open(dir.string()));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Store::GetInt(keys[i]), static_cast<int>(i) + 100) << i;
  EXPECT_EQ(Store::GetInt(std::string("nul")), 0);  // the NUL byte is part of its key
  EXPECT_EQ(IntegrityOf(db), "ok");
}

// The store saves by itself at the engine's moments. Each case writes a value, checks that the
// file does not have it yet, triggers the moment and checks the file again.
TEST_F(StoreFixture, SavesAtItsOwnMoments) {
  struct Case {
    const char* moment;
    std::function<void(std::unique_ptr<Engine>&)> trigger;
  };
  const std::vector<Case> cases = {
      {"explicit save", [](auto&) { Store::Save(); }},
      {"leaving a scene", [](auto& e) { e->LoadSceneNow("B"); }},
      {"leaving a scene by request", [](auto& e) {
         e->LoadScene("B");
         e->Frame();
       }},
      {"losing focus", [](auto& e) { e->SetFocus(false); }},
      {"the engine ends (quitting)", [](auto& e) { e.reset(); }},
      {"the store closes", [](auto&) { Store::Close(); }},
  };
  int value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    ASSERT_TRUE(Store::Open(dir.string()));
    auto e = std::make_unique<Engine>();
    e->RegisterScene("A", [](Scene&) {});
    e->RegisterScene("B", [](Scene&) {});
    e->LoadSceneNow("A");
    e->Frame();
    Store::SetInt("k", ++value);
    e->Frame();  // an ordinary frame is not a moment
    EXPECT_NE(OnDisk(db, "k"), value);
    c.trigger(e);
    EXPECT_EQ(OnDisk(db, "k"), value);
    e.reset();
    Store::Close();
  }
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// Gaining focus is no moment; the store was also first used before the engine existed, and the
// engine made afterwards still saves it when the scene is left.
TEST_F(StoreFixture, EngineMadeAfterFirstUseIsHookedOnNextUse) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Engine e;
  e.RegisterScene("A", [](Scene&) {});
  e.LoadSceneNow("A");
  e.SetFocus(false);
  Store::SetInt("k", 3);
  e.SetFocus(true);
  EXPECT_EQ(OnDisk(db, "k"), std::nullopt);
  e.LoadSceneNow("A");
  EXPECT_EQ(OnDisk(db, "k"), 3);
}

namespace {
// A service whose callback is the first user of the store: the store then adds its own service
// to the engine while the engine is walking its services.
struct FirstUser : System {
  int frames = 0;
  void FrameBoundary(Scene&) override {
    if (++frames == 2) Store::SetInt("fromCallback", 9);
  }
};
}  // namespace

TEST_F(StoreFixture, FirstUseFromInsideAServiceCallback) {
  SetDataDir(dir.string());
  Engine e;
  // 32: with the usual doubling growth the list is full, so the store's own service reallocates it.
  for (int i = 0; i < 32; ++i) e.AddSystem<FirstUser>();
  e.RegisterScene("A", [](Scene&) {});
  e.LoadSceneNow("A");
  e.RunFrames(3);
  EXPECT_EQ(Store::DatabasePath(), db.string());
  e.LoadSceneNow("A");
  EXPECT_EQ(OnDisk(db, "fromCallback"), 9);
}

TEST_F(StoreFixture, OpensInTheDataFolderOnFirstUse) {
  SetDataDir((dir / "nested" / "stampedo").string());
  EXPECT_EQ(Store::GetInt("mLevel"), 0);
  EXPECT_TRUE(Store::IsPersistent());
  EXPECT_EQ(Store::DatabasePath(), (dir / "nested" / "stampedo" / Store::kFileName).string());
  EXPECT_TRUE(fs::exists(dir / "nested" / "stampedo" / Store::kFileName));
}

// Another service keeps a table of its own in the same file, through its own connection.
TEST_F(StoreFixture, SharedFileKeepsOtherTables) {
  ASSERT_TRUE(Store::Open(dir.string()));
  Store::SetInt("mLevel", 4);
  const std::string path = Store::DatabasePath();
  ASSERT_EQ(path, db.string());
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &c), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(c, "CREATE TABLE reminders(id INTEGER PRIMARY KEY, due INTEGER); "
                            "INSERT INTO reminders VALUES(1, 86400)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(c);
  ASSERT_TRUE(Store::Save());
  Store::Close();
  ASSERT_TRUE(Store::Open(dir.string()));
  EXPECT_EQ(Store::GetInt("mLevel"), 4);
  EXPECT_TRUE(MovedAside().empty());
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// While another process holds the write lock, a save fails visibly and keeps its writes; the
// next save after the lock is gone makes them durable.
TEST_F(StoreFixture, SaveBlockedByALockFailsAndRetries) {
  ASSERT_TRUE(Store::Open(dir.string()));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Store::SetInt("k", 1);
  EXPECT_FALSE(Store::Save());
  EXPECT_EQ(Log::ErrorCount(), 1u);
  EXPECT_TRUE(Log::Contains("Error: Stored settings could not be saved"));
  EXPECT_TRUE(Store::HasUnsavedChanges());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(Store::Save());
  EXPECT_EQ(OnDisk(db, "k"), 1);
}

// A folder that cannot be made: the game still runs, with settings for this run only, and says so.
TEST_F(StoreFixture, UnusableFolderKeepsValuesInMemoryAndSaysSo) {
  WriteFile(dir / "file", "in the way");
  EXPECT_FALSE(Store::Open((dir / "file" / "stampedo").string()));
  EXPECT_TRUE(Log::Contains("settings last until the game ends"));
  EXPECT_FALSE(Store::IsPersistent());
  EXPECT_EQ(Store::DatabasePath(), "");
  Store::SetInt("k", 5);
  EXPECT_EQ(Store::GetInt("k"), 5);
  EXPECT_FALSE(Store::Save());
  EXPECT_EQ(Log::ErrorCount(), 2u);
}
