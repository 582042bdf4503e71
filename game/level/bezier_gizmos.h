// Draws, in the authoring view only, the cubic Bezier curve of four control points as 20 small
// spheres (t = 0, 0.05, ... 0.95: the step is added in 32-bit arithmetic, whose twentieth sum
// passes 1) and its two handle lines, in the current guide colour.
#pragma once
#include <vector>

#include "engine/scene/object.h"

namespace game {

class BezierGizmos : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> controlPoints;  // P0 to P3

  static constexpr float kSphereRadius = 0.25f;

  void OnDrawGuides() override;

 private:
  engine::Vec3 gizmosPos{0.0f};  // the curve point drawn last
};

}  // namespace game
