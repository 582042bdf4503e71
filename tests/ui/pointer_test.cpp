// Whether a finger's pointer is over a widget, and what is selected, as the lobby's tap test asks.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

using namespace engine;
using FingerTest = testing_support::UiFixture;

namespace {

// One press on the shared layout and what must follow from it. `over` and `selected` are separate
// answers: a plain image gives true with "", because the finger hits it but there is nothing to
// select.
struct PointerCase {
  const char* what;
  // In canvas units from the bottom-left, which equal pixels here since the fixture sets the
  // screen to 1080 by 1920.
  glm::vec2 at;
  bool over;
  const char* selected;  // after the finger went down there; "" for none
};

class PointerOverTest : public testing_support::UiFixture, public ::testing::WithParamInterface<PointerCase> {
 protected:
  // Every row runs against this whole layout, so the widgets must not overlap and {540, 1100} must
  // stay free for the open view row. Moving or resizing one can change the answer of another row.
  void SetUp() override {
    MakeButton("Play", {540, 300});
    Widget("Title", {540, 1500}, {600, 150}).AddComponent<Label>().text = "Level 1";  // labels let fingers through
    Widget("Bar", {540, 1800}, {1000, 60}).AddComponent<Image>();
    Widget("Decor", {200, 1000}, {200, 200}).AddComponent<Image>().raycastTarget = false;
    Widget("Off", {880, 1000}, {200, 200}).AddComponent<Image>().SetEnabled(false);
    Object& hidden = Widget("Hidden", {540, 700}, {300, 120});
    hidden.AddComponent<Image>();
    hidden.AddComponent<Button>();
    hidden.SetActive(false);
    Object& locked = Widget("Locked", {200, 600}, {200, 120});
    locked.AddComponent<Image>();
    locked.AddComponent<Button>().interactable = false;
    // The icon carries the only image and its parent the only button, so a press that hits the
    // icon has to find the button further up.
    Object& iconOnButton = Widget("Icon", {540, 300}, {60, 60}, &scene().CreateObject("Settings", &canvasObject));
    iconOnButton.AddComponent<Image>();
    iconOnButton.GetComponent<Image>()->color = Color::Red();
    Object* settings = iconOnButton.Parent();
    auto& sr = settings->AddComponent<RectLayout>();
    sr.anchorMin = sr.anchorMax = {0, 0};
    sr.position = {900, 300};
    sr.size = {120, 120};
    settings->AddComponent<Button>();
    // Replaces the {540, 300} given above, as positions count from the parent's bottom-left
    // corner. Settings spans 840 to 960 by 240 to 360, so {60, 60} puts the icon at {900, 300},
    // where its row presses.
    iconOnButton.GetComponent<RectLayout>()->position = {60, 60};  // centred in its parent

    Object& other = scene().CreateObject("Popup");
    other.AddComponent<Canvas>();
    Object& cover = scene().CreateObject("Cover", &other);
    cover.AddComponent<Image>();  // covers the whole screen, but its canvas is hidden
    // If the hidden canvas still took fingers, the cover would turn the rows that expect false
    // into true.
    other.SetActive(false);
  }
};

}  // namespace

TEST_P(PointerOverTest, OverAWidgetAndSelection) {
  const PointerCase& c = GetParam();
  events.SetSelected(&canvasObject);  // something stale; the press decides anew
  events.Process({At(3, c.at, TouchPhase::Began)}, Input::ScreenSize());
  EXPECT_EQ(events.IsPointerOverWidget(3), c.over) << c.what;
  EXPECT_FALSE(events.IsPointerOverWidget(0)) << "no such finger is down";
  const Object* sel = events.CurrentSelected();
  EXPECT_EQ(sel ? sel->Name() : std::string(), c.selected) << c.what;
}

// Play is 300 by 120 around {540, 300}, so it spans 390 to 690 by 240 to 360: the corner {390,
// 240} still counts, and x = 389 is one unit out.
INSTANTIATE_TEST_SUITE_P(
    Widgets, PointerOverTest,
    ::testing::Values(PointerCase{"a button", {540, 300}, true, "Play"},
                      PointerCase{"the edge of a button", {390, 240}, true, "Play"},
                      PointerCase{"just outside a button", {389, 300}, false, ""},
                      PointerCase{"a label", {540, 1500}, false, ""},
                      PointerCase{"a plain image", {540, 1800}, true, ""},
                      PointerCase{"an image that lets fingers through", {200, 1000}, false, ""},
                      PointerCase{"a switched-off image", {880, 1000}, false, ""},
                      PointerCase{"a hidden button", {540, 700}, false, ""},
                      PointerCase{"a button that is not interactable", {200, 600}, true, ""},
                      PointerCase{"the icon on a button selects the button", {900, 300}, true, "Settings"},
                      PointerCase{"the open view", {540, 1100}, false, ""}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in these names, and they must be
      // unique: "a button" becomes "a_button", so two texts must not differ in punctuation alone.
      std::string n;
      for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST_F(FingerTest, EachFingerAnswersForItself) {
  MakeButton("Play", {540, 300});
  events.Process({At(1, {540, 1100}, TouchPhase::Began)}, Input::ScreenSize());
  // Finger 1 is listed again because a finger left out of a frame counts as lifted.
  events.Process({At(1, {540, 1100}, TouchPhase::Stationary), At(0, {540, 300}, TouchPhase::Began)}, Input::ScreenSize());
  EXPECT_TRUE(events.IsPointerOverWidget(0));
  EXPECT_FALSE(events.IsPointerOverWidget(1));
  // The fingers swap places without a new press, so the answer must follow where each one is now.
  events.Process({At(0, {540, 1100}, TouchPhase::Moved), At(1, {540, 300}, TouchPhase::Moved)}, Input::ScreenSize());
  EXPECT_FALSE(events.IsPointerOverWidget(0));
  EXPECT_TRUE(events.IsPointerOverWidget(1));
  events.Process({}, Input::ScreenSize());
  EXPECT_FALSE(events.IsPointerOverWidget(1)) << "a lifted finger is over nothing";
  ASSERT_NE(events.CurrentSelected(), nullptr);
  EXPECT_EQ(events.CurrentSelected()->Name(), "Play") << "the selection stays after the finger lifts";
}

TEST_F(FingerTest, WithoutAnEventSystemFingersReachNoWidget) {
  auto& play = MakeButton("Play", {540, 300});
  int clicks = 0;
  play.AddListener([&] { ++clicks; });
  events.SetEnabled(false);
  EXPECT_EQ(EventSystem::Current(), nullptr);
  // Goes through whole frames instead of calling Process directly, so that the disabled event
  // system itself is what keeps the click from arriving.
  Tap({540, 300}, {540, 300});
  RunScript();
  EXPECT_EQ(clicks, 0);
}
