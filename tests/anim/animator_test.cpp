#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"

using namespace engine;

namespace {

// A stand-in for a UI image: one real field and one colour field, registered like any component.
struct TestGauge : Component {
  float fillAmount = 0.0f;
  Color tint = Color::White();
  // An int field, registered so that a track naming it can be reported as a type the animator does
  // not write.
  int notAnimatable = 0;
};
const auto gaugeReg = Register<TestGauge>("TestGauge")
                          .Field("fillAmount", &TestGauge::fillAmount)
                          .Field("tint", &TestGauge::tint)
                          .Field("notAnimatable", &TestGauge::notAnimatable);

// Writes the gauge every frame, as a gameplay routine might, and reads it after the animation.
struct GaugeWriter : Component {
  Ref<TestGauge> gauge;
  std::vector<float> seenLate;
  // At steps of 0.25 s the Grow clip never yields 0.7, so a write that survived can be told from
  // an animated value.
  void OnFrame() override { gauge->fillAmount = 0.7f; }
  void OnLateFrame() override { seenLate.push_back(gauge->fillAmount); }
};

// Idle has no clip and writes nothing. Grow ends at its last key and holds there, Pulse wraps, and
// Flash can be entered from any state. Grow and Pulse have no transitions of their own, so just
// the "*" one leaves them. The exitTime of 1 counts in clip lengths: Flash lasts 0.5 s and is left
// at 0.5 s.
constexpr const char* kBar = R"({
  "initial": "Idle",
  "states": [
    {"name": "Idle"},
    {"name": "Grow", "clip": {"tracks": [
      {"property": "localPosition", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]]},
      {"property": "localEulerAngles.y", "keys": [[0, 0], [1, 90]]},
      {"target": "Bar/Fill", "property": "TestGauge.fillAmount", "keys": [[0, 0], [1, 1]]},
      {"target": "Bar/Fill", "property": "TestGauge.tint.g", "keys": [[0, 1], [1, 0]]}
    ]}},
    {"name": "Pulse", "clip": {"loop": true, "length": 1, "tracks": [
      {"property": "localScale.x", "keys": [[0, 1], [0.5, 2], [1, 1]]}
    ]}},
    {"name": "Flash", "clip": {"tracks": [{"property": "localScale", "keys": [[0, [3, 3, 3]], [0.5, [1, 1, 1]]]}]}}
  ],
  "transitions": [
    {"from": "Idle", "to": "Grow", "trigger": "Grow"},
    {"from": "Idle", "to": "Pulse", "trigger": "Pulse"},
    {"from": "*", "to": "Flash", "trigger": "Flash"},
    {"from": "Flash", "to": "Idle", "exitTime": 1}
  ]
})";

struct AnimFixture : ::testing::Test {
  Engine engine;
  Object* root = nullptr;
  TestGauge* gauge = nullptr;
  Animator* anim = nullptr;
  void SetUp() override {
    // Cleared first, so that the error counts and messages a test checks are its own.
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Test", [](Scene&) {});
    engine.LoadSceneNow("Test");
    // The names and nesting must match the target path "Bar/Fill", which is looked up from the
    // object holding the animator.
    root = &engine.ActiveScene().CreateObject("Rig");
    Object& bar = engine.ActiveScene().CreateObject("Bar", root);
    gauge = &engine.ActiveScene().CreateObject("Fill", &bar).AddComponent<TestGauge>();
    anim = &root->AddComponent<Animator>();
    auto controller = AnimLibrary::ParseController(kBar, "bar");
    // A fatal failure in SetUp also skips the test body, so no test runs with an animator that has
    // no controller.
    ASSERT_TRUE(controller);
    anim->SetController(controller);
  }
  void TearDown() override { AnimLibrary::Clear(); }
};

}  // namespace

