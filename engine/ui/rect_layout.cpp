/*
 * Computes a widget's rectangle from its parent's and registers the five layout fields under the
 * names that scene data uses.
 */
#include "engine/ui/rect_layout.h"

#include "engine/serialize/registry.h"

namespace engine {

static const auto regRectLayout = Register<RectLayout>("RectLayout")
                                      .Field("anchorMin", &RectLayout::anchorMin)
                                      .Field("anchorMax", &RectLayout::anchorMax)
                                      .Field("pivot", &RectLayout::pivot)
                                      .Field("position", &RectLayout::position)
                                      .Field("size", &RectLayout::size);

UiRect RectLayout::Resolve(const UiRect& parent, float scale) const {
  const glm::vec2 span = parent.Size();
  const glm::vec2 aMin = parent.min + anchorMin * span;
  const glm::vec2 aMax = parent.min + anchorMax * span;
  // Floored at zero, so a large negative size gives an empty rectangle, not an inverted one.
  const glm::vec2 sz = glm::max(aMax - aMin + size * scale, glm::vec2(0.0f));
  // Parent 0 to 1000, scale 1, anchors and pivot 1, position -20, size 200: the pivot lands at 980
  // and the rectangle spans 780 to 980.
  const glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot + position * scale;
  UiRect r;
  r.min = pivotAt - sz * pivot;
  r.max = r.min + sz;
  return r;
}

}  // namespace engine
