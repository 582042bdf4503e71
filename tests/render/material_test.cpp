/*
 * Checks that materials are shared by handle: a key points at one material in the library, so a
 * colour set through one holder shows for the others, until a renderer swaps its key or asks for
 * its own copy. The first tests work through renderers in a scene; the later ones load JSON
 * documents into the library and read material fields. Materials made here have names starting
 * with Test-, which keeps them apart from the game's own.
 */
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;
using testing_support::FieldReadContext;

namespace {
struct MaterialTest : testing_support::SceneFixture {};

// Uses its material field without testing it first, which is what provokes the fault when the
// field is empty.
struct BurnsACar : Component {
  MaterialKey _carExplosionMat;
  void OnStart() override { _carExplosionMat->SetColor(Color::Black()); }
};
const auto regBurnsACar = Register<BurnsACar>("MaterialTestBurnsACar").Field("_carExplosionMat", &BurnsACar::_carExplosionMat);
}  // namespace

TEST_F(MaterialTest, ColourSetThroughOneRendererShowsOnAllThatShareTheMaterial) {
  const MaterialKey paint = MaterialLibrary::Create("Test-SharedPaint");
  auto& a = scene().CreateObject("A").AddComponent<MeshRenderer>();
  auto& b = scene().CreateObject("B").AddComponent<MeshRenderer>();
  a.material = paint;
  b.material = paint;
  a.SharedMaterial()->SetColor("_Color", Color::Red());
  EXPECT_EQ(b.SharedMaterial()->GetColor("_Color"), Color::Red());
  EXPECT_EQ(MaterialLibrary::Find("Test-SharedPaint")->GetColor(), Color::Red());
}

TEST_F(MaterialTest, SwappingOrCopyingAMaterialLeavesTheOthersAlone) {
  const MaterialKey paint = MaterialLibrary::Create("Test-Paint");
  paint->SetColor(Color::White());
  const MaterialKey burnt = MaterialLibrary::Create("Test-Burnt");
  burnt->SetColor(Color::Black());
  auto& car = scene().CreateObject("Car").AddComponent<MeshRenderer>();
  auto& other = scene().CreateObject("Other").AddComponent<MeshRenderer>();
  car.material = paint;
  other.material = paint;

  car.SetMaterial(burnt);
  EXPECT_EQ(car.SharedMaterial(), burnt);
  EXPECT_EQ(other.SharedMaterial(), paint);

  // InstanceMaterial gives the renderer a private copy in place of the shared key, so green lands
  // there and paint stays white. A second call has to return that same copy, or colours set
  // earlier would be lost.
  other.InstanceMaterial().SetColor(Color::Green());
  EXPECT_EQ(other.SharedMaterial()->GetColor(), Color::Green());
  EXPECT_EQ(paint->GetColor(), Color::White());
  EXPECT_EQ(&other.InstanceMaterial(), other.SharedMaterial().Get()) << "the copy is made once";
}

TEST_F(MaterialTest, RendererWithoutMaterialDrawsWithTheDefault) {
  auto& r = scene().CreateObject("R").AddComponent<MeshRenderer>();
  ASSERT_TRUE(r.SharedMaterial());
  EXPECT_EQ(r.SharedMaterial()->Name(), "Default");
}

TEST_F(MaterialTest, EmptyMaterialFieldFaultsNamingTheField) {
  scene().CreateObject("Effects").AddComponent<BurnsACar>();
  engine.Frame();
  EXPECT_TRUE(Log::Contains("field _carExplosionMat is empty")) << (Log::Captured().empty() ? "" : Log::Captured().back());
}

