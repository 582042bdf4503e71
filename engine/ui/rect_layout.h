// Where a widget sits: a rectangle anchored to its parent's rectangle (the screen, for a canvas),
// in canvas units that the canvas scales to the screen. Anchors are fractions of the parent
// (0,0 bottom-left, 1,1 top-right); when both anchors meet, `size` is the widget's size, and when
// they differ the widget stretches between them and `size` is added to that span. `position`
// moves the widget's pivot away from the anchors' point. An object without a RectLayout fills its
// parent. The object's local scale (x, y) scales the widget and its children about the pivot.
//
//   top-right corner, 200 x 80:   anchorMin = anchorMax = pivot = (1, 1), position = (-20, -20), size = (200, 80)
//   a bar along the bottom edge:  anchorMin = (0, 0), anchorMax = (1, 0), pivot = (0.5, 0), size = (0, 120)
#pragma once
#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

struct UiRect {
  glm::vec2 min{0.0f}, max{0.0f};
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Centre() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectLayout : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 size{100.0f, 100.0f};

  // The rectangle inside `parent`, with canvas units `scale` pixels large.
  UiRect Resolve(const UiRect& parent, float scale) const;
};

}  // namespace engine
