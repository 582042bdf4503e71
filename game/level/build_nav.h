// Builds the navigation mesh of `surface` when it is created, and can switch on the off-mesh
// link on its own object (ActivateLinks, for a scene's control or animation to call).
#pragma once
#include "engine/nav/nav_mesh_surface.h"

namespace game {

class BuildNav : public engine::Component {
 public:
  engine::Ref<engine::NavMeshSurface> surface;

  void OnCreate() override;
  void ActivateLinks();
};

}  // namespace game
