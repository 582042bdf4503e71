#include <functional>
#include <string>
#include <vector>

#include "tests/store/store_fixture.h"

using namespace engine;
using namespace store_test;

namespace {

// A settings file of ours with enough rows to span several pages.
void MakeStoreWithManyKeys(const fs::path& folder) {
  ASSERT_TRUE(Store::Open(folder.string()));
  // The keys are 52 to 54 bytes long, about 21 KB in all, which takes the file past the four pages
  // of 4096 bytes that the overwritten-page case requires.
  for (int i = 0; i < 400; ++i) Store::SetInt("key number " + std::to_string(i) + std::string(40, 'x'), i);
  ASSERT_TRUE(Store::Save());
  Store::Close();  // the last connection folds the log into the file
}

// A perfectly valid SQLite file that lacks the store's table, so a check of the file format alone
// would accept it.
void MakeForeignDatabase(const fs::path& file) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &c), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(c, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('someone else''s')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(c);
}

// Each damage function starts with an empty folder and must leave the bad file at the given path.
// Those that spoil a good store use the folder to make one first.
struct DamageCase {
  const char* name;
  std::function<void(const fs::path& folder, const fs::path& file)> damage;
};

const std::vector<DamageCase>& DamageCases() {
  static const std::vector<DamageCase> cases = {
      {"text, not a database", [](const fs::path&, const fs::path& f) { WriteFile(f, "mLevel=3\nSoundState=1\n"); }},
      {"random bytes", [](const fs::path&, const fs::path& f) {
         std::string bytes(8192, '\0');
         // Looks random but is the same on each run: byte 1, for example, comes from 2654435761 >>
         // 13 = 324027, whose low eight bits are 187.
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
         WriteFile(f, bytes);
       }},
      {"another program's database", [](const fs::path&, const fs::path& f) { MakeForeignDatabase(f); }},
      {"a page overwritten", [](const fs::path& folder, const fs::path& f) {
         MakeStoreWithManyKeys(folder);
         std::string bytes = ReadFile(f);
         ASSERT_GT(bytes.size(), 4u * 4096u);
         // Overwrites bytes 4196 to 8191, the second page after its first 100 bytes. The file
         // header in the first page stays intact, so the damage shows only when the contents are
         // examined.
         for (std::size_t i = 4096 + 100; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0xff));
         WriteFile(f, bytes);
       }},
      {"cut short", [](const fs::path& folder, const fs::path& f) {
         MakeStoreWithManyKeys(folder);
         std::string bytes = ReadFile(f);
         // The first page survives with its header, but half of the file it describes is gone.
         WriteFile(f, bytes.substr(0, bytes.size() / 2));
       }},
      {"its table dropped", [](const fs::path& folder, const fs::path& f) {
         MakeStoreWithManyKeys(folder);
         sqlite3* c = nullptr;
         ASSERT_EQ(sqlite3_open(f.c_str(), &c), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(c, "DROP TABLE settings", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(c);
       }},
  };
  return cases;
}

}  // namespace

// Each damaged or foreign file is moved aside intact, one error line names both files, and the
// game goes on with defaults in a fresh file that saves normally.
TEST_F(StoreFixture, DamagedOrForeignFileIsMovedAside) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    Store::Close();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Log::ClearCapture();
    Log::ResetCounts();

    c.damage(dir, db);
    // Taken before the open, which moves the file away.
    const std::string damagedBytes = ReadFile(db);

    EXPECT_TRUE(Store::Open(dir.string()));
    EXPECT_TRUE(Store::IsPersistent());
    ASSERT_EQ(Log::ErrorCount(), 1u);
    const auto aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadFile(aside[0]) == damagedBytes) << "the file moved aside differs from the damaged one";
    EXPECT_EQ(Log::CountContaining("Error: Stored settings file '" + db.string() + "' is damaged or not ours"), 1u);
    EXPECT_TRUE(Log::Contains("moved it to '" + aside[0].string() + "' and started with default settings"));

    // The spoiled stores held 1 under this key, so 0 shows that nothing was carried over.
    EXPECT_EQ(Store::GetInt("key number 1" + std::string(40, 'x')), 0);
    Store::SetInt("mLevel", 2);
    ASSERT_TRUE(Store::Save());
    Store::Close();
    // Reopening makes the value come from the file, not from the previous session's memory.
    ASSERT_TRUE(Store::Open(dir.string()));
    EXPECT_EQ(Store::GetInt("mLevel"), 2);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_EQ(IntegrityOf(db), "ok");
  }
}

// Damage found twice in the same second never overwrites the first file moved aside.
TEST_F(StoreFixture, EachDamagedFileGetsItsOwnName) {
  WriteFile(db, "first damaged file");
  Store::Open(dir.string());
  Store::Close();
  WriteFile(db, "second damaged file");
  Store::Open(dir.string());
  const auto aside = MovedAside();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
  // Sorted so that the comparison does not depend on the order in which the files are listed.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damaged file", "second damaged file"}));
  EXPECT_EQ(Log::ErrorCount(), 2u);
}

