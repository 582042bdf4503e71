/*
 * Plays scripted fingers against buttons and a slider and checks what the widgets report back. A
 * test queues touches in the fixture's script, one entry per frame, then runs it with RunScript or
 * steps it with engine.Frame, and the listeners record what happened in local variables. The
 * button tests share a fixture that makes one button, "Play", centred at (540, 300), and a list in
 * which clicks and per-frame steps are noted in order. The later widget tests start from the plain
 * UI fixture and build what they need.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"

using namespace engine;
using WidgetTest = testing_support::UiFixture;

namespace {

// The component below is created by type alone, with nothing passed in, so it finds the running
// test's list through this pointer.
std::vector<std::string>* g_order = nullptr;

struct FrameRecorder : Component {
  void OnFrame() override {
    // Null once the fixture's destructor has run, so a frame step after that point writes nowhere.
    if (g_order) g_order->push_back("frame");
  }
};

// The base fixture is built first, so MakeButton can already use its scene. The destructor clears
// the global before `order` itself is destroyed.
struct ButtonTest : testing_support::UiFixture {
  std::vector<std::string> order;
  Button& play = MakeButton("Play", {540, 300});
  ButtonTest() { g_order = &order; }
  ~ButtonTest() override { g_order = nullptr; }
};

}  // namespace

// The down and the up arrive in separate frames. The first frame only presses, so it adds just
// "frame"; the second delivers the up, and the click must be noted before that frame's own step.
TEST_F(ButtonTest, TapOnAButtonClicksBeforeThePerFrameSteps) {
  scene().CreateObject("Gameplay").AddComponent<FrameRecorder>();
  play.AddListener([&] { order.push_back("click"); });
  Tap({540, 300}, {560, 320});
  engine.Frame();
  EXPECT_TRUE(play.IsPressed());
  engine.Frame();
  EXPECT_EQ(order, (std::vector<std::string>{"frame", "click", "frame"}));
  EXPECT_FALSE(play.IsPressed());
}

// Only the two ends of a touch decide a click; the path between them does not matter.
TEST_F(ButtonTest, OnlyADownAndUpBothOverTheButtonClicks) {
  int clicks = 0;
  play.AddListener([&] { ++clicks; });
  struct Case {
    const char* what;
    glm::vec2 down, up;
    int clicks;
  };
  const Case cases[] = {
      {"down and up on it", {540, 300}, {540, 300}, 1},
      {"slid off before lifting", {540, 300}, {540, 900}, 0},
      {"slid onto it", {540, 900}, {540, 300}, 0},
      {"slid off and back", {540, 300}, {650, 350}, 1},
  };
  for (const Case& c : cases) {
    // The one listener stays attached through all the cases, so its count starts again for each.
    clicks = 0;
    script.push_back({At(0, c.down, TouchPhase::Began)});
    // The midpoint is raised by 600 so that every case leaves the button on the way: the first
    // goes through (540, 900), the last through (595, 925).
    script.push_back({At(0, (c.down + c.up) * 0.5f + glm::vec2(0, 600), TouchPhase::Moved)});
    script.push_back({At(0, c.up, TouchPhase::Ended)});
    RunScript();
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

// A press that ends in any way other than a proper lift must be dropped, leaving the button
// neither clicked nor still pressed.
TEST_F(ButtonTest, CancelledOrVanishedFingersAndLockedButtonsDoNotClick) {
  int clicks = 0;
  play.AddListener([&] { ++clicks; });
  script.push_back({At(0, {540, 300}, TouchPhase::Began)});
  script.push_back({At(0, {540, 300}, TouchPhase::Canceled)});
  script.push_back({At(1, {540, 300}, TouchPhase::Began)});
  script.push_back({});  // the finger is gone without an end
  RunScript();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(play.IsPressed());

  // A button that is not interactable must ignore the tap altogether, which includes not becoming
  // the selected widget.
  play.interactable = false;
  Tap({540, 300}, {540, 300});
  RunScript();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(events.CurrentSelected(), nullptr);

  play.interactable = true;
  Tap({540, 300}, {540, 300});
  script.front().clear();  // nothing between
  canvasObject.SetActive(false);
  RunScript();
  EXPECT_EQ(clicks, 0) << "a hidden canvas takes no taps";
}

// A listener that throws must not stop those after it. The second one throws and the third is
// removed by its token, so 1 and 4 remain; the report names the object, the component and the kind
// of callback.
TEST_F(ButtonTest, AFaultyListenerIsReportedAndTheOthersStillRun) {
  std::vector<int> ran;
  play.AddListener([&] { ran.push_back(1); });
  play.AddListener([] { throw Fault("no level to load"); });
  const auto token = play.AddListener([&] { ran.push_back(3); });
  play.AddListener([&] { ran.push_back(4); });
  play.RemoveListener(token);
  Tap({540, 300}, {540, 300});
  RunScript();
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_TRUE(Log::Contains("Play/Button (click listener): no level to load")) << Log::Captured().back();
}

// After Destroy the listener still reaches the canvas through its own captures, so the button's
// callback has to stay alive until it returns.
TEST_F(ButtonTest, AListenerMayDestroyTheButtonOrHideItsCanvas) {
  int clicks = 0;
  auto& other = MakeButton("Other", {540, 900});
  other.AddListener([&] { ++clicks; });
  play.AddListener([&] {
    ++clicks;
    Destroy(play.GetObject());
    canvasObject.SetActive(false);
  });
  // Both fingers go down together and lift in the same frame. Finger 0 is expected to be handled
  // first, so by the time finger 1 lifts the canvas is hidden and its button must not click.
  script.push_back({At(0, {540, 300}, TouchPhase::Began), At(1, {540, 900}, TouchPhase::Began)});
  script.push_back({At(0, {540, 300}, TouchPhase::Ended), At(1, {540, 900}, TouchPhase::Ended)});
  RunScript();
  engine.Frame();
  EXPECT_EQ(clicks, 1) << "the other button went with its canvas";
  EXPECT_EQ(scene().Find("Play"), nullptr);
}

TEST_F(ButtonTest, PressedButtonTintsItsImage) {
  play.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  // No up is queued, so the button is still held when it is painted, and the tint must reach the
  // vertices, not just the getter.
  script.push_back({At(0, {540, 300}, TouchPhase::Began)});
  engine.Frame();
  EXPECT_EQ(play.Tint(), play.pressedColor);
  Overlay overlay(Input::ScreenSize());
  OverlayPainters::PaintAll(scene(), overlay);
  ASSERT_FALSE(overlay.Vertices().empty());
  EXPECT_EQ(overlay.Vertices()[0].color, play.pressedColor);
}

// Locate gives the centre of a visible widget. An inactive one is treated like a name that does
// not exist: both give nothing.
TEST_F(WidgetTest, ScriptedTapsFindWidgetsByName) {
  MakeButton("Next", {540, 300});
  Object& hidden = MakeButton("Retry", {540, 900}).GetObject();
  hidden.SetActive(false);
  const auto at = UiSystem::Locate("Next");
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, 540, 0.01f);
  EXPECT_NEAR(at->y, 300, 0.01f);
  EXPECT_FALSE(UiSystem::Locate("Retry"));
  EXPECT_FALSE(UiSystem::Locate("Nothing"));
}

// The slider is 800 wide around x = 540, so it spans 140 to 940. A finger at 340 is 200 / 800 =
// 0.25 along, and one at 740 is 0.75.
TEST_F(WidgetTest, SliderFollowsTheFingerAndMovesItsFill) {
  Object& o = Widget("Progress", {540, 960}, {800, 60});
  o.AddComponent<Image>();
  Object& fill = scene().CreateObject("Fill", &o);
  auto& fillRect = fill.AddComponent<RectLayout>();
  // With no size of its own, the fill covers exactly the span its anchors are given by the slider.
  fillRect.size = {0, 0};
  fill.AddComponent<Image>().color = Color::Green();
  auto& slider = o.AddComponent<Slider>();
  slider.fillRect = Ref<RectLayout>(&fillRect);
  std::vector<float> changes;
  slider.onValueChanged.Subscribe([&](float v) { changes.push_back(v); });

  script.push_back({At(0, {140 + 200, 960}, TouchPhase::Began)});
  script.push_back({At(0, {140 + 600, 960}, TouchPhase::Moved)});
  script.push_back({At(0, {5000, 960}, TouchPhase::Moved)});
  script.push_back({At(0, {5000, 960}, TouchPhase::Ended)});
  RunScript();
  // Four touches but three changes: the lift at 5000 repeats the value already held at the end,
  // 1.0, so it is not reported again.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NEAR(changes[0], 0.25f, 1e-4f);
  EXPECT_NEAR(changes[1], 0.75f, 1e-4f);
  EXPECT_EQ(changes[2], 1.0f);

  // Half of 800 is 400, so the fill runs from 140 to 540.
  slider.SetValue(0.5f);
  const auto r = UiSystem::ScreenRect(fill);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->min.x, 140, 0.01f);
  EXPECT_NEAR(r->max.x, 540, 0.01f);
  slider.SetValue(7.0f);
  EXPECT_EQ(slider.Value(), 1.0f);
}
