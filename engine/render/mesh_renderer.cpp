/*
 * Registers the renderer's two fields and picks its material, shared or cloned for it alone.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/serialize/registry.h"

namespace engine {

static const auto regMeshRenderer =
    Register<MeshRenderer>("MeshRenderer").Field("mesh", &MeshRenderer::mesh).Field("material", &MeshRenderer::material);

MaterialKey MeshRenderer::SharedMaterial() const { return material ? material : MaterialKey::Named("Default"); }

Material& MeshRenderer::InstanceMaterial() {
  // Assigning another material makes the pointers differ, so the next call clones that one.
  if (!instance_ || material.Shared() != instance_) {
    const MaterialKey source = SharedMaterial();
    instance_ = source->Clone(source->Name() + " (Instance)");
    material = MaterialKey(instance_);
  }
  return *instance_;
}

}  // namespace engine
