/*
 * Holds the named triangle meshes for colliders in one map, built with three stock shapes on first
 * use. RegisterColliderMesh lets a mesh in only after CheckMesh finds no fault with it, and
 * FindColliderMesh hands out shared ownership of the stored, constant data.
 */
#include "engine/physics/mesh_data.h"

#include <cmath>
#include <map>

#include "engine/runtime/log.h"

namespace engine {
namespace {

MeshData Box() {
  MeshData m;
  // The bits of i pick the corner: 1 for +x, 2 for +y, 4 for +z. Corner 5 (binary 101) is (0.5,
  // -0.5, 0.5). The index list below relies on this numbering.
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  // Two triangles per face, counter-clockwise seen from outside.
  m.indices = {0, 2, 3, 0, 3, 1,   // -z
               4, 5, 7, 4, 7, 6,   // +z
               0, 4, 6, 0, 6, 2,   // -x
               1, 3, 7, 1, 7, 5,   // +x
               0, 1, 5, 0, 5, 4,   // -y
               2, 6, 7, 2, 7, 3};  // +y
  return m;
}

MeshData Ramp() {
  MeshData m;
  m.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f},  // floor
                {-0.5f, 1, 0.5f},  {0.5f, 1, 0.5f}};                                      // top edge
  m.indices = {0, 1, 3, 0, 3, 2,   // floor
               0, 4, 5, 0, 5, 1,   // slope
               2, 3, 5, 2, 5, 4,   // back wall (+z)
               0, 2, 4,            // -x side
               1, 5, 3};           // +x side
  return m;
}

MeshData Plane() {
  MeshData m;
  m.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}};
  // Wound so that the normals point to +y: the edges 0 to 2 (+z) and 0 to 3 (+x +z) have a cross
  // product along +y.
  m.indices = {0, 2, 3, 0, 3, 1};
  return m;
}

// The local static is built on the first call, so code running during static initialization can
// already use it. std::less<> lets find take a string_view without making a std::string.
std::map<std::string, std::shared_ptr<const MeshData>, std::less<>>& Library() {
  static std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> library = [] {
    std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> m;
    m["box"] = std::make_shared<const MeshData>(Box());
    m["ramp"] = std::make_shared<const MeshData>(Ramp());
    m["plane"] = std::make_shared<const MeshData>(Plane());
    return m;
  }();
  return library;
}

}  // namespace

std::string CheckMesh(const MeshData& mesh) {
  if (mesh.indices.empty()) return "it has no triangles";
  if (mesh.indices.size() % 3 != 0)
    return "its index count " + std::to_string(mesh.indices.size()) + " is not a multiple of 3";
  // An index equal to the vertex count is already out of range: 8 vertices allow 0 to 7. This also
  // catches indices given with no vertices at all.
  for (std::size_t i = 0; i < mesh.indices.size(); ++i)
    if (mesh.indices[i] >= mesh.vertices.size())
      return "index " + std::to_string(i) + " is " + std::to_string(mesh.indices[i]) + " but there are only " +
             std::to_string(mesh.vertices.size()) + " vertices";
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3& v = mesh.vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      return "vertex " + std::to_string(i) + " is not finite";
  }
  return {};
}

std::shared_ptr<const MeshData> FindColliderMesh(std::string_view name) {
  auto& lib = Library();
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : it->second;
}

bool RegisterColliderMesh(std::string name, MeshData mesh) {
  if (std::string why = CheckMesh(mesh); !why.empty()) {
    Log::Error("Collider mesh '" + name + "' refused: " + why);
    return false;
  }
  // Replaces the pointer, not the mesh behind it, so holders of the earlier mesh keep it
  // unchanged. Stock names can be replaced the same way.
  Library()[std::move(name)] = std::make_shared<const MeshData>(std::move(mesh));
  return true;
}

}  // namespace engine
