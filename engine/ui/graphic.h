// Widgets that draw: images and text labels. `raycastTarget` says whether the widget catches
// fingers (counts for "pointer over a widget" and for presses); `color` tints what it draws.
#pragma once
#include <string>

#include "engine/render/overlay.h"
#include "engine/render/sprite.h"
#include "engine/render/text_anchor.h"
#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/ui/ui_tree.h"

namespace engine {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Adds the widget to the overlay; `tint` comes from a button or slider on the same object.
  virtual void Paint(Overlay& overlay, const UiElement& at, const Color& tint) const = 0;
  void OnCreate() override;
};

enum class FillMethod { Horizontal, Vertical };

// A picture: a sprite (plain white by default) stretched over the widget's rectangle, tinted by
// `color`, and cut to `fillAmount` of its width or height, for bars.
class Image : public Graphic {
 public:
  SpriteKey sprite;
  float fillAmount = 1.0f;                  // kept within 0 to 1
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;                       // 0 fills from the left (bottom), 1 from the right (top)

  float FillAmount() const;
  void SetFillAmount(float amount);
  void SetSprite(SpriteKey s) { sprite = std::move(s); }
  void Paint(Overlay& overlay, const UiElement& at, const Color& tint) const override;
};

// Text in the widget's rectangle. `fontSize` is the height of a line in canvas units; with
// `bestFit` a text too wide for its rectangle shrinks until it fits. So that text reads over any
// sky or road, it is drawn with an outline (`outline` of the line height thick, in
// `outlineColor`) and, when `plateColor` is not clear, on a plate behind the text block.
class Label : public Graphic {
 public:
  Label() { raycastTarget = false; }
  std::string text;
  float fontSize = 48.0f;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bestFit = false;
  Color outlineColor{0.0f, 0.0f, 0.0f, 0.85f};
  float outline = 0.05f;                     // of the line height; 0 draws none
  Color plateColor{0.0f, 0.0f, 0.0f, 0.0f};  // clear: no plate
  float platePadding = 0.25f;                // of the line height, around the text block

  void SetText(std::string t) { text = std::move(t); }
  const std::string& Text() const { return text; }
  void Paint(Overlay& overlay, const UiElement& at, const Color& tint) const override;

  // Where the text block is drawn on screen, in pixels, and the size of its lines (bestFit
  // applied); an empty rectangle when nothing is drawn.
  struct Placed {
    UiRect block;
    float size = 0.0f;
  };
  Placed Place(const UiElement& at) const;
};

// Text in `min`-`max` at `anchor`, lines `size` pixels high, ringed by an outline `width` pixels
// thick (none below half a pixel), as labels draw theirs; for text painted outside the widgets.
void AddOutlinedText(Overlay& overlay, const Font& font, std::string_view text, glm::vec2 min, glm::vec2 max, float size,
                     TextAnchor anchor, const Color& color, const Color& outlineColor, float width);

template <>
struct Codec<FillMethod> {
  static void Read(FillMethod& v, const Json& j, ReadContext& ctx);
  static Json Write(const FillMethod& v, WriteContext&) { return v == FillMethod::Vertical ? "Vertical" : "Horizontal"; }
};

}  // namespace engine