TEST_F(AnimFixture, TriggerPlaysClipOnTransformAndFillAmount) {
  engine.Frame(0.25f);
  EXPECT_EQ(anim->CurrentState(), "Idle");
  // A frame spent in Idle leaves the gauge at its initial value.
  EXPECT_EQ(gauge->fillAmount, 0.0f);

  anim->SetTrigger("Grow");
  // The state changes within SetTrigger, before another frame runs.
  EXPECT_EQ(anim->CurrentState(), "Grow");
  // Rows are 0.25 s apart, starting at clip time 0. The third is at 0.5 s: y is half of 2, yaw
  // half of 90, fill 0.5, and green has fallen from 1 to 0.5.
  struct Step {
    float y, yaw, fill, green;
  } expected[] = {{0, 0, 0, 1}, {0.5f, 22.5f, 0.25f, 0.75f}, {1, 45, 0.5f, 0.5f}, {1.5f, 67.5f, 0.75f, 0.25f},
                  {2, 90, 1, 0}, {2, 90, 1, 0}};  // the first frame shows the first keys; the end holds
  for (const auto& e : expected) {
    engine.Frame(0.25f);
    EXPECT_NEAR(root->LocalPosition().y, e.y, 1e-4f);
    EXPECT_NEAR(root->LocalEulerAngles().y, e.yaw, 1e-2f);
    EXPECT_NEAR(gauge->fillAmount, e.fill, 1e-5f);
    EXPECT_NEAR(gauge->tint.g, e.green, 1e-5f);
    EXPECT_EQ(gauge->tint.r, 1.0f);  // one channel animated, the others kept
  }
}

TEST_F(AnimFixture, TriggersEachStateAcceptsAndTheRestAreIgnored) {
  // Grow accepts Flash through the "*" transition, which covers Flash itself too. Grow and Pulse
  // do not lead to each other, so those triggers leave the state as it was, and Dance belongs to
  // no transition.
  struct Case {
    const char* start;
    const char* trigger;
    const char* after;
    bool accepted;
  } cases[] = {
      {"Idle", "Grow", "Grow", true},   {"Idle", "Pulse", "Pulse", true}, {"Idle", "Dance", "Idle", false},
      {"Grow", "Pulse", "Grow", false}, {"Grow", "Flash", "Flash", true}, {"Flash", "Flash", "Flash", true},
      {"Pulse", "Grow", "Pulse", false}, {"Idle", "", "Idle", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + c.trigger);
    ASSERT_TRUE(anim->Play(c.start));
    // Cleared after Play, so the record holds the one trigger sent below.
    anim->ClearRecord();
    anim->SetTrigger(c.trigger);
    EXPECT_EQ(anim->CurrentState(), c.after);
    ASSERT_EQ(anim->SentTriggers().size(), 1u);
    EXPECT_EQ(anim->SentTriggers()[0].name, c.trigger);
    // The record keeps the state the trigger was sent in, not the one it led to: Grow sent from
    // Idle is stored with Idle.
    EXPECT_EQ(anim->SentTriggers()[0].state, c.start);
    EXPECT_EQ(anim->SentTriggers()[0].accepted, c.accepted);
    EXPECT_EQ(anim->TriggerCount(c.trigger), 1u);
  }
  // An unknown state name is answered with false and, like a refused trigger, logs no error.
  EXPECT_FALSE(anim->Play("NoSuchState"));
  EXPECT_EQ(Log::ErrorCount(), 0u);  // ignoring a trigger is normal, not an error
}

TEST_F(AnimFixture, ExitTimeReturnsAndLoopingClipsWrap) {
  anim->SetTrigger("Flash");
  engine.Frame(0.25f);
  EXPECT_EQ(root->LocalScale(), Vec3(3.0f));
  engine.Frame(0.25f);
  // At 0.25 s the clip is halfway from 3 to 1.
  EXPECT_NEAR(root->LocalScale().x, 2.0f, 1e-5f);
  engine.Frame(0.25f);  // past the end: back to Idle, which writes nothing
  EXPECT_EQ(anim->CurrentState(), "Idle");
  // The scale is 1, the value of Flash's last key, and not the 2 left by the frame before.
  EXPECT_EQ(root->LocalScale(), Vec3(1.0f));

  anim->SetTrigger("Pulse");
  std::vector<float> xs;
  for (int i = 0; i < 7; ++i) {
    engine.Frame(0.25f);
    xs.push_back(root->LocalScale().x);
  }
  // The clip lasts 1 s. The fifth frame falls on 1 s and wraps to the start, giving 1; the sixth,
  // at 1.25 s, reads as 0.25 s, halfway to the key of 2, giving 1.5.
  const std::vector<float> expected{1, 1.5f, 2, 1.5f, 1, 1.5f, 2};
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-5f) << i;
  EXPECT_EQ(anim->CurrentState(), "Pulse");
}

