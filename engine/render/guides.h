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
  static void DrawLine(const Vec3& from, const Vec3& to, const Color& color);
  static void DrawRay(const Vec3& from, const Vec3& direction, const Color& color);  // to from + direction
  static void DrawSphere(const Vec3& centre, float radius, const Color& color);      // three great circles
  // The same in the current guide colour, which stays until SetColor changes it (white at first).
  static void DrawLine(const Vec3& from, const Vec3& to) { DrawLine(from, to, CurrentColor()); }
  static void DrawRay(const Vec3& from, const Vec3& direction) { DrawRay(from, direction, CurrentColor()); }
  static void DrawSphere(const Vec3& centre, float radius) { DrawSphere(centre, radius, CurrentColor()); }
  static void SetColor(const Color& color);
  static Color CurrentColor();

  struct Line {
    Vec3 from, to;
    Color color;
  };
  struct Sphere {
    Vec3 centre;
    float radius;
    Color color;
  };
  // This frame's guides, as line segments (spheres included), and the spheres drawn.
  static const std::vector<Line>& Lines();
  static const std::vector<Sphere>& Spheres();
  static void Clear();
};

}  // namespace engine
