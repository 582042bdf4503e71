// Copies of one template: a field that names no object is read from the file once and the later
// copies are given what the first one read. Every copy must still be the file's, whatever was
// done to the copies before it, and a name that comes to stand for something else is read anew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/serialize/scene_file.h"
#include "engine/runtime/content.h"
#include "tests/serialize/probe.h"

using namespace engine;
using probe::Probe;

namespace {

constexpr const char* kCrate = R"({ "format": 1, "objects": [
  { "name": "Crate", "tag": "Fridge",
    "components": [ { "type": "Probe", "fields": {
        "i": 3, "s": "from the file", "ints": [1, 2, 3], "points": [[1, 2, 3], [4, 5, 6]],
        "row": { "count": 2 }, "rows": [ { "label": "a" }, { "count": 5, "list": [9] } ],
        "tile": "test/stack", "target": "Crate/Lid", "targets": ["Crate/Lid", "Crate"] } } ],
    "children": [ { "name": "Lid", "components": [ { "type": "MeshRenderer", "fields": { "mesh": "copy-test-mesh" } } ] } ] }
] })";

std::shared_ptr<const Mesh> MakeMesh() {
  return std::make_shared<const Mesh>("copy-test-mesh", std::vector<MeshVertex>(3), std::vector<std::uint32_t>{0, 1, 2});
}

struct TemplateCopyTest : probe::ContentFixture {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<JsonTemplate> crate;
  void SetUp() override {
    ContentFixture::SetUp();
    MeshLibrary::Add(MakeMesh());
    engine = std::make_unique<Engine>();
    engine->RegisterScene("Empty", [](Scene&) {});
    engine->LoadSceneNow("Empty");
    ReadResult read = ReadSceneText(kCrate, "crate.json", FileKind::Template);
    ASSERT_TRUE(read.Ok()) << read.error;
    crate = std::make_unique<JsonTemplate>("crate", read.description);
  }
  void TearDown() override {
    engine.reset();
    ContentFixture::TearDown();
  }
  Object& Copy() { return engine->ActiveScene().Instantiate(*crate); }
};

TEST_F(TemplateCopyTest, ALaterCopyIsTheFilesWhateverWasDoneToAnEarlierOne) {
  Object& first = Copy();
  const Json asRead = WriteObjects({&first});
  Probe& p = *first.GetComponent<Probe>();
  p.i = 99;
  p.s = "changed";
  p.ints.push_back(4);
  p.points[0].x = -1.0f;
  p.row.label = "changed";
  p.rows.clear();
  p.tile = TemplateRef("test/crate");

  for (int n = 0; n < 2; ++n) {
    Object& later = Copy();
    EXPECT_EQ(WriteObjects({&later}), asRead) << "copy " << n + 2;
    const Probe& q = *later.GetComponent<Probe>();
    EXPECT_EQ(q.i, 3);
    EXPECT_EQ(q.s, "from the file");
    EXPECT_EQ(q.ints, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.row, (probe::Row{2, "", {}})) << "a record keeps the class's values where the file sets none";
    ASSERT_EQ(q.rows.size(), 2u);
    EXPECT_EQ(q.rows[1], (probe::Row{5, "", {9}}));
    EXPECT_EQ(q.tile.Key(), "test/stack");
    // References are the copy's own objects, never the first copy's.
    EXPECT_EQ(q.target.Get(), later.Find("Lid"));
    ASSERT_EQ(q.targets.size(), 2u);
    EXPECT_EQ(q.targets[0].Get(), later.Find("Lid"));
    EXPECT_EQ(q.targets[1].Get(), &later);
    EXPECT_TRUE(q.targetSetAtCreate) << "fields are set before creation, as before";
  }
  EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

TEST_F(TemplateCopyTest, AMeshReplacedUnderItsNameIsTheOneLaterCopiesShow) {
  const Mesh* before = Copy().Find("Lid")->GetComponent<MeshRenderer>()->mesh.mesh.get();
  EXPECT_EQ(Copy().Find("Lid")->GetComponent<MeshRenderer>()->mesh.mesh.get(), before);
  const std::shared_ptr<const Mesh> replacement = MakeMesh();
  MeshLibrary::Add(replacement);
  EXPECT_EQ(Copy().Find("Lid")->GetComponent<MeshRenderer>()->mesh.mesh.get(), replacement.get());
}

}  // namespace

namespace {

// A file naming a tile template: reading it reads the tile too, and keeps that read.
constexpr const char* kNamesTheCrate = R"({ "format": 1, "objects": [
  { "name": "Level", "components": [ { "type": "Probe", "fields": { "tile": "test/crate" } } ] } ] })";

std::shared_ptr<const Template> KeptCrate() { return Catalogue::Kept<Template>(TemplateRef::kKind, "test/crate"); }

TEST_F(TemplateCopyTest, ATemplateReadAgainUnchangedStaysTheOneItsCopiesComeFrom) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("stampedo-copies-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::copy(SourceDir() + "/tests/serialize/data", root, fs::copy_options::recursive);
  UseContent(root.string());

  ASSERT_TRUE(ReadSceneText(kNamesTheCrate, "level.json", FileKind::Scene).Ok());
  const std::shared_ptr<const Template> first = KeptCrate();
  ASSERT_TRUE(first);
  engine->ActiveScene().Instantiate(*first);
  ASSERT_TRUE(ReadSceneText(kNamesTheCrate, "level.json", FileKind::Scene).Ok());
  EXPECT_EQ(KeptCrate(), first) << "the same file read again keeps the first read and what its copies kept";

  {
    std::ofstream changed(root / "templates" / "crate.json", std::ios::trunc);
    changed << R"({ "format": 1, "objects": [ { "name": "Crate", "components": [ { "type": "Probe", "fields": { "i": 42 } } ] } ] })";
  }
  ASSERT_TRUE(ReadSceneText(kNamesTheCrate, "level.json", FileKind::Scene).Ok());
  const std::shared_ptr<const Template> second = KeptCrate();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first) << "a changed file is read anew";
  EXPECT_EQ(engine->ActiveScene().Instantiate(*second).GetComponent<Probe>()->i, 42);
  fs::remove_all(root);
}

}  // namespace
