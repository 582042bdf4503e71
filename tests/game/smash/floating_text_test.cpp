// Short-lived texts: a floating text that keeps its size for its fade duration of game time and
// then goes, a number label that removes its holder half a second later, and a prop's hidden
// points holder revealed on a hit.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/graphic.h"
#include "game/smash/damage_text_procedural.h"
#include "game/smash/display_points.h"
#include "game/smash/spawned_text.h"

using engine::Log;
using engine::Object;
using engine::Vec3;

namespace {

// Seconds passed to engine.Frame, so ten of these frames make one second of game time.
constexpr float kFrame = 0.1f;

// Gives each test its own engine with an empty stage. The log and the time scale are static and
// outlive that engine, so they are put back here.
struct TextScene : ::testing::Test {
  engine::Engine engine;
  void SetUp() override {
    Log::ToStdout(false);
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Stage", [](engine::Scene&) {});
    engine.LoadSceneNow("Stage");
  }
  void TearDown() override {
    // The pause test sets this to 0. Left there, it would freeze the game clock for the tests that
    // run after it.
    engine::Time::timeScale = 1.0f;
    Log::ToStdout(true);
  }
  engine::Scene& scene() { return engine.ActiveScene(); }
  // Places a text at (1, 2, 3) and returns a Ref, which turns false once the object is destroyed.
  // A plain reference would dangle at that point.
  engine::Ref<Object> Text(float fadeDuration) {
    Object& o = scene().CreateObject("Text");
    o.SetPosition({1, 2, 3});
    o.AddComponent<game::DamageTextProcedural>().fadeDuration = fadeDuration;
    return engine::Ref<Object>(&o);
  }
};

}  // namespace

TEST_F(TextScene, AFloatingTextLivesThroughItsFadeDurationAndGoesInTheFirstFrameAfter) {
  struct Case {
    const char* name;
    // Zero and negative durations leave no frame alive: the inner loop is skipped and the text
    // must be gone after its first frame. The later cases start on a clock that has already run,
    // so a lifetime has to be measured from the text's own start.
    float fadeDuration;
    int framesAlive;  // frames of 0.1 s after which it is still there
  } const cases[] = {{"TwoSeconds", 2.0f, 20}, {"HalfASecond", 0.5f, 5}, {"Zero", 0.0f, 0}, {"Negative", -1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::Ref<Object> text = Text(c.fadeDuration);
    for (int i = 0; i < c.framesAlive; ++i) {
      // Spoils the scale before the frame, so the check below passes only if the component writes
      // it again in that frame.
      text->SetLocalScale(Vec3(0.5f));
      engine.Frame(kFrame);
      // An ASSERT, because the next line reads through the Ref.
      ASSERT_TRUE(text) << "gone after frame " << i + 1;
      EXPECT_EQ(text->LocalScale(), Vec3(1.0f));  // held at its normal size
    }
    engine.Frame(kFrame);
    EXPECT_FALSE(text) << "still there after " << c.framesAlive + 1 << " frames";
  }
}

TEST_F(TextScene, AFloatingTextRemembersWhereItStartedAndWhereItWouldEnd) {
  const engine::Ref<Object> text = Text(2.0f);
  engine.Frame(kFrame);
  const auto& d = *text->GetComponent<game::DamageTextProcedural>();
  EXPECT_EQ(d.initialOffset, Vec3(1, 2, 3));
  // The end lies 3 units above the start: y goes from 2 to 5 while x and z stay.
  EXPECT_EQ(d.finalOffset, Vec3(1, 5, 3));
  // One frame has passed, so the clock less kFrame is the time at which that frame began.
  EXPECT_NEAR(d.fadeStartTime, static_cast<float>(engine::Time::time - kFrame), 1e-4f);
}

TEST_F(TextScene, APausedGameKeepsTheTextAlive) {
  const engine::Ref<Object> text = Text(0.5f);
  engine.Frame(kFrame);
  engine::Time::timeScale = 0.0f;
  // Thirty frames of 0.1 s are 3 s of real time, six times the fade duration, yet no game time
  // passes.
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
  EXPECT_TRUE(text);
  engine::Time::timeScale = 1.0f;
  engine.RunFrames(60);
  EXPECT_FALSE(text);
}

TEST_F(TextScene, ANumberLabelShowsItsCountAndItsHolderGoesHalfASecondLater) {
  // The label looks two levels up: Number sits in Canvas, which sits in Holder. Destroying Holder
  // takes the other two with it, so after that the test reads nothing but the Ref.
  Object& holder = scene().CreateObject("Holder");
  Object& canvas = scene().CreateObject("Canvas", &holder);
  Object& number = scene().CreateObject("Number", &canvas);
  auto& label = number.AddComponent<engine::Label>();
  auto& spawned = number.AddComponent<game::SpawnedText>();
  spawned.realText = engine::Ref<engine::Label>(&label);
  spawned.count = 25;
  const engine::Ref<Object> watch(&holder);
  engine.Frame(kFrame);
  EXPECT_EQ(label.Text(), "25");
  // Its first frame began at 0 s on the game clock; after 0.4 s the holder is still there.
  for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
  EXPECT_TRUE(watch);
  engine.Frame(kFrame);  // 0.5 s
  EXPECT_FALSE(watch);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(TextScene, ANumberLabelWithoutTwoAncestorsIsATemplateFault) {
  Object& parent = scene().CreateObject("Only parent");
  Object& number = scene().CreateObject("Number", &parent);
  auto& spawned = number.AddComponent<game::SpawnedText>();
  spawned.realText = engine::Ref<engine::Label>(&number.AddComponent<engine::Label>());
  // Far more frames than one, so the count of 1 below also shows that the fault is not logged
  // again frame after frame.
  engine.RunFrames(40);
  EXPECT_EQ(Log::CountContaining("has no holder two levels up"), 1u);
  EXPECT_TRUE(engine::Ref<Object>(&parent));
}

TEST_F(TextScene, APointsHolderIsRevealedAndStaysRevealed) {
  Object& prop = scene().CreateObject("Prop");
  Object& holder = scene().CreateObject("Points", &prop);
  holder.SetActive(false);
  auto& points = prop.AddComponent<game::DisplayPoints>();
  points.textHolder = engine::Ref<Object>(&holder);
  points.ActivateIt();
  EXPECT_TRUE(holder.ActiveSelf());
  // A second hit must not toggle the holder back to hidden.
  points.ActivateIt();
  EXPECT_TRUE(holder.ActiveSelf());
}
