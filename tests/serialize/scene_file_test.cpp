/*
 * Turns scene and template JSON into live objects and back, and checks what survives the trip and
 * what is refused. Text goes through a read call into a ReadResult; once Ok() holds, its
 * description goes to BuildObjects or a JsonTemplate, which puts objects into the scene. The
 * fixture gives the tests an engine with an empty scene already current. The log's error count is
 * shared state: two tests expect it to be zero at their end, and the test of broken files resets
 * it for each case because it expects exactly one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/serialize/scene_file.h"
#include "tests/serialize/probe.h"

using namespace engine;
using probe::ContentFixture;
using probe::Marker;
using probe::Probe;
using probe::SpecialMarker;

namespace {

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string, which the scene reader then rejects as invalid JSON.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A quaternion and its negative are the same rotation, hence the absolute value. Both must have
// unit length for the dot product to measure the angle; the limit of 0.999999 lets the two differ
// by about 0.16 degrees.
bool SameRotation(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f; }

// The engine is made after the base fixture's set-up and destroyed before its tear-down, so its
// scenes and components live entirely within what the base provides.
struct SceneFixture : ContentFixture {
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    ContentFixture::SetUp();
    engine = std::make_unique<Engine>();
    engine->RegisterScene("Empty", [](Scene&) {});
    // Makes "Empty" the active scene, which scene() needs. The test of broken files also relies on
    // this name still being current after a failed load.
    engine->LoadSceneNow("Empty");
  }
  void TearDown() override {
    engine.reset();
    ContentFixture::TearDown();
  }
  // Asks the engine on each call, so it follows a scene change instead of holding on to a replaced
  // scene.
  Scene& scene() { return engine->ActiveScene(); }

  // A failed read marks the test as failed and gives back an empty list. ASSERT cannot be used in
  // a function that returns a value, so callers must assert the list's size before they index it.
  std::vector<Object*> BuildFile(const std::string& relativePath) {
    ReadResult read = ReadSceneFile(relativePath, FileKind::Scene);
    EXPECT_TRUE(read.Ok()) << read.error;
    if (!read.Ok()) return {};
    return BuildObjects(*read.description, scene());
  }
};

}  // namespace

// The copy is built in the same scene as the originals, so the two can be compared field by field
// while both are alive.
TEST_F(SceneFixture, EveryFieldKindSurvivesAWriteAndReadThroughAFile) {
  Object& root = scene().CreateObject("Root");
  root.SetTag("Car");
  root.SetLayer(3);
  root.SetLocalPosition({1.5f, -2.0f, 30.25f});
  root.SetLocalRotation(FromEuler({10.0f, 200.0f, -30.0f}));
  root.SetLocalScale({2.0f, 0.5f, 1.0f});
  Object& child = scene().CreateObject("Child", &root);
  // p.marker below holds this through a Ref<Marker>, so the trip also covers a base-type reference
  // to a derived component.
  SpecialMarker& special = child.AddComponent<SpecialMarker>();
  special.id = 4;
  Object& off = scene().CreateObject("Off", &root);
  // Two separate switches are off here, the object's active flag and its component's enabled flag;
  // each has to come back by itself.
  off.SetActive(false);
  off.AddComponent<Probe>().SetEnabled(false);

  Probe& p = root.AddComponent<Probe>();
  p.i = -12;
  // 2^40 is 1099511627776, far beyond 32 bits, so a reader that narrowed it on the way would
  // change the value.
  p.big = std::int64_t{1} << 40;
  // Fits an unsigned 32-bit integer but not a signed one, whose largest value is 2147483647.
  p.u = 4000000000u;
  // 0.1 has no exact binary form and is compared with EXPECT_EQ below, so the text must carry
  // enough digits to give back the very same float.
  p.f = 0.1f;
  p.d = 1e-9;
  p.b = true;
  // Quotes and a tab need escaping in JSON; the last three bytes are one UTF-8 character and must
  // come back unsplit.
  p.s = "quoted \"text\", tab\t and \xE2\x9C\x93";
  p.v = {1.0f, -2.0f, 3.5f};
  p.q = FromEuler({10.0f, 20.0f, 30.0f});
  p.c = {0.1f, 0.2f, 0.3f, 0.4f};
  p.ints = {1, -2, 3};
  // The empty string is an element like the others: the list must come back with two entries, not
  // one.
  p.strings = {"a", ""};
  p.arr = {1.0f, 2.0f, 3.0f};
  p.points = {{1, 2, 3}, {4, 5, 6}};
  p.flags = {true, false, true};
  p.mode = probe::Mode::Reverse;
  p.target = Ref<Object>(&child);
  p.marker = Ref<Marker>(&special);
  // References an object that comes later in the tree, the object that holds this component, and
  // nothing at all. The empty one must keep its place in the list.
  p.targets = {Ref<Object>(&off), Ref<Object>(&root), Ref<Object>()};
  p.tile = TemplateRef("test/crate");
  p.asset = AssetReference("test/stack");
  p.sound = AssetKey<probe::Sound>("test/boom");
  p.row = {3, "row", {1, 2}};
  p.rows = {{1, "a", {}}, {2, "b", {5, 6, 7}}};

  const std::string file = ::testing::TempDir() + "stampedo_round_trip.json";
  // Only the root is passed; its children are written along with it.
  ASSERT_TRUE(WriteJsonFile(WriteObjects({&root}), file));
  // The second argument is the name that error messages give the text, not a path to open.
  ReadResult read = ReadSceneText(ReadText(file), "round_trip.json", FileKind::Scene);
  ASSERT_TRUE(read.Ok()) << read.error;
  // The originals are still in this scene under the same names, so a reference resolved by a
  // scene-wide search could land on them. The pointer checks below tell the two sets apart.
  const std::vector<Object*> tops = BuildObjects(*read.description, scene());
  ASSERT_EQ(tops.size(), 1u);
  Object& copy = *tops[0];

  EXPECT_EQ(copy.Name(), "Root");
  EXPECT_EQ(copy.Tag(), "Car");
  EXPECT_EQ(copy.Layer(), 3);
  EXPECT_EQ(copy.LocalPosition(), root.LocalPosition());
  // Position and scale must match exactly; a rotation is compared up to sign and rounding.
  EXPECT_TRUE(SameRotation(copy.LocalRotation(), root.LocalRotation()));
  EXPECT_EQ(copy.LocalScale(), root.LocalScale());
  ASSERT_EQ(copy.ChildCount(), 2u);
  Object& copyChild = *copy.Child(0);
  Object& copyOff = *copy.Child(1);
  EXPECT_FALSE(copyOff.ActiveSelf());
  EXPECT_FALSE(copyOff.GetComponent<Probe>()->Enabled());
  EXPECT_EQ(copyChild.GetComponent<SpecialMarker>()->id, 4);

  const Probe& q = *copy.GetComponent<Probe>();
  EXPECT_EQ(q.i, p.i);
  EXPECT_EQ(q.big, p.big);
  EXPECT_EQ(q.u, p.u);
  EXPECT_EQ(q.f, p.f);
  EXPECT_EQ(q.d, p.d);
  EXPECT_EQ(q.b, p.b);
  EXPECT_EQ(q.s, p.s);
  EXPECT_EQ(q.v, p.v);
  EXPECT_TRUE(SameRotation(q.q, p.q));
  EXPECT_EQ(q.c, p.c);
  EXPECT_EQ(q.ints, p.ints);
  EXPECT_EQ(q.strings, p.strings);
  EXPECT_EQ(q.arr, p.arr);
  EXPECT_EQ(q.points, p.points);
  EXPECT_EQ(q.flags, p.flags);
  EXPECT_EQ(q.mode, p.mode);
  // References land on the new objects, not the originals.
  EXPECT_EQ(q.target.Get(), &copyChild);
  // Compares addresses, so a marker with the same id on the original child would not pass.
  EXPECT_EQ(q.marker.Get(), copyChild.GetComponent<SpecialMarker>());
  ASSERT_EQ(q.targets.size(), 3u);
  EXPECT_EQ(q.targets[0].Get(), &copyOff);
  EXPECT_EQ(q.targets[1].Get(), &copy);
  EXPECT_FALSE(q.targets[2]);
  EXPECT_EQ(q.tile.Key(), "test/crate");
  EXPECT_EQ(q.asset.Key(), "test/stack");
  EXPECT_EQ(q.sound.Key(), "test/boom");
  EXPECT_EQ(q.row, p.row);
  EXPECT_EQ(q.rows, p.rows);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

// A reference is stored as a path inside its own file, so an object left out of the write has no
// path to store. The result must still be a file that reads without error.
TEST_F(SceneFixture, AReferenceOutsideTheWrittenObjectsIsWrittenAsNull) {
  Object& outside = scene().CreateObject("Outside");
  Object& root = scene().CreateObject("Root");
  root.AddComponent<Probe>().target = Ref<Object>(&outside);
  const Json written = WriteObjects({&root});
  EXPECT_TRUE(written["objects"][0]["components"][0]["fields"]["target"].is_null());
  EXPECT_TRUE(ReadSceneText(written.dump(), "written.json", FileKind::Scene).Ok());
}

// Values come from several layers: the crate template, the stack that places two crates, and the
// scene that places the stack. A later layer changes just the fields it names.
TEST_F(SceneFixture, NestedTemplatesTakeTheirOverridesAndKeepEveryOtherValue) {
  const auto tops = BuildFile("scenes/nested.json");
  ASSERT_EQ(tops.size(), 2u);
  Object& level = *tops[0];
  EXPECT_EQ(level.Name(), "Level");  // the copy's root takes the name the scene gives it
  Object* crateA = level.Find("Crate A");
  Object* crateB = level.Find("Crate B");
  ASSERT_TRUE(crateA && crateB);

  // A field set three files deep, by the scene, on the lid of the first crate.
  EXPECT_EQ(crateA->Find("Lid")->GetComponent<Probe>()->i, 42);
  // The override above set i on this same component; s still has the template's text, so the
  // fields were merged and not replaced as a block.
  EXPECT_EQ(crateA->Find("Lid")->GetComponent<Probe>()->s, "lid");
  // The crate's own probe keeps its value although the probe on its lid was changed: an override
  // reaches the one object its path names.
  EXPECT_EQ(crateA->GetComponent<Probe>()->i, 1);
  EXPECT_EQ(crateA->Tag(), "Fridge");

  // The second crate, changed by the stack and moved again by the scene.
  EXPECT_EQ(crateB->Tag(), "Car");
  EXPECT_EQ(crateB->LocalPosition(), Vec3(0, 2, 0));
  EXPECT_EQ(crateB->GetComponent<Probe>()->i, 5);
  // An override can also set a reference, here from one crate to the other crate in the same copy
  // of the stack.
  EXPECT_EQ(crateB->GetComponent<Probe>()->target.Get(), crateA);
  std::vector<Marker*> markers;
  crateB->GetComponents(markers);
  ASSERT_EQ(markers.size(), 1u);  // the one the stack adds to its copy
  EXPECT_EQ(markers[0]->id, 9);
  Object* lidB = crateB->Find("Lid");
  ASSERT_NE(lidB, nullptr);
  EXPECT_FALSE(lidB->ActiveSelf());
  EXPECT_EQ(lidB->GetComponent<Probe>()->s, "overridden");
  EXPECT_EQ(lidB->GetComponent<Probe>()->i, 2);
  EXPECT_FALSE(lidB->GetComponent<SpecialMarker>()->Enabled());
  EXPECT_FALSE(lidB->GetComponent<Probe>()->IsCreated());  // inactive: created when first activated
  ASSERT_EQ(crateB->ChildCount(), 2u);
  EXPECT_EQ(crateB->Child(1)->Name(), "Extra");  // added after the template's own children

  // Fields no file sets keep the values the code gives them.
  for (Probe* p : level.GetComponentsInChildren<Probe>(true)) {
    EXPECT_EQ(p->f, 0.5f);
    EXPECT_EQ(p->mode, probe::Mode::Stop);
  }

  // Created together once everything was set: parents first, in file order, references already
  // in place, even those to objects further down the file.
  EXPECT_EQ(probe::Created(), (std::vector<std::string>{"Level", "Crate A", "Lid", "Crate B", "Watcher"}));
  // "Lid" is in the list above just once, because the second crate's lid is inactive and has not
  // been created yet.
  EXPECT_TRUE(level.GetComponent<Probe>()->markerSetAtCreate);
  EXPECT_TRUE(tops[1]->GetComponent<Probe>()->targetSetAtCreate);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SceneFixture, ReferencesResolveByPathInsideTheirOwnFile) {
  const auto tops = BuildFile("scenes/references.json");
  ASSERT_EQ(tops.size(), 4u);
  Object& a = *tops[0];
  Object& b = *tops[1];
  Object& hidden = *tops[2];
  const Probe& p = *a.GetComponent<Probe>();
  // The first object of a name wins at each step, as in Scene::Find.
  EXPECT_EQ(p.target.Get(), b.Child(0));
  EXPECT_EQ(p.target->Tag(), "first");
  // A reference to a base type finds a component of a derived type.
  EXPECT_EQ(p.marker.Get(), b.GetComponent<SpecialMarker>());
  ASSERT_EQ(p.targets.size(), 5u);
  EXPECT_EQ(p.targets[0].Get(), &a);
  EXPECT_EQ(p.targets[1].Get(), &b);
  EXPECT_EQ(p.targets[2].Get(), b.Child(0));
  EXPECT_EQ(p.targets[3].Get(), &hidden);  // inactive objects can be named too
  EXPECT_FALSE(p.targets[4]);

  // In a template, paths stay inside each copy: two copies point at their own lids.
  ReadResult crate = ReadTemplate("test/crate");
  ASSERT_TRUE(crate.Ok()) << crate.error;
  // One description serves both copies below, so references must be resolved anew for each copy
  // instead of being stored in the description.
  JsonTemplate tmpl("test/crate", crate.description);
  Object& one = scene().Instantiate(tmpl, Vec3(0, 0, 0), kIdentity);
  Object& two = scene().Instantiate(tmpl, Vec3(5, 0, 0), kIdentity);
  // The scene now holds two objects named "Lid", and each copy has to find its own.
  EXPECT_EQ(one.GetComponent<Probe>()->target.Get(), one.Find("Lid"));
  EXPECT_EQ(two.GetComponent<Probe>()->target.Get(), two.Find("Lid"));
  EXPECT_EQ(two.GetComponent<Probe>()->marker.Get(), two.Find("Lid")->GetComponent<SpecialMarker>());

  // Destroying a target empties the reference rather than leaving it dangling.
  scene().Destroy(*b.Child(0));
  // The reference is checked after a full frame has run, so what is promised is an empty reference
  // from then on, not straight after the call to Destroy. The component holding it belongs to
  // another object and is still alive.
  engine->Frame();
  EXPECT_FALSE(p.target);
}

TEST_F(SceneFixture, TemplateAndAssetKeysReachTheirAssets) {
  // A tile may name its own template: that is a reference, not a nesting loop.
  std::shared_ptr<const Template> tile = LoadTemplate("test/self_tile");
  ASSERT_NE(tile, nullptr);
  Object& first = scene().Instantiate(*tile, Vec3(0), kIdentity);
  const Probe& p = *first.GetComponent<Probe>();
  EXPECT_EQ(p.i, 11);
  // Asserted before the dereference below, since dereferencing an empty reference throws.
  ASSERT_TRUE(p.tile.Valid());
  Object& second = scene().Instantiate(*p.tile, Vec3(0, 0, 10), kIdentity);
  EXPECT_EQ(second.GetComponent<Probe>()->i, 11);

  const AssetKey<probe::Sound> beep("test/beep");
  ASSERT_NE(beep.Load(), nullptr);
  EXPECT_EQ(beep.Load()->text, "beep\n");
  EXPECT_EQ(beep.Load(), beep.Load());  // loaded once, then shared
  EXPECT_FALSE(AssetKey<probe::Sound>("test/crate").Valid());  // keys are per kind

  // An empty template reference used anyway is reported with its field, and the game goes on.
  EXPECT_EQ(TemplateRef().Get(), nullptr);
  // Get() answers an empty reference with null for callers that check, while the dereference
  // throws for those that do not.
  EXPECT_THROW((void)*TemplateRef(), MissingReference);
}

namespace {
// The text is a std::string because some cases are assembled at run time, such as the deeply
// nested ones.
struct BrokenCase {
  const char* what;
  std::string text;
  std::string error;  // the whole line must contain this
};

// Puts the given fields on a Probe of a single object "A", so their errors start at
// $.objects[0].components[0].fields and a reference can name "A". For example, "i": 1 becomes
// {"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"i": 1}}]}]}.
std::string WithProbe(const std::string& fields) {
  return R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {)" + fields + "}}]}]}";
}
}  // namespace

TEST_F(SceneFixture, EachBrokenFileGivesOneClearErrorAndIsNeverEntered) {
  // Well-formed JSON, but 5000 levels deep against a limit of 200, so the depth itself has to be
  // refused.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  std::string tower = R"({"name": "top"})";
  // Wraps the innermost object 64 times, which makes 65 nested objects, one over the limit of 64.
  // Each wrap adds two JSON levels, so with the outer object and list the text is 2 + 64 * 2 + 1 =
  // 131 levels deep. That is under 200, so the object limit is the one that answers.
  for (int i = 0; i < 64; ++i) tower = R"({"children": [)" + tower + "]}";
  // Most cases give part of the message, enough to pin the place and the reason. In the first,
  // column 28 is the ']' that arrives while the object opened at column 15 still waits for its
  // '}'. Errors inside a nested template name that template's file first and then the place that
  // used it.
  const std::vector<BrokenCase> cases = {
      {"malformed", R"({"objects": [ {"name": "A" ])", "broken.json: not valid JSON: parse error at line 1, column 28: syntax error while parsing object - unexpected ']'; expected '}'"},
      {"empty", "", "broken.json: not valid JSON: "},
      {"number beyond a double", R"({"objects": [], "format": 1e999})", "broken.json: not valid JSON: number overflow parsing '1e999'"},
      {"not an object", "[]", "broken.json: $: expected an object {\"objects\": [...]}, found []"},
      {"no objects", R"({"format": 1})", "broken.json: $: expected the key \"objects\""},
      {"unknown top key", R"({"objects": [], "scene": 1})", "$.scene: expected one of the keys \"format\", \"objects\""},
      {"unknown object key", R"({"objects": [{"name": "A", "compnents": []}]})",
       "$.objects[0].compnents: expected one of the keys \"name\""},
      {"unknown component", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
       "$.objects[0].components[0].type: expected a registered component type, found \"Nope\""},
      {"unknown field", WithProbe(R"("speed": 1)"),
       "$.objects[0].components[0].fields.speed: expected a field of Probe (i, big, u, f,"},
      {"wrong kind", WithProbe(R"("i": "five")"),
       "$.objects[0].components[0].fields.i: expected an integer, found \"five\""},
      {"wrong kind in a list", WithProbe(R"("ints": [1, 2, "x"])"),
       "$.objects[0].components[0].fields.ints[2]: expected an integer, found \"x\""},
      {"integer out of range", WithProbe(R"("i": 3000000000)"), "fields.i: expected an integer in range, found 3000000000"},
      {"negative unsigned", WithProbe(R"("u": -1)"), "fields.u: expected a non-negative integer, found -1"},
      {"real out of float range", WithProbe(R"("f": 1e300)"), "fields.f: expected a number in the range of a float"},
      {"short vector", WithProbe(R"("v": [1, 2])"), "fields.v: expected a 3-vector [x, y, z], found [1,2]"},
      {"fixed array size", WithProbe(R"("arr": [1, 2, 3, 4])"), "fields.arr: expected a list of exactly 3 elements"},
      {"unknown enum name", WithProbe(R"("mode": "Sideways")"),
       "fields.mode: expected one of \"Stop\", \"Loop\", \"Reverse\", found \"Sideways\""},
      {"record field", WithProbe(R"("rows": [{"count": 1}, {"cuont": 2}])"),
       "fields.rows[1].cuont: expected a field of Row (count, label, list)"},
      {"list in a record", WithProbe(R"("row": {"list": [1, true]})"), "fields.row.list[1]: expected an integer, found true"},
      {"reference to nothing", WithProbe(R"("target": "A/Nowhere")"),
       "fields.target: expected a path to an object of this file, from a top-level object, found \"A/Nowhere\""},
      {"reference in a list", WithProbe(R"("targets": ["A", "B"])"), "fields.targets[1]: expected a path to an object"},
      {"component reference to an object without it", WithProbe(R"("marker": "A")"),
       "fields.marker: expected a path to an object with a Marker component, found \"A\""},
      {"template key outside the catalogue", WithProbe(R"("tile": "templates/crate.json")"),
       "fields.tile: expected a key of the \"template\" catalogue, found \"templates/crate.json\""},
      {"asset key outside the catalogue", WithProbe(R"("sound": "../../etc/passwd")"),
       "fields.sound: expected a key of the \"sound\" catalogue, found \"../../etc/passwd\""},
      {"asset key of another kind", WithProbe(R"("asset": "test/beep")"), "fields.asset: expected a key of the \"template\" catalogue"},
      {"template named by a field is broken", WithProbe(R"("tile": "test/broken")"),
       "templates/broken.json: $.objects[0].components[0].fields.i: expected an integer, found \"NaN\" (in template "
       "\"test/broken\", used at broken.json $.objects[0].components[0].fields.tile)"},
      {"nested key outside the catalogue", R"({"objects": [{"template": "no/such"}]})",
       "$.objects[0].template: expected a key of the \"template\" catalogue, found \"no/such\""},
      {"nested template is broken", R"({"objects": [{"children": [{"template": "test/broken"}]}]})",
       "templates/broken.json: $.objects[0].components[0].fields.i: expected an integer, found \"NaN\" (in template "
       "\"test/broken\", used at broken.json $.objects[0].children[0].template)"},
      {"nested template file missing", R"({"objects": [{"template": "test/missing_file"}]})",
       "$.objects[0].template: expected a template that can be read, found \"test/missing_file\""},
      {"templates nested in a loop", R"({"objects": [{"template": "test/loop_a"}]})",
       "expected a template that does not contain itself, found \"test/loop_a\" again"},
      {"override path", R"({"objects": [{"template": "test/crate", "overrides": [{"path": "Lid/Nope"}]}]})",
       "$.objects[0].overrides[0].path: expected a path to an object inside the copy of \"test/crate\", found \"Lid/Nope\""},
      {"override component", R"({"objects": [{"template": "test/crate", "overrides": [{"path": "Lid", "component": "Marker"}]}]})",
       "$.objects[0].overrides[0].component: expected a component of the object \"Lid\" in the copy of \"test/crate\""},
      {"override field", R"({"objects": [{"template": "test/crate", "overrides": [{"component": "Probe", "fields": {"x": 1}}]}]})",
       "$.objects[0].overrides[0].fields.x: expected a field of Probe"},
      {"override fields without a component", R"({"objects": [{"template": "test/crate", "overrides": [{"fields": {}}]}]})",
       "$.objects[0].overrides[0].fields: expected \"component\" beside it"},
      {"overrides without a template", R"({"objects": [{"overrides": []}]})", "(\"overrides\" goes with \"template\")"},
      {"layer out of range", R"({"objects": [{"layer": 40}]})", "$.objects[0].layer: expected a layer, an integer from 0 to 31, found 40"},
      {"rotation", R"({"objects": [{"rotation": [0, "90", 0]}]})",
       "$.objects[0].rotation[1]: expected a number, found \"90\""},
      {"too deep", deep, "broken.json: $: expected arrays and objects nested at most 200 levels deep"},
      {"objects too deep", R"({"objects": [)" + tower + "]}", "expected objects nested at most 64 deep"},
      {"control characters stay escaped", R"({"objects": [{"na\nme": 1}]})",
       "$.objects[0].na\\u000ame: expected one of the keys"},
  };

  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The log outlives a pass of the loop; without this the count of exactly one below would
    // include earlier cases.
    Log::ClearCapture();
    Log::ResetCounts();
    ReadResult read = ReadSceneText(c.text, "broken.json", FileKind::Scene);
    // Stops the whole test, since there is no error text to compare when a broken file was
    // accepted. The checks after it let the remaining cases run.
    ASSERT_FALSE(read.Ok());
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    // A message spanning several lines would break the promise of one line per file, even where
    // the input itself contains a newline.
    EXPECT_EQ(read.error.find('\n'), std::string::npos);

    // Loaded as a scene, the file is reported once and the current scene stays.
    const std::string text = c.text;
    // Registered under the same name on each pass, with the text captured by value so that the
    // source does not depend on the loop's variables.
    engine->RegisterSceneSource("Broken", [text]() -> Engine::SceneBuilder {
      ReadResult r = ReadSceneText(text, "broken.json", FileKind::Scene);
      if (!r.Ok()) {
        Log::Error(r.error);
        // An empty builder tells the engine there is nothing to enter, and LoadSceneNow then
        // returns false.
        return {};
      }
      // The builder keeps its own copy of the description handle, because r is gone by the time
      // the builder runs.
      return [d = r.description](Scene& s) { BuildObjects(*d, s); };
    });
    // The scene stays the same through the whole loop and Find returns the first object of a name,
    // so each case needs a name of its own or it would find an earlier marker.
    Object& marker = scene().CreateObject(std::string("Still here: ") + c.what);
    EXPECT_FALSE(engine->LoadSceneNow("Broken"));
    EXPECT_EQ(engine->ActiveSceneName(), "Empty");
    EXPECT_EQ(scene().Find(marker.Name()), &marker);
    // The direct read above returned its error without logging it; the one error counted here
    // comes from the scene source.
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::Contains("Error: " + read.error));
  }
}

// Instantiating a template gives back a single object, so a file with two at the top has no one
// object to return. Both objects are valid by themselves; the error is about their number.
TEST_F(SceneFixture, ATemplateFileHoldsExactlyOneTopLevelObject) {
  ReadResult read = ReadSceneText(R"({"objects": [{"name": "A"}, {"name": "B"}]})", "two.json", FileKind::Template);
  ASSERT_FALSE(read.Ok());
  EXPECT_NE(read.error.find("two.json: $.objects: expected exactly one top-level object (a template)"), std::string::npos);
}