TEST_F(AnimFixture, DisabledAnimatorRecordsTriggersButNeitherMovesNorWrites) {
  anim->SetEnabled(false);
  anim->SetTrigger("Grow");
  EXPECT_EQ(anim->CurrentState(), "Idle");
  ASSERT_EQ(anim->SentTriggers().size(), 1u);
  // The trigger is kept in the record, but a disabled animator refuses it even though Idle has a
  // transition for it.
  EXPECT_FALSE(anim->SentTriggers()[0].accepted);

  anim->SetEnabled(true);
  anim->SetTrigger("Grow");
  engine.Frame(0.25f);
  engine.Frame(0.25f);
  anim->SetEnabled(false);
  engine.Frame(0.25f);
  // The two enabled frames reached 0.25 s; a third would have given 0.5.
  EXPECT_NEAR(gauge->fillAmount, 0.25f, 1e-5f);  // frozen where it was
  // The count covers refused triggers as well: one sent while disabled, one after.
  EXPECT_EQ(anim->TriggerCount("Grow"), 2u);
}

TEST_F(AnimFixture, AnimatedValueWinsOverPerFrameWritesAndIsSeenAfterFrame) {
  auto& writer = root->AddComponent<GaugeWriter>();
  writer.gauge = Ref<TestGauge>(gauge);
  engine.Frame(0.25f);
  anim->SetTrigger("Grow");
  engine.Frame(0.25f);
  engine.Frame(0.25f);
  // The first frame is in Idle, so the written 0.7 stands. In the next two, Grow replaces it with
  // its values at 0 and 0.25 s.
  EXPECT_EQ(writer.seenLate, (std::vector<float>{0.7f, 0.0f, 0.25f}));
}

// A track of one angle keeps the other two as they stand, also when code turned the object
// between two frames.
TEST_F(AnimFixture, AnAngleTrackKeepsTheOtherAnglesAsCodeLeftThem) {
  auto spin = AnimLibrary::ParseController(R"({"initial": "Spin", "states": [{"name": "Spin", "clip": {"tracks": [
      {"property": "localEulerAngles.y", "keys": [[0, 0], [1, 90]]}]}}]})",
                                           "spin");
  ASSERT_TRUE(spin);
  anim->SetController(spin);
  // The track adds 22.5 degrees of y per frame. In the third row code turns x to 30 and the track
  // still brings y to 45; the fourth leaves x alone and expects the 30 to remain. The last does
  // the same with 350, a turn the other way.
  struct Step {
    float turnX;  // set by code before the frame; < 0: left alone
    float x, y;   // after the frame
  } steps[] = {{-1, 0, 0}, {-1, 0, 22.5f}, {30, 30, 45}, {-1, 30, 67.5f}, {350, 350, 90}};
  for (const Step& s : steps) {
    // The current y is passed back in, so code changes x without disturbing the angle the track
    // drives.
    if (s.turnX >= 0) root->SetLocalEulerAngles({s.turnX, root->LocalEulerAngles().y, 0});
    engine.Frame(0.25f);
    EXPECT_NEAR(root->LocalEulerAngles().x, s.x, 1e-2f) << "after y = " << s.y;
    EXPECT_NEAR(root->LocalEulerAngles().y, s.y, 1e-2f);
  }
}

