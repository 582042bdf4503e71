// The shown UI of a scene, flattened in drawing order: every active object under an enabled root
// canvas with its rectangle on screen. Drawing walks it forwards and pointer tests backwards, so
// what a finger hits is what it sees on top.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/ui/rect_layout.h"

namespace engine {

class Object;
class Scene;
class Canvas;

// p -> offset + scale * p: what the object scales of the UI above it do to a point.
struct UiTransform {
  glm::vec2 scale{1.0f};
  glm::vec2 offset{0.0f};
  glm::vec2 Apply(glm::vec2 p) const { return offset + scale * p; }
};

struct UiElement {
  Object* object;
  UiRect rect;         // on screen, in pixels
  float unitPixels;    // pixels per canvas unit here, object scales included
  const Canvas* canvas;
};

std::vector<UiElement> CollectUi(Scene& scene, glm::vec2 screen);

}  // namespace engine
