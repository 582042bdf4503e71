/*
 * Writes small catalogue files to a temporary folder and checks which entries the catalogue
 * accepts, which it rejects and what it logs, then checks that enumeration fields can be read by
 * name or by number. Both tests use ContentFixture, which saves the content root and restores it
 * afterwards, so pointing it at another folder inside a test does not affect later ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/serialize/scene_file.h"
#include "tests/serialize/probe.h"

using namespace engine;
using probe::ContentFixture;

namespace {

// An output stream does not create directories, so the parent folders are made first. The stream
// is a temporary that closes at the end of its statement, leaving the file complete before the
// catalogue reads it.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

TEST_F(ContentFixture, CatalogueEntriesNeverNameFilesOutsideTheContentFolder) {
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "stampedo_catalogue_test";
  // Files left by an interrupted run could add keys or errors and upset the exact counts below.
  std::filesystem::remove_all(root);
  Write(root / "catalogues/a.json", R"({
    "template": { "good": "templates/good.json", "escape": "../outside.json", "absolute": "/etc/passwd",
                  "backslash": "templates\\good.json", "twice": "templates/good.json", "number": 5 },
    "sound": { "described": { "file": "sounds/x.txt", "volume": 0.5 }, "no file": { "volume": 1 } },
    "material": []
  })");
  Write(root / "catalogues/b.json", R"({ "template": { "twice": "templates/other.json" } })");
  Write(root / "catalogues/c.json", R"({ "template": )");
  Write(root / "catalogues/notes.txt", "not a catalogue");
  Write(root / "templates/good.json", R"({"objects": [{"name": "Good"}]})");
  // Called after all the files are written, because it reloads the catalogue. It also resets the
  // log counts, so the error total below covers this folder alone.
  UseContent(root.string());

  EXPECT_EQ(Catalogue::Keys("template"), (std::vector<std::string>{"good", "twice"}));
  EXPECT_EQ(Catalogue::Find("template", "twice")->relativeFile, "templates/good.json");  // the first file wins
  EXPECT_EQ(Catalogue::Find("template", "good")->file, (root / "templates/good.json").string());
  EXPECT_EQ(Catalogue::Find("sound", "described")->data["volume"], 0.5);
  // An entry without a file is still listed and adds nothing to the error count, unlike a path
  // that is rejected.
  EXPECT_EQ(Catalogue::Find("sound", "no file")->file, "");
  EXPECT_FALSE(Catalogue::Contains("material", "anything"));
  for (const char* bad : {"escape", "absolute", "backslash", "number"}) EXPECT_FALSE(Catalogue::Contains("template", bad)) << bad;
  // One line for each problem: four bad paths, a duplicate, a kind that is not an object, a broken file.
  EXPECT_EQ(Log::ErrorCount(), 7u);
  EXPECT_TRUE(Log::Contains("Error: catalogues/a.json: $.template.escape: expected a file path inside the content folder"));
  EXPECT_TRUE(Log::Contains("Error: catalogues/b.json: $.template.twice: expected a key not listed before, found it also in "
                            "catalogues/a.json; the first one is kept"));
  EXPECT_TRUE(Log::Contains("Error: catalogues/c.json: not valid JSON: "));

  ASSERT_NE(LoadTemplate("good"), nullptr);
  // A rejected entry behaves like a key that was never listed: loading it gives null and logs an
  // error.
  EXPECT_EQ(LoadTemplate("escape"), nullptr);
  EXPECT_TRUE(Log::Contains("Error: Asset \"escape\" is not in the \"template\" catalogue"));
  std::filesystem::remove_all(root);
}

TEST_F(ContentFixture, EnumerationsReadByNameOrNumber) {
  Engine engine;
  engine.RegisterScene("Empty", [](Scene&) {});
  engine.LoadSceneNow("Empty");
  // Both probes sit on one object. The name Loop is matched against the codec's table, while 2 is
  // the value of Reverse, since the enumeration counts from Stop = 0.
  const ReadResult read = ReadSceneText(
      R"({"objects": [{"components": [{"type": "Probe", "fields": {"mode": "Loop"}}, {"type": "Probe", "fields": {"mode": 2}}]}]})",
      "modes.json", FileKind::Scene);
  ASSERT_TRUE(read.Ok()) << read.error;
  std::vector<probe::Probe*> probes;
  BuildObjects(*read.description, engine.ActiveScene())[0]->GetComponents(probes);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->mode, probe::Mode::Loop);
  EXPECT_EQ(probes[1]->mode, probe::Mode::Reverse);
  // The last value is 2, so 3 is out of range and the whole read fails instead of keeping a
  // default mode.
  EXPECT_FALSE(ReadSceneText(R"({"objects": [{"components": [{"type": "Probe", "fields": {"mode": 3}}]}]})", "m.json",
                             FileKind::Scene)
                   .Ok());
}
