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

  // What gathering a frame's draw list kept of this renderer from its last turn: the sphere around
  // the mesh in the world, worked out for one build of the object's world matrix (Object::
  // WorldBuilds) and for the mesh's local bounds, and the batch it joined. While neither changes,
  // the next gathering takes the sphere from here. The draw list's own; nothing else reads it.
  struct Gathered {
    std::uint64_t worldBuild = ~std::uint64_t{0};
    glm::vec3 meshCentre{0.0f};
    float meshRadius = 0.0f;
    bool drawable = false;  // a finite matrix that does not squash the mesh to nothing
    float radius = 0.0f;
    glm::vec4 centre{0.0f};  // its last lane 0
    std::size_t batch = 0;
  };
  mutable Gathered gathered;

 private:
  std::shared_ptr<Material> instance_;
};

}  // namespace engine
