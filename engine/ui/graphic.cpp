#include "engine/ui/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/font.h"
#include "engine/serialize/registry.h"
#include "engine/ui/ui_system.h"

namespace engine {

static const auto regImage = Register<Image>("Image")
                                 .Field("color", &Image::color)
                                 .Field("raycastTarget", &Image::raycastTarget)
                                 .Field("sprite", &Image::sprite)
                                 .Field("fillAmount", &Image::fillAmount)
                                 .Field("fillMethod", &Image::fillMethod)
                                 .Field("fillOrigin", &Image::fillOrigin);
static const auto regLabel = Register<Label>("Label")
                                 .Field("color", &Label::color)
                                 .Field("raycastTarget", &Label::raycastTarget)
                                 .Field("text", &Label::text)
                                 .Field("fontSize", &Label::fontSize)
                                 .Field("alignment", &Label::alignment)
                                 .Field("bestFit", &Label::bestFit)
                                 .Field("outlineColor", &Label::outlineColor)
                                 .Field("outline", &Label::outline)
                                 .Field("plateColor", &Label::plateColor)
                                 .Field("platePadding", &Label::platePadding);

namespace {

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct Piece {
  glm::vec2 min, max, uvBL, uvTR;
};

// Cuts a piece to [lo, hi] along one axis, carrying its picture coordinates along.
bool Clip(Piece& p, int axis, float lo, float hi) {
  const float a = std::max(p.min[axis], lo), b = std::min(p.max[axis], hi);
  // Also keeps the division below from meeting a zero span, since a piece without extent always
  // ends here.
  if (b <= a) return false;
  const float span = p.max[axis] - p.min[axis];
  const float du = p.uvTR[axis] - p.uvBL[axis];
  // Both coordinates are worked out from the uncut piece, so they must come before the writes
  // below. A piece from 100 to 300 with u from 0 to 1, cut to 100 to 150, ends at u 0.25.
  const float u0 = p.uvBL[axis] + (a - p.min[axis]) / span * du;
  const float u1 = p.uvBL[axis] + (b - p.min[axis]) / span * du;
  p.min[axis] = a;
  p.max[axis] = b;
  p.uvBL[axis] = u0;
  p.uvTR[axis] = u1;
  return true;
}

}  // namespace

void Graphic::OnCreate() { UiSystem::Ensure(); }

// Clamped on reading too, because the field can be loaded or written without going through
// SetFillAmount. NaN and infinity count as 0.
float Image::FillAmount() const { return std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f; }

void Image::SetFillAmount(float amount) { fillAmount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f; }

void Image::Paint(Overlay& overlay, const UiElement& at, const Color& tint) const {
  const Color c = Times(color, tint);
  const UiRect& r = at.rect;
  if (c.a <= 0.0f || r.Size().x <= 0.0f || r.Size().y <= 0.0f) return;
  const Sprite* s = sprite.Get();
  const bool plain = !s || s->name == "White";
  std::vector<Piece> pieces;
  if (!plain && s->border != glm::vec4(0.0f) && !s->pixels->Empty()) {
    // Nine slices: the corners keep their size (in canvas units), the middle stretches.
    const glm::vec2 px(static_cast<float>(s->pixels->width), static_cast<float>(s->pixels->height));
    const glm::vec4 bd = s->border;
    glm::vec2 lo(bd.x, bd.y), hi(bd.z, bd.w);
    // Only the size on screen is scaled; the picture coordinates below use the unscaled border.
    // With unitPixels 2, a border of 20 covers 40 screen pixels but still 20 picture pixels.
    lo *= at.unitPixels;
    hi *= at.unitPixels;
    const glm::vec2 room = r.Size();
    for (int k = 0; k < 2; ++k)
      if (lo[k] + hi[k] > room[k]) {
        // Shrinks both borders by one factor so they meet instead of crossing. Borders of 60 and
        // 40 in a room of 50 give 0.5, so 30 and 20, and the empty middle is skipped below.
        const float f = room[k] / (lo[k] + hi[k]);
        lo[k] *= f;
        hi[k] *= f;
      }
    const float xs[4] = {r.min.x, r.min.x + lo.x, r.max.x - hi.x, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + lo.y, r.max.y - hi.y, r.max.y};
    const float us[4] = {0.0f, bd.x / px.x, 1.0f - bd.z / px.x, 1.0f};
    const float vs[4] = {1.0f, 1.0f - bd.y / px.y, bd.w / px.y, 0.0f};  // picture rows run top down
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
          pieces.push_back({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}});
  } else {
    pieces.push_back({r.min, r.max, {0.0f, 1.0f}, {1.0f, 0.0f}});
  }
  const float fill = FillAmount();
  if (fill <= 0.0f) return;
  const int axis = fillMethod == FillMethod::Vertical ? 1 : 0;
  const float len = r.Size()[axis];
  // Origin 1 fills from the max end, any other value from the min end. For a rect from 100 to 300
  // at fill 0.25 that is 250 to 300, or else 100 to 150.
  const float lo = fillOrigin == 1 ? r.max[axis] - len * fill : r.min[axis];
  const float hi = fillOrigin == 1 ? r.max[axis] : r.min[axis] + len * fill;
  // Taken by copy because Clip changes its piece. At a full fill the pieces go out uncut.
  for (Piece p : pieces)
    if (fill >= 1.0f || Clip(p, axis, lo, hi)) overlay.AddQuad(p.min, p.max, c, plain ? nullptr : s->pixels, p.uvBL, p.uvTR);
}

