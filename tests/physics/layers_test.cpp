#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>

#include "engine/runtime/content.h"
#include "tests/physics/physics_fixture.h"

using namespace physics_test;

TEST_F(PhysicsTest, LayersThatDoNotMeetPassThroughEachOther) {
  Object& floor = Floor();
  floor.SetLayer(9);
  Object& ghost = Make("Ghost", {0, 1, 0});
  ghost.SetLayer(8);
  AddBox(ghost);
  AddBody(ghost);
  Record(ghost);
  Object& solid = Make("Solid", {3, 1, 0});
  AddBox(solid);
  AddBody(solid);
  Physics::SetLayerCollision(8, 9, false);
  // Set as (8, 9) and asked as (9, 8): the order of a pair does not matter.
  EXPECT_FALSE(Physics::LayersCollide(9, 8));
  Step(60);
  EXPECT_LT(ghost.Position().y, -1.0f);
  // The control: a box on the default layer rests with its centre half its height above the floor.
  EXPECT_NEAR(solid.Position().y, 0.5f, 0.02f);
  EXPECT_TRUE(log.empty());

  // Changed back: the next box on layer 8 lands.
  Physics::SetLayerCollision(8, 9, true);
  // A new box is needed, as the ghost is already below the floor.
  Object& second = Make("Second", {-3, 1, 0});
  second.SetLayer(8);
  AddBox(second);
  AddBody(second);
  Step(60);
  EXPECT_NEAR(second.Position().y, 0.5f, 0.02f);
}

// A standing person's bones wait outside the world, kinematic and without a shape; one that
// changes layer while it waits meets the world by its new layer once it falls.
TEST_F(PhysicsTest, ABodyThatChangesLayerWhileWaitingOutsideTheWorldKeepsItsNewLayer) {
  Object& floor = Floor();
  floor.SetLayer(9);
  // The bone starts on layer 0, which passes through the floor, so it can land only if the change
  // to layer 8 was taken up.
  Physics::SetLayerCollision(0, 9, false);
  Physics::SetLayerCollision(8, 9, true);
  Object& bone = Make("Bone", {0, 1, 0});
  BoxCollider& shape = AddBox(bone);
  shape.SetEnabled(false);
  Rigidbody& body = AddBody(bone, /*kinematic=*/true);
  // These steps let the body settle into waiting before its layer changes.
  Step(2);
  bone.SetLayer(8);
  Step(2);
  shape.SetEnabled(true);
  body.isKinematic = false;
  Step(60);
  EXPECT_NEAR(bone.Position().y, 0.5f, 0.02f) << "it fell through the floor: its layer is the old one";
}

TEST(LayerMatrix, ParsesNamesNumbersAndRefusesBadDocuments) {
  LayerMatrix m;
  std::string error;
  ASSERT_TRUE(m.Parse(R"({"names": {"8": "Bull", "9": "Ragdoll"}, "ignore": [["Bull", "Ragdoll"], [3, 3]]})", &error))
      << error;
  EXPECT_EQ(m.LayerByName("Bull"), 8);
  // Layer 0 has this name without the document giving it.
  EXPECT_EQ(m.LayerByName("Default"), 0);
  EXPECT_EQ(m.NameOf(9), "Ragdoll");
  EXPECT_FALSE(m.Meet(8, 9));
  EXPECT_FALSE(m.Meet(9, 8));
  // A pair of equal numbers stops a layer from meeting itself; layer 8, not listed so, still does.
  EXPECT_FALSE(m.Meet(3, 3));
  EXPECT_TRUE(m.Meet(8, 8));
  EXPECT_EQ(m.MaskOf(8) & (1u << 9), 0u);
  // Layers run from 0 to 31, and a number outside that range meets nothing.
  EXPECT_FALSE(m.Meet(-1, 0));
  EXPECT_FALSE(m.Meet(0, 32));

  const std::vector<std::pair<const char*, const char*>> bad = {
      {"[1, 2]", "expected an object"},
      {"{\"ignore\": [[1]]}", "must be a pair"},
      {"{\"ignore\": [[1, 40]]}", "40 is not a layer"},
      {"{\"ignore\": [[\"Nobody\", 1]]}", "\"Nobody\" is not a layer"},
      {"{\"names\": {\"x\": \"A\"}}", "not a layer number"},
      {"{\"names\": {\"3\": 4}}", "must be a non-empty string"},
      {"{nope", "not valid JSON"},
  };
  for (const auto& [text, why] : bad) {
    LayerMatrix untouched;
    // Pairs meet by default, so a parse that reset the matrix before failing would show up as true
    // here.
    untouched.SetMeet(1, 2, false);
    std::string e;
    EXPECT_FALSE(untouched.Parse(text, &e)) << text;
    EXPECT_NE(e.find(why), std::string::npos) << text << ": " << e;
    EXPECT_FALSE(untouched.Meet(1, 2)) << "a failed parse changes nothing";
  }
}

