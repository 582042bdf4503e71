#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "tests/ui/ui_test_support.h"

using namespace engine;

namespace {

// A row whose max is not to the right of its min, such as (0, 0) to (0, 0), means that nothing at
// all may be painted.
struct FillCase {
  const char* what;
  FillMethod method;
  // 0 fills from the left or the bottom, 1 from the right or the top.
  int origin;
  float amount;
  glm::vec2 min, max;  // of what shows, for an image at (100..500, 100..300)
};

class ImageFillTest : public ::testing::TestWithParam<FillCase> {};

}  // namespace

TEST_P(ImageFillTest, FillCutsTheImage) {
  const FillCase& c = GetParam();
  Image image;
  image.fillMethod = c.method;
  image.fillOrigin = c.origin;
  image.SetFillAmount(c.amount);
  Overlay overlay({1080, 1920});
  image.Paint(overlay, UiElement{nullptr, {{100, 100}, {500, 300}}, 1.0f, nullptr}, Color::White());
  // Returns early because with no vertices there is no box to measure.
  if (c.max.x <= c.min.x) {
    EXPECT_TRUE(overlay.Vertices().empty()) << c.what;
    return;
  }
  ASSERT_EQ(overlay.QuadCount(), 1u) << c.what;
  // Starts inside out, beyond any real position, so the first vertex sets both corners.
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& v : overlay.Vertices()) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  // Exact comparison works because the chosen amounts cut at whole numbers.
  EXPECT_EQ(lo, c.min) << c.what;
  EXPECT_EQ(hi, c.max) << c.what;
}

// The image is 400 wide and 200 high. A quarter horizontally is 100, so it shows x 100 to 200 from
// the left or 400 to 500 from the right; half vertically is also 100, so from the bottom it shows
// y 100 to 200. Amounts of 1.3 and -2 must act like 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Fills, ImageFillTest,
    ::testing::Values(FillCase{"full", FillMethod::Horizontal, 0, 1.0f, {100, 100}, {500, 300}},
                      FillCase{"a quarter from the left", FillMethod::Horizontal, 0, 0.25f, {100, 100}, {200, 300}},
                      FillCase{"a quarter from the right", FillMethod::Horizontal, 1, 0.25f, {400, 100}, {500, 300}},
                      FillCase{"half from the bottom", FillMethod::Vertical, 0, 0.5f, {100, 100}, {500, 200}},
                      FillCase{"half from the top", FillMethod::Vertical, 1, 0.5f, {100, 200}, {500, 300}},
                      FillCase{"above 1 shows full", FillMethod::Horizontal, 0, 1.3f, {100, 100}, {500, 300}},
                      FillCase{"empty shows nothing", FillMethod::Horizontal, 0, 0.0f, {0, 0}, {0, 0}},
                      FillCase{"below 0 shows nothing", FillMethod::Horizontal, 0, -2.0f, {0, 0}, {0, 0}}),
    [](const auto& info) {
      std::string n;
      // Test names cannot hold spaces, so "above 1 shows full" becomes "above_1_shows_full". Two
      // descriptions that differ only in punctuation would collide. The cast is needed because
      // isalnum is undefined for negative char values.
      for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(ImageTest, FillAmountStaysWithinZeroAndOne) {
  Image image;
  image.SetFillAmount(1.3f);
  EXPECT_EQ(image.FillAmount(), 1.0f);
  // A direct write goes round SetFillAmount, so the limits have to be applied on reading as well.
  image.fillAmount = -0.5f;  // as data or an animation might write it
  EXPECT_EQ(image.FillAmount(), 0.0f);
  // NaN is neither below 0 nor above 1, so a plain clamp would let it through; it must read as 0.
  image.fillAmount = std::nanf("");
  EXPECT_EQ(image.FillAmount(), 0.0f);
}

TEST(ImageTest, StretchedRoundedSpriteKeepsItsCorners) {
  Image image;
  image.sprite = SpriteKey::Named("Rounded");
  Overlay overlay({1080, 1920});
  image.Paint(overlay, UiElement{nullptr, {{0, 0}, {400, 100}}, 1.0f, nullptr}, Color::White());
  // Four corners, four edges and a centre. Only this way can the middle stretch to 400 by 100
  // while the corners keep their shape.
  EXPECT_EQ(overlay.QuadCount(), 9u);
  // The bottom-left corner piece is the sprite's 24-pixel border, not stretched.
  EXPECT_EQ(overlay.Vertices()[2].position, glm::vec2(24, 24));
}

// The outline is eight copies of the text in the outline colour and the plate one quad round the
// text block, both drawn before (under) the text; the text's own alpha fades all three.
TEST(LabelTest, OutlineAndPlateGoUnderTheText) {
  ASSERT_NE(Font::Default(), nullptr);
  Label label;
  label.text = "GO";
  label.fontSize = 60;
  label.color = {1, 1, 0, 0.5f};
  label.plateColor = {0, 0, 0, 0.8f};
  const UiRect rect{{0, 0}, {400, 100}};
  Overlay overlay({1080, 1920});
  label.Paint(overlay, UiElement{nullptr, rect, 1.0f, nullptr}, Color::White());
  ASSERT_EQ(overlay.QuadCount(), 1u + 8u * 2u + 2u);
  const auto& v = overlay.Vertices();
  EXPECT_FLOAT_EQ(v[0].color.a, 0.4f) << "the plate first, faded with the text";
  const Label::Placed placed = label.Place(UiElement{nullptr, rect, 1.0f, nullptr});
  EXPECT_LT(v[0].position.x, placed.block.min.x);
  EXPECT_FLOAT_EQ(v[6].color.r, 0.0f) << "then the ring";
  EXPECT_FLOAT_EQ(v[6].color.a, 0.85f * 0.5f);
  EXPECT_FLOAT_EQ(v[v.size() - 1].color.r, 1.0f) << "the text last, on top";
  // Each copy of the ring is the text itself, every glyph moved the outline's width one way.
  const std::size_t text = v.size() - 2 * 6;
  std::vector<glm::vec2> ways;
  for (std::size_t copy = 0; copy < 8; ++copy) {
    const std::size_t first = 6 + copy * 2 * 6;
    const glm::vec2 way = v[first].position - v[text].position;
    EXPECT_NEAR(glm::length(way), label.outline * label.fontSize, 1e-3f) << "copy " << copy;
    for (std::size_t i = 0; i < 2 * 6; ++i)
      EXPECT_NEAR(glm::distance(v[first + i].position - v[text + i].position, way), 0.0f, 1e-3f) << copy << " " << i;
    for (const glm::vec2& other : ways) EXPECT_GT(glm::distance(way, other), 0.5f) << "copy " << copy;
    ways.push_back(way);
  }
  overlay.Clear();
  label.outline = 0.0f;
  label.plateColor.a = 0.0f;
  label.Paint(overlay, UiElement{nullptr, rect, 1.0f, nullptr}, Color::White());
  EXPECT_EQ(overlay.QuadCount(), 2u);
}

TEST(LabelTest, TextSitsInsideItsRectangleAndBestFitShrinksIt) {
  ASSERT_NE(Font::Default(), nullptr);
  Label label;
  label.text = "Level 15";
  label.fontSize = 80;
  label.outline = 0.0f;  // the glyphs alone
  const UiRect rect{{100, 100}, {400, 200}};
  Overlay overlay({1080, 1920});
  label.Paint(overlay, UiElement{nullptr, rect, 1.0f, nullptr}, Color::White());
  EXPECT_EQ(overlay.QuadCount(), 7u) << "one quad per visible glyph";
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& v : overlay.Vertices()) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  EXPECT_LT(lo.x, rect.min.x) << "80 units of this text overflow 300";
  overlay.Clear();
  label.bestFit = true;
  label.Paint(overlay, UiElement{nullptr, rect, 1.0f, nullptr}, Color::White());
  lo = glm::vec2(1e9f);
  hi = glm::vec2(-1e9f);
  for (const auto& v : overlay.Vertices()) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  EXPECT_GE(lo.x, rect.min.x - 0.5f);
  EXPECT_LE(hi.x, rect.max.x + 0.5f);
  EXPECT_NEAR((lo.x + hi.x) / 2, 250, 10) << "centred";
}

