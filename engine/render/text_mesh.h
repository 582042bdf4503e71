// Text in the 3D world, in the DejaVu font. Its glyphs lie in the object's x-y plane and read
// correctly from a camera looking along the object's forward axis; `size` is the height of one
// line in object units. Change `text` at any time; it is laid out again when drawn.
#pragma once
#include <string>

#include "engine/render/text_anchor.h"
#include "engine/scene/color.h"
#include "engine/scene/component.h"

namespace engine {

class TextMesh : public Component {
 public:
  std::string text;                  // UTF-8; "\n" starts a new line
  Color color = Color::White();
  float size = 1.0f;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  bool faceCamera = false;           // turn towards the camera instead of following the object

  void SetText(std::string t) { text = std::move(t); }
  const std::string& Text() const { return text; }
};

}  // namespace engine
