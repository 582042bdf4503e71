// Places things at fixed distances along a level's generated track: when it is created, the i-th
// child of its object goes to the path's point at `distances[i]`, turned along the path. The track
// and its path are laid when the level is created, before this object (a later sibling of the
// path's object), so its children stand on the road whatever tiles were drawn. Children beyond
// the list stay where the template put them; a distance past the end takes the path's end.
#pragma once
#include <vector>

#include "engine/path/bezier_path.h"
#include "engine/scene/component.h"

namespace game {

class PathPlacement : public engine::Component {
 public:
  engine::Ref<engine::BezierPath> path;
  std::vector<float> distances;  // world units from the path's start

  void OnCreate() override;
};

}  // namespace game
