#include "engine/path/path_follower.h"

#include <algorithm>

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace engine {
namespace {
const auto registeredPathFollower = Register<PathFollower>("PathFollower")
                     .Field("path", &PathFollower::path)
                     .Field("speed", &PathFollower::speed)
                     .Field("distanceTravelled", &PathFollower::distanceTravelled)
                     .Field("endOfPath", &PathFollower::endOfPath);

// A path the follower can run along: live, and of some length.
const BezierCurve* Usable(const BezierPath* p) {
  if (!p || p->IsDestroying()) return nullptr;
  const BezierCurve& c = p->WorldCurve();
  return c.Length() > 0.0f ? &c : nullptr;
}
}  // namespace

bool PathFollower::Place() {
  const BezierCurve* c = Usable(path.Get());
  if (!c) return false;
  PlaceOn(*c);
  return true;
}

void PathFollower::PlaceOn(const BezierCurve& curve) {
  const PathPose pose = curve.PoseAt(static_cast<float>(DistanceOnPath(distanceTravelled, curve.Length(), endOfPath)));
  GetObject().SetPositionAndRotation(pose.position, pose.rotation);
}

double PathFollower::DistanceOnCurrentPath() const {
  const BezierCurve* c = Usable(path.Get());
  return c ? DistanceOnPath(distanceTravelled, c->Length(), endOfPath) : 0.0;
}

void PathFollower::OnFixedStep() {
  const BezierCurve* c = Usable(path.Get());
  if (!c) return;
  distanceTravelled += static_cast<double>(speed) * Time::kFixedStep;
  // A stopped follower travels no further: a longer path given later goes on from where it stood.
  if (endOfPath == EndOfPath::Stop) distanceTravelled = std::clamp(distanceTravelled, 0.0, static_cast<double>(c->Length()));
  PlaceOn(*c);
}

}  // namespace engine
