// Authoring-view guides: lines, rays and wire spheres that gameplay code draws from its
// OnDrawGuides moment to show paths, ranges and directions. They are kept only while the
// authoring view is on (the --authoring flag, or F1 in a window) and last one frame; in the
// running game every call is ignored.
#pragma once
#include <vector>

#include "engine/scene/color.h"
#include "engine/scene/object.h"

namespace engine {

class Guides {
 public:
  static void DrawLine(const Vec3& from, const Vec3& to, const Color& color = Color::White());
  static void DrawRay(const Vec3& from, const Vec3& direction, const Color& color = Color::White());  // to from + direction
  static void DrawSphere(const Vec3& centre, float radius, const Color& color = Color::White());      // three great circles

  struct Line {
    Vec3 from, to;
    Color color;
  };
  // This frame's guides, as line segments.
  static const std::vector<Line>& Lines();
  static void Clear();
};

}  // namespace engine
