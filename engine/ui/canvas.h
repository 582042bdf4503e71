// A canvas is the root of a UI: its widgets are the objects below it, drawn over the 3D view in
// hierarchy order (children over parents) and canvases by `sortOrder`. Show or hide it by
// activating its object (or enabling the component). Canvas units scale with the screen: a screen
// of `referenceResolution` has one unit per pixel, and other screens scale by their width, their
// height, or (by `matchWidthOrHeight` between 0 and 1) a blend of the two, so one layout serves
// portrait phones of any shape and a desktop window.
#pragma once
#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

class Canvas : public Component {
 public:
  int sortOrder = 0;
  glm::vec2 referenceResolution{1080.0f, 1920.0f};  // zero or less: one unit per pixel
  float matchWidthOrHeight = 0.5f;                  // 0 follows the width, 1 the height

  // Pixels per canvas unit on a screen of that size.
  float ScaleFactor(glm::vec2 screen) const;

  void OnCreate() override;
};

}  // namespace engine