TEST(MaterialLibraryTest, LoadsADocumentAndRefusesABadOneWhole) {
  std::string error;
  const Json good = Json::parse(R"({"materials": {
      "Test-Road": {"shading": "lit", "_Color": [0.3, 0.3, 0.35]},
      "Test-Dusk": {"shading": "sky", "_TopColor": [0.1, 0.2, 0.8], "_Exponent": 0.5}}})");
  ASSERT_TRUE(MaterialLibrary::Load(good, "good.json", error)) << error;
  const MaterialKey road = MaterialLibrary::Find("Test-Road");
  ASSERT_TRUE(road);
  EXPECT_EQ(road->GetShading(), Shading::Lit);
  EXPECT_FLOAT_EQ(road->GetColor().b, 0.35f);
  // The document gives three numbers for the colour, so alpha falls back to 1.
  EXPECT_FLOAT_EQ(road->GetColor().a, 1.0f);
  EXPECT_EQ(MaterialLibrary::Find("Test-Dusk")->GetShading(), Shading::Sky);
  EXPECT_FLOAT_EQ(MaterialLibrary::Find("Test-Dusk")->GetFloat("_Exponent"), 0.5f);

  struct BadCase {
    const char* json;
    const char* mentions;
  };
  // Each document breaks one rule, and the error has to name the broken place as well as the file.
  // In the last one Test-Road is valid and comes before the broken Test-Y, so applying entries as
  // they are read would turn its red from 0.3 to 1.
  const BadCase bad[] = {
      {R"({"mats": {}})", "\"materials\""},
      {R"({"materials": {"Test-X": {"_Color": [1, 0]}}})", "materials.Test-X._Color"},
      {R"({"materials": {"Test-X": {"shading": "shiny"}}})", "materials.Test-X.shading"},
      {R"({"materials": {"Test-X": {"color": [1, 0, 0]}}})", "materials.Test-X.color"},
      {R"({"materials": {"Test-Road": {"_Color": [1, 1, 1]}, "Test-Y": 3}})", "materials.Test-Y"},
  };
  for (const BadCase& c : bad) {
    error.clear();
    EXPECT_FALSE(MaterialLibrary::Load(Json::parse(c.json), "bad.json", error)) << c.json;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
  }
  EXPECT_FLOAT_EQ(MaterialLibrary::Find("Test-Road")->GetColor().r, 0.3f) << "a refused document changes nothing";
  EXPECT_FALSE(MaterialLibrary::Find("Test-X"));
}

// The second load must change the existing material in place: held was taken before it and still
// has to turn blue. Putting a new object in the library would leave such keys with the old red.
TEST(MaterialLibraryTest, ReloadingUpdatesMaterialsAlreadyHandedOut) {
  std::string error;
  ASSERT_TRUE(MaterialLibrary::Load(Json::parse(R"({"materials": {"Test-Reload": {"_Color": [1, 0, 0]}}})"), "a", error));
  const MaterialKey held = MaterialLibrary::Find("Test-Reload");
  ASSERT_TRUE(MaterialLibrary::Load(Json::parse(R"({"materials": {"Test-Reload": {"_Color": [0, 0, 1]}}})"), "b", error));
  EXPECT_EQ(held->GetColor(), (Color{0, 0, 1, 1}));
}

// A name is looked up, null clears the key, and an unknown name or a value of another type throws,
// with the unknown name quoted in the message.
TEST(MaterialLibraryTest, MaterialFieldReadsANameAndFailsTheLoadForAnUnknownOne) {
  FieldReadContext ctx;
  MaterialKey key;
  Codec<MaterialKey>::Read(key, "Default", ctx);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Name(), "Default");
  try {
    Codec<MaterialKey>::Read(key, "NoSuchMaterial", ctx);
    FAIL() << "an unknown material must fail the load";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("NoSuchMaterial"), std::string::npos);
  }
  EXPECT_THROW(Codec<MaterialKey>::Read(key, 12, ctx), std::runtime_error);
  Codec<MaterialKey>::Read(key, nullptr, ctx);
  EXPECT_FALSE(key);
}

TEST(MaterialLibraryTest, TheContentFolderDefinesTheGamesMaterials) {
  ASSERT_TRUE(MaterialLibrary::LoadContent());
  for (const char* name : {"Road", "Car", "CarBurnt", "Cube", "VerticalFog", "Sky0", "SkyRage"})
    EXPECT_TRUE(MaterialLibrary::Find(name)) << name;
  EXPECT_EQ(MaterialLibrary::Find("SkyRage")->GetShading(), Shading::Sky);
}