// A track that gives its object the pose it has (a held key, a still part of a clip) leaves the
// object as it is: no pose change, so nothing built from its pose is built again. One that moves
// it, and one that shares its object with a track that moved it since, write as ever.
TEST_F(AnimFixture, AStillTrackLeavesItsObjectAsItIs) {
  struct Case {
    const char* clip;
    const char* tracks;
    std::uint64_t changesPerFrame;  // once settled
  } cases[] = {
      {"a held place", R"({"property": "localPosition.y", "keys": [[0, 0], [0.25, 2]]})", 0},
      {"a still angle", R"({"property": "localEulerAngles.y", "keys": [[0, 45]]})", 0},
      {"a held size", R"({"property": "localScale", "keys": [[0, [1, 1, 1]], [0.25, [2, 2, 2]]]})", 0},
      {"a turn", R"({"property": "localEulerAngles.y", "keys": [[0, 0], [10, 90]]})", 1},
      {"a turn, then a held place on the same object",
       R"({"property": "localEulerAngles.y", "keys": [[0, 0], [10, 90]]}, {"property": "localPosition.y", "keys": [[0, 2]]})", 2},
      {"a still angle, then a rise on the same object",
       R"({"property": "localEulerAngles.y", "keys": [[0, 45]]}, {"property": "localPosition.y", "keys": [[0, 0], [10, 5]]})", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    auto controller = AnimLibrary::ParseController(
        std::string(R"({"initial": "A", "states": [{"name": "A", "clip": {"tracks": [)") + c.tracks + "]}}]}", "still");
    ASSERT_TRUE(controller);
    anim->SetController(controller);
    for (int i = 0; i < 3; ++i) engine.Frame(0.25f);
    const std::uint64_t before = root->PoseVersion();
    for (int i = 0; i < 3; ++i) engine.Frame(0.25f);
    EXPECT_EQ(root->PoseVersion() - before, 3 * c.changesPerFrame);
  }
  // What the still ones left is what writing them gives.
  EXPECT_EQ(root->LocalRotation(), FromEuler({0, 45, 0}));
  anim->SetController(AnimLibrary::ParseController(
      R"({"initial": "A", "states": [{"name": "A", "clip": {"tracks": [{"property": "localPosition", "keys": [[0, [1, 2, 3]]]}]}}]})", "held"));
  for (int i = 0; i < 3; ++i) engine.Frame(0.25f);
  EXPECT_EQ(root->LocalPosition(), Vec3(1, 2, 3));
  root->SetLocalPosition({0, 0, 0});  // code moved it: the track puts it back
  engine.Frame(0.25f);
  EXPECT_EQ(root->LocalPosition(), Vec3(1, 2, 3));
}

TEST_F(AnimFixture, MissingTargetsAreReportedOnceAndOtherTracksStillPlay) {
  // Five tracks cannot be bound, each for a different reason: no such child, no such component, no
  // such field, a field type that is not animated, and keys of the wrong shape. The tint track is
  // sound and comes last, so it shows that the failures before it do not stop it. With no
  // "initial" given, the single state A plays.
  auto c = AnimLibrary::ParseController(R"({"states": [{"name": "A", "clip": {"tracks": [
      {"target": "Nowhere", "property": "localPosition.x", "keys": [[0, 5]]},
      {"target": "Bar/Fill", "property": "Slider.value", "keys": [[0, 5]]},
      {"target": "Bar/Fill", "property": "TestGauge.missing", "keys": [[0, 5]]},
      {"target": "Bar/Fill", "property": "TestGauge.notAnimatable", "keys": [[0, 5]]},
      {"target": "Bar/Fill", "property": "TestGauge.fillAmount", "keys": [[0, [1, 2, 3]]]},
      {"target": "Bar/Fill", "property": "TestGauge.tint", "keys": [[0, [0, 0, 1]]]}]}}]})",
                                        "broken");
  ASSERT_TRUE(c);
  anim->SetController(c);
  // Several frames are needed here: a failure reported on each frame would bring the counts below
  // to 3.
  for (int i = 0; i < 3; ++i) engine.Frame(0.1f);
  // The three numbers of the key set red, green and blue; alpha stays at 1.
  EXPECT_EQ(gauge->tint, (Color{0, 0, 1, 1}));
  EXPECT_EQ(Log::CountContaining("no child object 'Nowhere'"), 1u);
  EXPECT_EQ(Log::CountContaining("no Slider on Fill"), 1u);
  EXPECT_EQ(Log::CountContaining("TestGauge has no field 'missing'"), 1u);
  EXPECT_EQ(Log::CountContaining("field 'notAnimatable' is not a real, a colour or a 3-vector"), 1u);
  EXPECT_EQ(Log::CountContaining("its keys do not fit field 'fillAmount'"), 1u);
}

