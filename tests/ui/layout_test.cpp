/*
 * Checks where widgets land on the screen, in pixels with y going up. The first test lays out
 * three widgets on a range of screen sizes and compares their edges with the canvas's own scale
 * factor. The scale factor is then tested by itself against worked values, and the last test
 * covers a widget inside another that is scaled and then hidden.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

using namespace engine;
using NestingTest = testing_support::UiFixture;

namespace {

struct Screen {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  glm::vec2 size;
};

// The UI fixture is already a gtest fixture, so the parameter is added through the interface
// alone; TestWithParam would bring in a second Test base.
class LayoutTest : public testing_support::UiFixture, public ::testing::WithParamInterface<Screen> {};

}  // namespace

// One layout, written for a 1080 x 1920 phone, on phones of other shapes and a desktop window:
// corners stay in their corners, edge bars span their edge, and everything keeps its proportions.
TEST_P(LayoutTest, AnchoredWidgetsHoldTheirEdgesAndScale) {
  const glm::vec2 screen = GetParam().size;
  // Set before any rectangle is asked for, because the layout is worked out against the current
  // screen size.
  Input::SetScreenSize(screen);
  const float s = canvas.ScaleFactor(screen);

  Object& corner = scene().CreateObject("Settings", &canvasObject);
  auto& c = corner.AddComponent<RectLayout>();
  // With anchor and pivot both at the top right, the position is the offset between the two
  // top-right corners: -20 leaves a gap of 20 units, or 20 * s pixels.
  c.anchorMin = c.anchorMax = c.pivot = {1, 1};
  c.position = {-20, -20};
  c.size = {200, 80};
  corner.AddComponent<Image>();

  Object& bar = scene().CreateObject("Bar", &canvasObject);
  auto& b = bar.AddComponent<RectLayout>();
  b.anchorMin = {0, 0};
  b.anchorMax = {1, 0};
  b.pivot = {0.5f, 0};
  // The anchors span the full width, so the x size is added to that span: -40 around a centred
  // pivot leaves 20 units free at each end. Vertically the anchors coincide, so 120 is simply the
  // height.
  b.size = {-40, 120};
  bar.AddComponent<Image>();

  Object& middle = scene().CreateObject("Title", &canvasObject);
  // Anchors and pivot are left at their defaults, which must put the widget in the middle of the
  // screen.
  middle.AddComponent<RectLayout>().size = {600, 150};
  middle.AddComponent<Label>().text = "Level 1";

  const auto cr = UiSystem::ScreenRect(corner), br = UiSystem::ScreenRect(bar), mr = UiSystem::ScreenRect(middle);
  ASSERT_TRUE(cr && br && mr);
  EXPECT_NEAR(cr->max.x, screen.x - 20 * s, 0.01f);
  EXPECT_NEAR(cr->max.y, screen.y - 20 * s, 0.01f);
  EXPECT_NEAR(cr->Size().x, 200 * s, 0.01f);
  EXPECT_NEAR(cr->Size().y / cr->Size().x, 80.0f / 200.0f, 1e-4f);
  EXPECT_NEAR(br->min.x, 20 * s, 0.01f);
  EXPECT_NEAR(br->max.x, screen.x - 20 * s, 0.01f);
  EXPECT_NEAR(br->min.y, 0, 0.01f);
  EXPECT_NEAR(br->Size().y, 120 * s, 0.01f);
  EXPECT_NEAR(mr->Centre().x, screen.x / 2, 0.01f);
  EXPECT_NEAR(mr->Centre().y, screen.y / 2, 0.01f);
  for (const auto& r : {*cr, *br, *mr}) {
    EXPECT_GE(r.min.x, 0);
    EXPECT_GE(r.min.y, 0);
    EXPECT_LE(r.max.x, screen.x);
    EXPECT_LE(r.max.y, screen.y);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest,
                         ::testing::Values(Screen{"PhoneReference", {1080, 1920}}, Screen{"PhoneSmall", {720, 1280}},
                                           Screen{"PhoneTall", {1080, 2340}}, Screen{"PhoneNarrow", {640, 1386}},
                                           Screen{"Desktop", {1280, 720}}, Screen{"DesktopLarge", {1920, 1080}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasScaleTest, FollowsWidthHeightOrABlend) {
  Canvas c;
  c.referenceResolution = {1080, 1920};
  struct Case {
    float match;
    glm::vec2 screen;
    float scale;
  };
  // At match 0 only the width counts, 540 / 1080 = 0.5; at 1 only the height, 1920 / 1920 = 1. The
  // blend is not a plain average: 2160 x 960 gives 2 and 0.5, which must come to 1.0 and not 1.25,
  // so doubling one side cancels halving the other.
  const Case cases[] = {
      {0.0f, {540, 1920}, 0.5f},  {1.0f, {540, 1920}, 1.0f},   {0.5f, {540, 960}, 0.5f},
      {0.5f, {2160, 960}, 1.0f},  {0.5f, {1080, 1920}, 1.0f},  {7.0f, {540, 1920}, 1.0f},  // match is kept within 0..1
  };
  for (const Case& k : cases) {
    c.matchWidthOrHeight = k.match;
    EXPECT_NEAR(c.ScaleFactor(k.screen), k.scale, 1e-4f) << k.match << " " << k.screen.x << "x" << k.screen.y;
  }
  // A zero reference would mean dividing by zero, so it has to fall back to a scale of 1.
  c.referenceResolution = {0, 0};
  EXPECT_EQ(c.ScaleFactor({720, 1280}), 1.0f) << "no reference: one unit per pixel";
}

TEST_F(NestingTest, ChildrenNestAndObjectScaleGrowsAboutThePivot) {
  // A 400 square around (540, 960) spans x from 340 to 740, so the child inside it starts at 390
  // and is 300 wide.
  Object& panel = Widget("Panel", {540, 960}, {400, 400});
  Object& child = scene().CreateObject("Child", &panel);
  auto& r = child.AddComponent<RectLayout>();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.size = {-100, -100};  // 50 in from each side
  auto rect = UiSystem::ScreenRect(child);
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->min.x, 540 - 200 + 50, 0.01f);
  EXPECT_NEAR(rect->max.y, 960 + 200 - 50, 0.01f);
  // Doubling the panel doubles the child to 600 while its centre stays at 540, since both grow
  // about the panel's pivot.
  panel.SetLocalScale({2, 2, 1});
  rect = UiSystem::ScreenRect(child);
  EXPECT_NEAR(rect->Size().x, 600, 0.01f);
  EXPECT_NEAR(rect->Centre().x, 540, 0.01f);
  // Only the parent is switched off, yet the child must lose its place too.
  panel.SetActive(false);
  EXPECT_FALSE(UiSystem::ScreenRect(child)) << "a hidden widget has no place on screen";
}
