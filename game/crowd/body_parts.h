// The renderer on a person's first child stands for the whole body: this component, beside it,
// gives the renderer a material of the person's own and lends it to the visible parts on the
// bones, so that one colour change (white at death) shows on the whole figure and on no one else.
#pragma once
#include <vector>

#include "engine/render/mesh_renderer.h"

namespace game {

class BodyParts : public engine::Component {
 public:
  std::vector<engine::Ref<engine::MeshRenderer>> parts;  // drawn with the body's material

  void OnCreate() override;
};

}  // namespace game