TEST(LayerMatrix, LoadsFromContentAndFallsBackOnAMissingOrBadFile) {
  // The content root is shared by the whole process, so it is put back at the end.
  const std::string saved = ContentRoot();
  const auto dir = std::filesystem::temp_directory_path() / "stampedo_layers_test";
  std::filesystem::create_directories(dir / "physics");
  SetContentRoot(dir.string());
  // Earlier messages would spoil the check that a missing file logs nothing.
  Log::ClearCapture();

  LayerMatrix missing;
  // An interrupted run may have left the file behind.
  std::filesystem::remove(dir / "physics" / "layers.json");
  missing.LoadFromContent();
  EXPECT_TRUE(missing.Meet(8, 9));
  EXPECT_FALSE(Log::Contains("layers.json"));  // no file is no error

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(dir / "physics" / "layers.json") << R"({"ignore": [[8, 9]]})";
  LayerMatrix good;
  good.LoadFromContent();
  EXPECT_FALSE(good.Meet(8, 9));

  std::ofstream(dir / "physics" / "layers.json") << R"({"ignore": [[8]]})";
  LayerMatrix bad;
  bad.LoadFromContent();
  // The broken pair is not applied, so the default stands.
  EXPECT_TRUE(bad.Meet(8, 9));
  EXPECT_TRUE(Log::Contains("physics/layers.json"));

  // EXPECT checks carry on after a failure, so this clean-up still runs then.
  SetContentRoot(saved);
  std::filesystem::remove_all(dir);
}

// A volume that meets only some layers (a runner's, which only the bull and heavy vehicles need
// to find): pairs with any other layer are never examined, whatever the layer table says, and a
// change of the mask counts from the next step.
TEST_F(PhysicsTest, AColliderMeetsOnlyTheLayersItIncludes) {
  struct Case {
    const char* what;
    int otherLayer;
    LayerMask include;
    bool enters;
  };
  const Case cases[] = {
      {"a layer it includes", 8, 1u << 8, true},
      {"a layer it leaves out", 0, 1u << 8, false},
      {"every layer (the default)", 0, kAllLayers, true},
  };
  for (const Case& c : cases) {
    log.clear();
    Object& volume = Make("Volume", {0, 5, 0});
    auto& box = AddBox(volume, Vec3(2.0f), /*trigger=*/true);
    box.includeLayers = c.include;
    AddBody(volume, /*kinematic=*/true);
    Record(volume);
    Object& other = Make("Other", {0, 5, 0});
    other.SetLayer(c.otherLayer);
    AddBox(other);
    Step(2);
    const bool entered = std::find(log.begin(), log.end(), "Volume enter Other") != log.end();
    EXPECT_EQ(entered, c.enters) << c.what;
    if (!c.enters) {
      // The other layer included afterwards: the pair is found at the next step.
      box.includeLayers |= 1u << c.otherLayer;
      Step(2);
      EXPECT_NE(std::find(log.begin(), log.end(), "Volume enter Other"), log.end()) << c.what << ", included later";
    }
    Destroy(volume);
    Destroy(other);
    Step(1);
  }
}

// A collider without a body is read again only when an object above it has moved: moving,
// turning or scaling any ancestor still carries it along.
TEST_F(PhysicsTest, AStaticColliderFollowsEveryAncestorThatMoves) {
  Object& top = Make("Top", {0, 0, 0});
  Object& middle = Make("Middle", {5, 0, 0}, &top);
  Object& wall = Make("Wall", {0, 5, 0}, &middle);  // 5 left of its parent; the probe stands at x = 10
  AddBox(wall, Vec3(1.0f), /*trigger=*/true);
  Record(wall);
  Object& probe = Make("Probe", {10, 5, 0});
  AddBox(probe, Vec3(0.5f));
  AddBody(probe, /*kinematic=*/true);
  Step(3);
  ASSERT_TRUE(log.empty());
  struct Move {
    const char* what;
    std::function<void()> apply;
    std::function<void()> undo;
  };
  const Move moves[] = {
      {"the parent's parent moves", [&] { top.SetPosition({10, 0, 0}); }, [&] { top.SetPosition({0, 0, 0}); }},
      {"the parent turns", [&] { middle.SetLocalRotation(AngleAxis(180.0f, {0, 1, 0})); },
       [&] { middle.SetLocalRotation(kIdentity); }},
      {"the parent's parent scales", [&] { top.SetLocalScale({25, 1, 1}); }, [&] { top.SetLocalScale({1, 1, 1}); }},
  };
  for (const Move& m : moves) {
    log.clear();
    m.apply();
    Step(2);
    EXPECT_NE(std::find(log.begin(), log.end(), "Wall enter Probe"), log.end()) << m.what;
    m.undo();
    Step(2);
    EXPECT_NE(std::find(log.begin(), log.end(), "Wall exit Probe"), log.end()) << m.what << ", back";
  }
}