// These strings are the names that data files and animations use, so renaming a field in the
// registry fails here. A type listed without fields is only checked for being registered.
TEST(UiRegistryTest, WidgetsRegisterTheirFieldsForDataAndAnimation) {
  struct Case {
    const char* type;
    std::vector<const char*> fields;
  };
  const Case cases[] = {
      {"Canvas", {"sortOrder", "referenceResolution", "matchWidthOrHeight"}},
      {"RectLayout", {"anchorMin", "anchorMax", "pivot", "position", "size"}},
      {"Image", {"color", "sprite", "fillAmount", "fillMethod", "fillOrigin", "raycastTarget"}},
      {"Label", {"text", "color", "fontSize", "alignment", "bestFit", "raycastTarget"}},
      {"Button", {"interactable", "normalColor", "pressedColor", "disabledColor"}},
      {"Slider", {"value", "minValue", "maxValue", "direction", "fillRect", "handleRect", "interactable"}},
      {"EventSystem", {}},
  };
  for (const Case& c : cases) {
    const auto* t = ComponentRegistry::Get().Find(c.type);
    ASSERT_TRUE(t) << c.type;
    for (const char* f : c.fields) EXPECT_TRUE(t->FindField(f)) << c.type << "." << f;
  }
  Image image;
  // Each value goes in by name in its JSON form and is read back from the widget: a number, a list
  // of three for a colour, a name for a sprite.
  testing_support::SetField(image, "Image", "fillAmount", 0.4);
  testing_support::SetField(image, "Image", "color", Json::array({0, 1, 0}));
  testing_support::SetField(image, "Image", "sprite", "Circle");
  EXPECT_FLOAT_EQ(image.FillAmount(), 0.4f);
  EXPECT_EQ(image.color, Color::Green());
  EXPECT_EQ(image.sprite.Get()->name, "Circle");
  // A sprite is looked up by name, and a string that names none must throw and not be kept.
  EXPECT_THROW(testing_support::SetField(image, "Image", "sprite", "../../etc/passwd"), std::runtime_error);
  Label label;
  testing_support::SetField(label, "Label", "text", "FPS: 50");
  EXPECT_EQ(label.Text(), "FPS: 50");
}
