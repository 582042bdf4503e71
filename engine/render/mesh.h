// Triangle meshes on the CPU, and the procedural shapes content is built from, so that no level
// needs a model file. Meshes are immutable once made and shared: a renderer holds a MeshKey.
//
// Shapes, in object units (scale the object to size them), centred on the object's origin:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 2 along y
//   capsule   diameter 1, height 2 along y (hemispheres included)
//   cone      base diameter 1 at y = -0.5, apex at y = +0.5
//   plane     10 x 10 in x and z, facing +y
//   quad      1 x 1 in x and y, facing -z (towards a camera that looks along +z)
//   wedge     a ramp on a 1 x 1 x 1 footprint: height 0 at z = -0.5 rising to 1 at z = +0.5
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialize/codec.h"

namespace engine {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

class Mesh {
 public:
  Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);

  const std::string& Name() const { return name_; }
  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  std::size_t TriangleCount() const { return indices_.size() / 3; }
  // Local bounds; the renderer culls with the sphere around them.
  glm::vec3 BoundsMin() const { return min_; }
  glm::vec3 BoundsMax() const { return max_; }
  glm::vec3 BoundsCentre() const { return (min_ + max_) * 0.5f; }
  float BoundsRadius() const { return radius_; }

 private:
  std::string name_;
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  glm::vec3 min_{0.0f}, max_{0.0f};
  float radius_ = 0.0f;
};

// Builds a mesh face by face. Each face is given with its outward normal, and the builder orders
// its corners so that every triangle winds the same way seen from outside.
class MeshBuilder {
 public:
  void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& normal);
  // Smooth shading: one normal per corner; the winding follows the corners' mean normal.
  void AddTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);
  void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec3& normal);
  std::shared_ptr<const Mesh> Finish(std::string name);

 private:
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
};

namespace shapes {
std::shared_ptr<const Mesh> Box();
std::shared_ptr<const Mesh> Sphere();
std::shared_ptr<const Mesh> Cylinder();
std::shared_ptr<const Mesh> Capsule();
std::shared_ptr<const Mesh> Cone();
std::shared_ptr<const Mesh> Plane();
std::shared_ptr<const Mesh> Quad();
std::shared_ptr<const Mesh> Wedge();
}  // namespace shapes

// Meshes by name: the procedural shapes above ("box", "sphere", ...) and any mesh code adds.
// Lookups are safe from a loader thread.
class MeshLibrary {
 public:
  static std::shared_ptr<const Mesh> Find(std::string_view name);
  // Adds or replaces a mesh under its name.
  static void Add(std::shared_ptr<const Mesh> mesh);
  static std::vector<std::string> Names();
};

// A field that names a mesh. Empty draws nothing.
struct MeshKey {
  std::shared_ptr<const Mesh> mesh;
  MeshKey() = default;
  MeshKey(std::shared_ptr<const Mesh> m) : mesh(std::move(m)) {}
  static MeshKey Named(std::string_view name) { return MeshKey(MeshLibrary::Find(name)); }
  const Mesh* Get() const { return mesh.get(); }
  explicit operator bool() const { return static_cast<bool>(mesh); }
  bool operator==(const MeshKey& o) const { return mesh == o.mesh; }
};

template <>
struct Codec<MeshKey> {
  static void Read(MeshKey& v, const Json& j, ReadContext& ctx);
  static Json Write(const MeshKey& v, WriteContext&) { return v.mesh ? Json(v.mesh->Name()) : Json(nullptr); }
};

}  // namespace engine