// An empty file (a crash right after it was created) is simply set up; nothing to move aside.
TEST_F(StoreFixture, EmptyFileIsSetUpWithoutComplaint) {
  WriteFile(db, "");
  EXPECT_TRUE(Store::Open(dir.string()));
  EXPECT_TRUE(MovedAside().empty());
  EXPECT_EQ(Log::ErrorCount(), 0u);
  Store::SetInt("k", 1);
  EXPECT_TRUE(Store::Save());
  // Looks in the file itself, because GetInt would also return a value that was set but not saved.
  EXPECT_EQ(OnDisk(db, "k"), 1);
}

namespace {

// Our file holding "mLevel" 3 and "SoundState" 1, and one more row written as `insert` says (a
// value of some other type, or a key that is not text), the way an editor or a bad write would
// leave it: the strict table's schema relaxed for the write and set back after.
void MakeStoreWithOneBadRow(const fs::path& folder, const fs::path& file, const std::string& insert) {
  ASSERT_TRUE(Store::Open(folder.string()));
  Store::SetInt("mLevel", 3);
  Store::SetInt("SoundState", 1);
  ASSERT_TRUE(Store::Save());
  Store::Close();
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &c), SQLITE_OK);
  const std::string sql =
      "PRAGMA writable_schema=ON;"
      "UPDATE sqlite_schema SET sql='CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER)' WHERE name='settings';"
      "PRAGMA writable_schema=RESET;" +
      insert +
      ";PRAGMA writable_schema=ON;"
      "UPDATE sqlite_schema SET sql='CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
      "STRICT' WHERE name='settings';";
  ASSERT_EQ(sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
  sqlite3_close(c);
}

}  // namespace

// One value of the wrong type costs only its own key: every other value is kept, one line names
// the key and what was found, the file as found is kept beside the save, and the file is mended
// once (the next start finds nothing to say).
TEST_F(StoreFixture, AValueOfTheWrongTypeCostsOnlyItsOwnKey) {
  struct Case {
    const char* insert;
    const char* key;  // the key that reads as never written
    const char* says;
  } const cases[] = {
      {"INSERT INTO settings VALUES('HapticState', 'on')", "HapticState", "'HapticState' holds the text 'on'"},
      {"INSERT INTO settings VALUES('HapticState', x'0102')", "HapticState", "'HapticState' holds a blob of 2 bytes"},
      {"INSERT INTO settings VALUES('HapticState', NULL)", "HapticState", "'HapticState' holds NULL"},
      {"INSERT INTO settings VALUES('CurrLevel', 2.5)", "CurrLevel", "'CurrLevel' holds the real number 2.5,"},
      {"INSERT INTO settings VALUES('CurrLevel', 1e308)", "CurrLevel", "'CurrLevel' holds the real number 1e+308"},
      {"UPDATE settings SET value = 'three' WHERE key = 'mLevel'", "mLevel", "'mLevel' holds the text 'three'"},
      {"INSERT INTO settings VALUES(x'00ff', 4)", nullptr, "a key that is not text (a blob of 2 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert);
    Store::Close();
    fs::remove_all(dir);
    fs::create_directories(dir);
    MakeStoreWithOneBadRow(dir, db, c.insert);
    const std::string asFound = ReadFile(db);
    Log::ClearCapture();
    Log::ResetCounts();

    ASSERT_TRUE(Store::Open(dir.string()));
    EXPECT_TRUE(Store::IsPersistent());
    const bool levelKept = c.key == nullptr || std::string(c.key) != "mLevel";
    EXPECT_EQ(Store::GetInt("mLevel"), levelKept ? 3 : 0) << "the player's level is kept";
    EXPECT_EQ(Store::GetInt("SoundState"), 1);
    if (c.key) {
      EXPECT_FALSE(Store::HasKey(c.key));
    }
    ASSERT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::Contains(c.says)) << Log::Captured().back();
    const auto aside = MovedAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadFile(aside[0]) == asFound) << "the file as found is kept byte for byte";
    EXPECT_TRUE(Log::Contains("the file as found is kept as '" + aside[0].string() + "'"));

    Store::SetInt("InterstitialAd", 2);
    ASSERT_TRUE(Store::Save());
    Store::Close();
    Log::ClearCapture();
    Log::ResetCounts();
    ASSERT_TRUE(Store::Open(dir.string()));
    EXPECT_EQ(Log::Captured().size(), 0u) << "mended once: " << Log::Captured().front();
    EXPECT_EQ(MovedAside().size(), 1u);
    EXPECT_EQ(Store::GetInt("InterstitialAd"), 2);
    EXPECT_EQ(Store::GetInt("mLevel"), levelKept ? 3 : 0);
    EXPECT_EQ(IntegrityOf(db), "ok");
  }
}
