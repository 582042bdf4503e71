#include "game/level/path_placement.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredPathPlacement = engine::Register<PathPlacement>("PathPlacement")
                            .Field("path", &PathPlacement::path)
                            .Field("distances", &PathPlacement::distances);

void PathPlacement::OnCreate() {
  const engine::BezierPath& track = *path;
  const auto& children = GetObject().Children();
  // The shorter list sets the count, so surplus distances are ignored too.
  const std::size_t n = std::min(children.size(), distances.size());
  for (std::size_t i = 0; i < n; ++i) {
    // A negative distance counts as 0, the path's start.
    const engine::PathPose pose = track.PoseAtDistance(std::max(0.0f, distances[i]));
    children[i]->SetPosition(pose.position);
    children[i]->SetRotation(pose.rotation);
  }
}

}  // namespace game
