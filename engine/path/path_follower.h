// Moves its object along a BezierPath: at each fixed step (0.02 s) the distance travelled grows
// by speed x 0.02, and the object is put at the path's point and orientation at that distance
// (world space), with the end-of-path rule deciding where a distance past an end falls.
//
// Disabling the component or setting speed to 0 halts it where it is. The path can be replaced
// at any moment; the distance travelled carries over onto the new path. Without a path, or
// with one of no length, nothing moves and the distance does not grow. Under Stop the
// distance stays within the path (a follower at the end has stopped travelling); under Loop
// and Reverse it keeps growing and the rule maps it onto the path.
//
// Orientation is the path's own at that point: on the way back under Reverse, or with a
// negative speed, the object keeps facing along the path's direction.
#pragma once
#include "engine/path/bezier_path.h"
#include "engine/path/end_of_path.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {

class PathFollower : public Component {
 public:
  Ref<BezierPath> path;                  // the path to follow; empty: stand still
  float speed = 5.0f;                    // world units per second along the path; may be negative
  double distanceTravelled = 0.0;        // world units since the start; kept across path changes
  EndOfPath endOfPath = EndOfPath::Stop;

  // Replaces the path; the distance travelled stays as it is.
  void SetPath(BezierPath* newPath) { path = Ref<BezierPath>(newPath); }
  BezierPath* Path() const { return path.Get(); }
  // Puts the object where the current distance says, without advancing (false without a path).
  bool Place();
  // The distance along the path the object stands at, 0 .. length (0 without a path).
  double DistanceOnCurrentPath() const;

  void OnFixedStep() override;

 private:
  void PlaceOn(const BezierCurve& curve);
};

}  // namespace engine