TEST(AnimData, BadControllersAndClipsNameThePathAndAreRefused) {
  // The message is a fragment looked for in the log. Some rows pin the path as well, such as
  // states[1].name for the second of two states called A; others check just the expectation. The
  // last row lacks its closing brace and fails as JSON before the controller rules matter.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"{\"states\": []}", "at states: expected a list of one or more states"},
      {"{\"states\": [{\"name\": \"A\"}, {\"name\": \"A\"}]}", "at states[1].name: expected a state name not used before"},
      {"{\"states\": [{\"name\": \"A\"}], \"initial\": \"B\"}", "at initial: expected the name of one of the states"},
      {"{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"from\": \"A\", \"to\": \"B\", \"trigger\": \"T\"}]}",
       "at transitions[0].to: expected the name of one of the states"},
      {"{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"from\": \"A\", \"to\": \"A\"}]}",
       "expected exactly one of \"trigger\" and \"exitTime\""},
      {"{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"from\": \"*\", \"to\": \"A\", \"exitTime\": 1}]}",
       "not \"*\", for an exit-time transition"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"tracks\": [{\"property\": \"localPosition\", \"keys\": [[0, 1]]}]}}]}",
       "at states[0].clip.tracks[0].keys: expected [x, y, z] values for localPosition"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"tracks\": [{\"property\": \"localScale.w\", \"keys\": [[0, 1]]}]}}]}",
       "at states[0].clip.tracks[0].property: expected a channel x, y or z"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"tracks\": [{\"property\": \"speed\", \"keys\": [[0, 1]]}]}}]}",
       "expected a transform property or \"Type.field\""},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"tracks\": [{\"property\": \"T.f\", \"keys\": [[1, 1], [1, 2]]}]}}]}",
       "at states[0].clip.tracks[0].keys[1]: expected a time after the previous key's"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"tracks\": [{\"property\": \"T.f\", \"keys\": [[0, 1], [1, [1, 2, 3]]]}]}}]}",
       "expected a value of the same shape as the track's first key"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": \"../../secrets\"}]}", "at states[0].clip: expected a clip key"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": \"no_such_clip\"}]}", "expected a clip key naming a readable clip"},
      {"{\"states\": [{\"name\": \"A\", \"colour\": 1}]}", "at states[0]: expected no field \"colour\""},
      {"{\"states\": [{\"name\": \"A\"}]", "bad: not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Cleared for each row, so a message left by an earlier one cannot satisfy the checks.
    Log::ClearCapture();
    EXPECT_FALSE(AnimLibrary::ParseController(c.json, "bad"));
    EXPECT_TRUE(Log::Contains(c.message));
    // The "bad" here is the name passed to ParseController, by which the log tells controllers
    // apart.
    EXPECT_TRUE(Log::Contains("Error: Animation bad"));
  }
  AnimLibrary::Clear();
}

namespace {
// Turns a codec's failure into an exception that EXPECT_THROW can catch. Fail must not return, so
// it throws; the other callbacks are empty because reading a single key needs nothing from them.
struct FailingContext : ReadContext {
  std::string failure;
  [[noreturn]] void Fail(const std::string& expected) override { throw std::runtime_error(expected); }
  void Push(const std::string&) override {}
  void Pop() override {}
  void ResolveObject(const std::string&, std::function<void(Object&)>) override {}
  void ResolveComponent(const std::string&, std::function<bool(Object&)>, const char*) override {}
};
}  // namespace

TEST(AnimData, ControllerKeysComeFromContentAndStayInsideIt) {
  Log::ClearCapture();
  FailingContext ctx;
  AnimControllerKey key;
  Codec<AnimControllerKey>::Read(key, Json("door"), ctx);
  EXPECT_EQ(key.key, "door");
  Codec<AnimControllerKey>::Read(key, Json(nullptr), ctx);
  EXPECT_EQ(key.key, "");
  // The first four hold a parent step, a leading slash, an empty part and a file extension. The
  // last is a plain name with no readable file behind it, which the log check further down
  // confirms.
  for (const char* bad : {"../door", "/etc/passwd", "a//b", "door.json", "no_such_controller"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Codec<AnimControllerKey>::Read(key, Json(bad), ctx), std::runtime_error);
  }
  EXPECT_THROW(Codec<AnimControllerKey>::Read(key, Json(3), ctx), std::runtime_error);
  EXPECT_TRUE(Log::Contains("Animation content/anim/no_such_controller.json: cannot be read"));

  // A scene's animator with that key opens the door when told.
  Engine engine;
  engine.RegisterScene("Test", [](Scene&) {});
  engine.LoadSceneNow("Test");
  Object& door = engine.ActiveScene().CreateObject("Door");
  // The key is assigned inside Build, and once Build returns the animator is already in its first
  // state, with no frame run.
  engine.ActiveScene().Build([&] { door.AddComponent<Animator>().controller.key = "door"; });
  Animator& a = *door.GetComponent<Animator>();
  EXPECT_EQ(a.CurrentState(), "Closed");
  a.SetTrigger("OpenDoor");
  for (int i = 0; i < 60; ++i) engine.Frame();
  // Angles read back as positive here: 360 - 95 = 265.
  EXPECT_NEAR(door.LocalEulerAngles().y, 265.0f, 0.01f);  // -95 degrees
  AnimLibrary::Clear();
}

