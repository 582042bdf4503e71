#include "engine/render/overlay.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/runtime/log.h"
#include "engine/scene/handle.h"

namespace engine {

namespace {
std::shared_ptr<const Bitmap> White() {
  static const auto white = std::make_shared<const Bitmap>(4, 4, Color::White());
  return white;
}
bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

Overlay::Overlay(glm::vec2 screenSize) : screen_(screenSize), solid_(White()) {}

// A null texture keeps the current one. Plain quads use this one spot for all four corners.
void Overlay::SetSolid(std::shared_ptr<const Bitmap> texture, glm::vec2 uv) {
  if (!texture) return;
  solid_ = std::move(texture);
  solidUv_ = uv;
}

void Overlay::Clear() {
  vertices_.clear();
  batches_.clear();
}

void Overlay::Reset(glm::vec2 screenSize) {
  screen_ = screenSize;
  solid_ = White();
  solidUv_ = {0.5f, 0.5f};
  Clear();
}

void Overlay::Push(const std::shared_ptr<const Bitmap>& texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvBL, glm::vec2 uvTR,
                   const Color& c) {
  if (!Finite(min) || !Finite(max) || max.x <= min.x || max.y <= min.y || c.a <= 0.0f) return;
  // Only the last batch may grow. Textures A, B, A make three batches, because joining the third
  // to the first would draw it beneath B.
  if (batches_.empty() || batches_.back().texture != texture) batches_.push_back({texture, vertices_.size(), 0});
  const OverlayVertex bl{min, uvBL, c}, br{{max.x, min.y}, {uvTR.x, uvBL.y}, c}, tr{max, uvTR, c}, tl{{min.x, max.y}, {uvBL.x, uvTR.y}, c};
  vertices_.insert(vertices_.end(), {bl, br, tr, bl, tr, tl});
  batches_.back().count += 6;
}

void Overlay::AddQuad(glm::vec2 min, glm::vec2 max, const Color& color, const std::shared_ptr<const Bitmap>& texture,
                      glm::vec2 uvBottomLeft, glm::vec2 uvTopRight) {
  if (texture) Push(texture, min, max, uvBottomLeft, uvTopRight, color);
  else Push(solid_, min, max, solidUv_, solidUv_, color);
}

void Overlay::AddText(const Font& font, std::string_view text, glm::vec2 min, glm::vec2 max, float size, TextAnchor anchor,
                      const Color& color) {
  const TextCopy copy{{0.0f, 0.0f}, color};
  AddTextCopies(font, text, min, max, size, anchor, {&copy, 1});
}

void Overlay::AddTextCopies(const Font& font, std::string_view text, glm::vec2 min, glm::vec2 max, float size,
                            TextAnchor anchor, std::span<const TextCopy> copies) {
  if (text.empty() || !(size > 0.0f) || !std::isfinite(size) || copies.empty()) return;
  glyphs_.clear();
  const glm::vec2 block = font.Layout(text, size, AnchorX(anchor), &glyphs_);
  for (const TextCopy& copy : copies) {
    const glm::vec2 lo = min + copy.offset, hi = max + copy.offset;
    const glm::vec2 origin{lo.x + (hi.x - lo.x - block.x) * AnchorX(anchor), lo.y + (hi.y - lo.y - block.y) * AnchorY(anchor)};
    for (const Font::Quad& q : glyphs_)
      Push(font.Atlas(), origin + q.min, origin + q.max, {q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, copy.color);
  }
}

namespace {
struct PainterEntry {
  int layer;
  int id;
  OverlayPainters::Painter painter;
};
// Never destroyed: a service held by an engine that lives in static storage (a test harness's)
// removes its painter after ordinary statics are gone.
std::vector<PainterEntry>& Painters() {
  static auto* list = new std::vector<PainterEntry>();
  return *list;
}
int g_nextPainter = 0;
}  // namespace

int OverlayPainters::Add(int layer, Painter painter) {
  auto& list = Painters();
  const int id = ++g_nextPainter;
  list.push_back({layer, id, std::move(painter)});
  // Stable, so painters in one layer keep the order they were added in.
  std::stable_sort(list.begin(), list.end(), [](const PainterEntry& a, const PainterEntry& b) { return a.layer < b.layer; });
  return id;
}

void OverlayPainters::Remove(int id) {
  auto& list = Painters();
  list.erase(std::remove_if(list.begin(), list.end(), [id](const PainterEntry& e) { return e.id == id; }), list.end());
}

void OverlayPainters::PaintAll(Scene& scene, Overlay& overlay) {
  // A painter removed during the pass is still called in it; an added one waits for the next.
  const auto list = Painters();  // a painter may add or remove painters
  for (const auto& e : list) {
    // One painter's exception is logged and the rest still paint.
    try {
      e.painter(scene, overlay);
    } catch (const std::exception& ex) {
      Log::Error(std::string("Overlay painter failed: ") + ex.what());
    }
  }
}

}  // namespace engine
