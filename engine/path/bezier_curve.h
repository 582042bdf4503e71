// A chain of cubic Bezier segments through anchor points, measured by arc length.
//
// Geometry only: no scene, no transform. BezierPath (bezier_path.h) builds one in world space
// for the scene object that carries it. A lookup by distance costs a binary search in the
// arc-length table plus one evaluation of the segment.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/scene/object.h"

namespace engine {

// A point on a path and the orientation there: forward (+z) along the direction of the path,
// up (+y) as near world up as that allows, right (+x) level.
struct PathPose {
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
};

// The rotation whose +z is `forward` and whose +y is as near world up as possible (looking
// straight up or down, +x stays along world x). Of the two quaternions for it, the one with
// w >= 0, so a yaw of 90 degrees right has y = +0.71. A zero `forward` gives the identity.
Quat LookRotation(const Vec3& forward);

class BezierCurve {
 public:
  using Segment = std::array<Vec3, 4>;  // anchor, control, control, anchor

  // Two control points per segment, in order: the one after the segment's first anchor, then
  // the one before its last. A closed curve has a last segment from the last anchor back to
  // the first. Fewer than two anchors make an empty curve.
  void Build(std::span<const Vec3> anchors, std::span<const Vec3> controls, bool closed);
  // Control points that make a smooth curve: at each anchor the curve runs along the bisector
  // of its two neighbouring legs; each control point sits a third of its segment's chord away
  // from its anchor, so evenly spaced anchors on a line give an evenly paced line.
  static std::vector<Vec3> SmoothControls(std::span<const Vec3> anchors, bool closed);
  static std::size_t SegmentCountFor(std::size_t anchors, bool closed);

  bool Empty() const { return segments_.empty(); }
  float Length() const { return length_; }
  const std::vector<Segment>& Segments() const { return segments_; }

  // At a distance along the curve, clamped to 0 .. Length(). An empty curve gives the origin
  // facing +z.
  PathPose PoseAt(float distance) const;
  Vec3 PointAt(float distance) const;
  Vec3 DirectionAt(float distance) const;  // unit length

 private:
  struct Where {
    std::size_t segment;
    float t;
  };
  Where Locate(float distance) const;
  Vec3 Direction(const Where& w) const;  // along the curve, never zero, not normalised

  std::vector<Segment> segments_;
  // Arc-length table: distance from the start at each sample, and the sample's curve
  // parameter (segment index + t).
  std::vector<float> sampleDistance_;
  std::vector<float> sampleParam_;
  float length_ = 0.0f;
};

}  // namespace engine
