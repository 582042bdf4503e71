// A ribbon left behind a moving object: it remembers where the object has been for `time`
// seconds and draws a band through those points facing the camera, narrowing and fading from
// its head to its tail. Points are recorded after the per-frame steps, on scaled time.
#pragma once
#include <deque>

#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class Trail : public Component {
 public:
  float time = 0.5f;                 // seconds a point stays
  float startWidth = 0.3f;           // at the head
  float endWidth = 0.0f;             // at the tail
  Color startColor = Color::White();
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  float minVertexDistance = 0.1f;    // a new point only after the object moved this far
  bool emitting = true;

  struct Point {
    Vec3 position;
    double time;  // scaled clock when recorded
  };
  const std::deque<Point>& Points() const { return points_; }
  void Clear() { points_.clear(); }

  void OnEnable() override { Clear(); }
  void OnLateFrame() override;

 private:
  std::deque<Point> points_;
};

}  // namespace engine