// A track keeps the target it bound while the target lives, whatever becomes of its name or its
// place, and binds again by its path once the target (or the component it writes) is destroyed;
// objects destroyed elsewhere change nothing. Each row changes the bar after two updates; after two
// more, the bar and gauge at the path "Bar" and "Bar/Fill" (new ones when the change took the
// first away) are the ones animated, or the first ones still are.
TEST_F(AnimFixture, ATrackKeepsItsTargetUntilTheTargetIsDestroyed) {
  // Both tracks rise by one unit per second, so a value equals the clip time at which it was last
  // written: 0.25 after two frames and 0.75 after four. A target no longer written would stay at
  // 0.25, and a new one not yet written is at 0.
  auto slide = AnimLibrary::ParseController(R"({"states": [{"name": "Slide", "clip": {"tracks": [
      {"target": "Bar", "property": "localPosition.x", "keys": [[0, 0], [4, 4]]},
      {"target": "Bar/Fill", "property": "TestGauge.fillAmount", "keys": [[0, 0], [4, 4]]}]}}]})",
                                            "slide");
  ASSERT_TRUE(slide);
  enum class Change { None, DestroyBar, DestroyGauge, DestroyOther, RenameBar, MoveBarOut };
  struct Case {
    const char* what;
    Change change;
    bool barAtPath, gaugeAtPath;  // the track writes what its path names now (else the first one)
  } cases[] = {
      {"nothing changes", Change::None, true, true},
      {"the bar is destroyed", Change::DestroyBar, true, true},
      {"the gauge is destroyed", Change::DestroyGauge, true, true},
      {"another object is destroyed", Change::DestroyOther, true, true},
      {"the bar is renamed", Change::RenameBar, false, false},
      {"the bar is moved out of the rig", Change::MoveBarOut, false, false},
  };
  Scene& scene = engine.ActiveScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's own Rig and Bar are still in the scene, so each row builds its own rig and
    // looks up from there.
    Object& rig = scene.CreateObject("Rig");
    Object* bar = &scene.CreateObject("Bar", &rig);
    TestGauge* first = &scene.CreateObject("Fill", bar).AddComponent<TestGauge>();
    Object& other = scene.CreateObject("Other", &rig);
    rig.AddComponent<Animator>().SetController(slide);
    engine.Frame(0.25f);
    engine.Frame(0.25f);
    EXPECT_EQ(bar->LocalPosition().x, 0.25f);
    // Puts a new Bar with a new gauge at the path the tracks name, which shows whether a track
    // binds again or keeps its first target.
    auto freshBar = [&] { scene.CreateObject("Fill", &scene.CreateObject("Bar", &rig)).AddComponent<TestGauge>(); };
    switch (c.change) {
      case Change::None: break;
      // The gauge goes with the bar above it, so both pointers are cleared; the checks below test
      // them before reading.
      case Change::DestroyBar: scene.Destroy(*bar), bar = nullptr, first = nullptr, freshBar(); break;
      case Change::DestroyGauge:
        scene.Destroy(*first), first = nullptr;
        // Just the component was destroyed, so the new gauge goes on the same Fill object and the
        // bar keeps its track.
        bar->Find("Fill")->AddComponent<TestGauge>();
        break;
      case Change::DestroyOther: scene.Destroy(other); break;
      case Change::RenameBar: bar->SetName("Old"), freshBar(); break;
      case Change::MoveBarOut: bar->SetParent(nullptr), freshBar(); break;
    }
    engine.Frame(0.25f);
    engine.Frame(0.25f);
    Object* atPath = rig.Find("Bar");
    ASSERT_TRUE(atPath);
    TestGauge* gaugeAtPath = atPath->Find("Fill")->GetComponent<TestGauge>();
    ASSERT_TRUE(gaugeAtPath);
    EXPECT_EQ(atPath->LocalPosition().x, c.barAtPath ? 0.75f : 0.0f);
    EXPECT_EQ(gaugeAtPath->fillAmount, c.gaugeAtPath ? 0.75f : 0.0f);
    // This applies to the renamed and the moved bar: away from the path it must still have gone on
    // to 0.75, while the new bar stays at 0.
    if (bar && bar != atPath) {
      EXPECT_EQ(bar->LocalPosition().x, c.barAtPath ? 0.25f : 0.75f);
    }
    if (first && first != gaugeAtPath) {
      EXPECT_EQ(first->fillAmount, c.gaugeAtPath ? 0.25f : 0.75f);
    }
    scene.Destroy(rig);
    // A bar moved out of the rig does not go with it, so it is destroyed on its own before the
    // next row.
    if (bar && !bar->IsDescendantOf(rig)) scene.Destroy(*bar);
    engine.Frame(0.25f);
  }
}
