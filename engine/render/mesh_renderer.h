// Draws a mesh on its object with a material. Switching the component off (SetEnabled) hides it.
#pragma once
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  MeshKey mesh = shapes::Box();
  MaterialKey material;  // shared with every renderer that holds it; empty draws as "Default"

  // The material drawn with: `material`, or the library's "Default".
  MaterialKey SharedMaterial() const;
  void SetMaterial(MaterialKey m) { material = std::move(m); }
  // A copy of the current material that only this renderer uses, made on first call; later
  // colour changes through it show on this renderer alone.
  Material& InstanceMaterial();

 private:
  std::shared_ptr<Material> instance_;
};

}  // namespace engine
