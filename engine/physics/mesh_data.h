// Triangle meshes for mesh colliders, as plain vertex and index lists, so that collision needs no
// model files and no drawing code.
//
// Built-in shapes, in the object's local space (the object's scale sizes them):
//   "box"   a unit cube centred on the origin
//   "ramp"  a wedge on the unit square x, z in [-0.5, 0.5]: its floor at y = 0, rising to y = 1
//           at z = +0.5 (a slope of 45 degrees facing -z)
//   "plane" a unit square at y = 0 facing +y
// Code may register more by name (a track tile's ground, a prop's hull).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"

namespace engine {

struct MeshData {
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  std::size_t TriangleCount() const { return indices.size() / 3; }
};

// Empty when the mesh is usable: indices a multiple of three and in range, coordinates finite,
// at least one triangle. Otherwise says what is wrong.
std::string CheckMesh(const MeshData& mesh);

// A registered or built-in mesh, or nullptr. The pointer stays valid as long as it is held, even
// if the name is registered again.
std::shared_ptr<const MeshData> FindColliderMesh(std::string_view name);
// Adds or replaces a named mesh. A mesh that fails CheckMesh is refused (false, an error logged).
bool RegisterColliderMesh(std::string name, MeshData mesh);

}  // namespace engine