Label::Placed Label::Place(const UiElement& at) const {
  const Font* font = Font::Default();
  if (!font || text.empty()) return {};
  float size = fontSize * at.unitPixels;
  if (!(size > 0.0f) || !std::isfinite(size)) return {};
  const glm::vec2 room = at.rect.Size();
  glm::vec2 need = font->Measure(text, size);
  if (bestFit) {
    float f = 1.0f;
    if (need.x > room.x && need.x > 0) f = std::min(f, room.x / need.x);
    if (need.y > room.y && need.y > 0) f = std::min(f, room.y / need.y);
    size *= f;
    need *= f;
  }
  const glm::vec2 origin{at.rect.min.x + (room.x - need.x) * AnchorX(alignment),
                         at.rect.min.y + (room.y - need.y) * AnchorY(alignment)};
  return {{origin, origin + need}, size};
}

void Label::Paint(Overlay& overlay, const UiElement& at, const Color& tint) const {
  const Font* font = Font::Default();
  const Color c = Times(color, tint);
  if (!font || text.empty() || c.a <= 0.0f) return;
  const Placed placed = Place(at);
  const float size = placed.size;
  if (!(size > 0.0f)) return;
  if (plateColor.a > 0.0f) {
    const glm::vec2 pad{size * platePadding, size * platePadding * 0.6f};
    overlay.AddQuad(placed.block.min - pad, placed.block.max + pad, Times(plateColor, {1, 1, 1, c.a}));
  }
  const float width = std::isfinite(outline) ? std::clamp(outline, 0.0f, 0.25f) * size : 0.0f;
  AddOutlinedText(overlay, *font, text, at.rect.min, at.rect.max, size, alignment, c, outlineColor, width);
}

void AddOutlinedText(Overlay& overlay, const Font& font, std::string_view text, glm::vec2 min, glm::vec2 max, float size,
                     TextAnchor anchor, const Color& color, const Color& outlineColor, float width) {
  if (!(width >= 0.5f && outlineColor.a > 0.0f)) {
    overlay.AddText(font, text, min, max, size, anchor, color);
    return;
  }
  // Eight copies around the text: a ring as thick as `width`, drawn under it.
  static const std::array<glm::vec2, 8> kRing = [] {
    std::array<glm::vec2, 8> ring;
    for (int i = 0; i < 8; ++i) {
      const float angle = static_cast<float>(i) * 0.785398163f;
      ring[static_cast<std::size_t>(i)] = {std::cos(angle), std::sin(angle)};
    }
    return ring;
  }();
  const Color ring = Times(outlineColor, {1, 1, 1, color.a});
  std::array<Overlay::TextCopy, 9> copies;
  for (std::size_t i = 0; i < kRing.size(); ++i) copies[i] = {kRing[i] * width, ring};
  copies[8] = {{0.0f, 0.0f}, color};
  overlay.AddTextCopies(font, text, min, max, size, anchor, copies);
}

// Names must match exactly, case included. Anything else leaves v as it was and reports the
// accepted names through ctx.
void Codec<FillMethod>::Read(FillMethod& v, const Json& j, ReadContext& ctx) {
  const std::string s = j.is_string() ? j.get<std::string>() : "";
  if (s == "Horizontal") v = FillMethod::Horizontal;
  else if (s == "Vertical") v = FillMethod::Vertical;
  else ctx.Fail("\"Horizontal\" or \"Vertical\"");
}

}  // namespace engine
