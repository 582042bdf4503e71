// A Bezier path carried by a scene object: anchors (and, if wanted, control points) in the
// object's own space, queried in world space by distance along the path.
//
// Scene files set `anchors`, `controlPoints` (two per segment, or none to have them derived
// smoothly) and `closed`. The world-space curve is built on the first query and again whenever
// the object's world transform has changed; code that edits the fields after that calls
// MarkChanged() (or uses SetAnchors).
#pragma once
#include <vector>

#include "engine/path/bezier_curve.h"
#include "engine/path/end_of_path.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class BezierPath : public Component {
 public:
  std::vector<Vec3> anchors;        // local points the path runs through, in order
  std::vector<Vec3> controlPoints;  // local; per segment the one after its first anchor, then the one before its last
  bool closed = false;              // a last segment joins the last anchor to the first

  void SetAnchors(std::vector<Vec3> points, std::vector<Vec3> controls = {});
  void MarkChanged() { dirty_ = true; }

  // World space. Distances are in world units from the first anchor; `rule` says where a
  // distance beyond either end falls.
  float Length() const;
  PathPose PoseAtDistance(double distance, EndOfPath rule = EndOfPath::Stop) const;
  Vec3 PointAtDistance(double distance, EndOfPath rule = EndOfPath::Stop) const;
  Quat RotationAtDistance(double distance, EndOfPath rule = EndOfPath::Stop) const;
  Vec3 DirectionAtDistance(double distance, EndOfPath rule = EndOfPath::Stop) const;
  const BezierCurve& WorldCurve() const;  // rebuilt here when needed

 private:
  mutable BezierCurve curve_;
  mutable glm::mat4 builtFor_{0.0f};  // the world transform the curve was built with
  mutable bool dirty_ = true;
};

}  // namespace engine
