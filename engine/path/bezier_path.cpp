#include "engine/path/bezier_path.h"

#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"

namespace engine {
namespace {
const auto registeredBezierPath = Register<BezierPath>("BezierPath")
                     .Field("anchors", &BezierPath::anchors)
                     .Field("controlPoints", &BezierPath::controlPoints)
                     .Field("closed", &BezierPath::closed);
}  // namespace

void BezierPath::SetAnchors(std::vector<Vec3> points, std::vector<Vec3> controls) {
  anchors = std::move(points);
  controlPoints = std::move(controls);
  dirty_ = true;
}

const BezierCurve& BezierPath::WorldCurve() const {
  const glm::mat4 toWorld = GetObject().LocalToWorld();
  if (!dirty_ && toWorld == builtFor_) return curve_;
  const bool dataChanged = dirty_;
  dirty_ = false;
  builtFor_ = toWorld;

  const std::size_t segments = BezierCurve::SegmentCountFor(anchors.size(), closed);
  std::vector<Vec3> controls = controlPoints;
  if (!controls.empty() && controls.size() != 2 * segments) {
    // Said once per change of the data, not again each time the object moves.
    if (dataChanged)
        Log::Error("BezierPath on '" + GetObject().Name() + "': " + std::to_string(controls.size()) +
                 " control points for " + std::to_string(segments) + " segments (expected " +
                 std::to_string(2 * segments) + ", or none to derive them); derived them instead");
    controls.clear();
  }
  // Controls are derived in local space so that the curve's shape does not depend on where the
  // object stands; an affine transform of a Bezier curve is the curve of its moved points.
  if (controls.empty()) controls = BezierCurve::SmoothControls(anchors, closed);
  std::vector<Vec3> worldAnchors;
  worldAnchors.reserve(anchors.size());
  for (const Vec3& p : anchors) worldAnchors.push_back(Vec3(toWorld * glm::vec4(p, 1.0f)));
  for (Vec3& c : controls) c = Vec3(toWorld * glm::vec4(c, 1.0f));
  curve_.Build(worldAnchors, controls, closed);
  return curve_;
}

float BezierPath::Length() const { return WorldCurve().Length(); }

PathPose BezierPath::PoseAtDistance(double distance, EndOfPath rule) const {
  const BezierCurve& c = WorldCurve();
  if (c.Empty()) {
    // No segment to run along: the only anchor, or the object itself, facing the object's way.
    const Vec3 at = anchors.empty() ? GetObject().Position() : GetObject().TransformPoint(anchors.front());
    return {at, GetObject().Rotation()};
  }
  return c.PoseAt(static_cast<float>(DistanceOnPath(distance, c.Length(), rule)));
}

Vec3 BezierPath::PointAtDistance(double distance, EndOfPath rule) const {
  const BezierCurve& c = WorldCurve();
  if (c.Empty()) return PoseAtDistance(distance, rule).position;
  return c.PointAt(static_cast<float>(DistanceOnPath(distance, c.Length(), rule)));
}

Quat BezierPath::RotationAtDistance(double distance, EndOfPath rule) const {
  return PoseAtDistance(distance, rule).rotation;
}

Vec3 BezierPath::DirectionAtDistance(double distance, EndOfPath rule) const {
  const BezierCurve& c = WorldCurve();
  if (c.Empty()) return GetObject().Forward();
  return c.DirectionAt(static_cast<float>(DistanceOnPath(distance, c.Length(), rule)));
}

}  // namespace engine
