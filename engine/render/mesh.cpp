#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

Mesh::Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices)
    : name_(std::move(name)), vertices_(std::move(vertices)), indices_(std::move(indices)) {
  // A stray index would read past the vertex buffer on the GPU; drop whole triangles that hold one.
  std::vector<std::uint32_t> kept;
  kept.reserve(indices_.size());
  // Testing i + 2 also leaves out one or two indices at the end: 7 indices give two triangles.
  for (std::size_t i = 0; i + 2 < indices_.size(); i += 3)
    if (indices_[i] < vertices_.size() && indices_[i + 1] < vertices_.size() && indices_[i + 2] < vertices_.size())
      kept.insert(kept.end(), {indices_[i], indices_[i + 1], indices_[i + 2]});
  indices_ = std::move(kept);
  // front() needs at least one vertex; an empty mesh keeps its zero bounds and radius.
  if (vertices_.empty()) return;
  min_ = max_ = vertices_.front().position;
  for (const auto& v : vertices_) {
    min_ = glm::min(min_, v.position);
    max_ = glm::max(max_, v.position);
  }
  // BoundsCentre reads min_ and max_, so this has to follow the loop. The sphere sits on the box's
  // centre and reaches the farthest vertex: about 0.866 for the unit box.
  const glm::vec3 c = BoundsCentre();
  for (const auto& v : vertices_) radius_ = std::max(radius_, glm::length(v.position - c));
}

void MeshBuilder::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& normal) {
  AddTriangle({a, normal}, {b, normal}, {c, normal});
}

// The cross product of two edges shows which way the corners wind. If it points against the summed
// normals, b and c swap places. For example (0,0,0), (1,0,0), (0,0,1) has the cross product
// (0,-1,0), so with a +y normal it is stored as a, c, b.
void MeshBuilder::AddTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
  const glm::vec3 mean = a.normal + b.normal + c.normal;
  // This is the squared length of twice the area, so triangles below an area of about 5e-8 go.
  // Revolve counts on it at poles and tips, where two corners meet.
  if (glm::dot(face, face) < 1e-14f) return;  // degenerate: nothing to draw
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.push_back(a);
  if (glm::dot(face, mean) >= 0.0f) {
    vertices_.push_back(b);
    vertices_.push_back(c);
  } else {
    vertices_.push_back(c);
    vertices_.push_back(b);
  }
  // Every triangle gets three vertices of its own here; sharing them is left to Finish.
  indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

// The corners must run round the edge, in either direction, because the quad is cut along a-c and
// each half is wound by the normal.
void MeshBuilder::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                          const glm::vec3& normal) {
  AddTriangle(a, b, c, normal);
  AddTriangle(a, c, d, normal);
}

std::shared_ptr<const Mesh> MeshBuilder::Finish(std::string name) {
  // Merge identical corners so the GPU gets an indexed mesh of shared vertices.
  struct Less {
    // Compares all six floats exactly, so corners that share a position but not a normal stay
    // apart and hard edges survive. The box goes from 36 corners to 24 vertices, four for each
    // face.
    bool operator()(const MeshVertex& x, const MeshVertex& y) const {
      const float a[6] = {x.position.x, x.position.y, x.position.z, x.normal.x, x.normal.y, x.normal.z};
      const float b[6] = {y.position.x, y.position.y, y.position.z, y.normal.x, y.normal.y, y.normal.z};
      return std::lexicographical_compare(a, a + 6, b, b + 6);
    }
  };
  std::map<MeshVertex, std::uint32_t, Less> seen;
  std::vector<MeshVertex> unique;
  std::vector<std::uint32_t> remapped;
  remapped.reserve(indices_.size());
  for (std::uint32_t i : indices_) {
    // emplace offers the next free index; for a corner already seen it changes nothing and returns
    // the earlier index.
    auto [it, added] = seen.emplace(vertices_[i], static_cast<std::uint32_t>(unique.size()));
    if (added) unique.push_back(vertices_[i]);
    remapped.push_back(it->second);
  }
  return std::make_shared<const Mesh>(std::move(name), std::move(unique), std::move(remapped));
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSides = 24;

// Angle 0 lies on +z and grows towards +x. It turns profile normals as well as points: the x part
// becomes radial and y stays.
glm::vec3 Ring(float angle, float radius, float y) { return {radius * std::sin(angle), y, radius * std::cos(angle)}; }

// A surface of revolution about y from a profile of (radius, y) points with their 2D normals.
void Revolve(MeshBuilder& b, const std::vector<glm::vec2>& profile, const std::vector<glm::vec2>& normals) {
  // Both lists are read with the same index, so normals must be as long as profile. With 24 sides
  // each step is 15 degrees.
  for (int s = 0; s < kSides; ++s) {
    const float a0 = 2 * kPi * s / kSides, a1 = 2 * kPi * (s + 1) / kSides;
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
      const auto vtx = [&](float a, std::size_t k) {
        // Normalising a zero vector would give NaN, so a zero normal is passed on as it is.
        const glm::vec3 n = Ring(a, normals[k].x, normals[k].y);
        return MeshVertex{Ring(a, profile[k].x, profile[k].y), glm::length(n) > 0 ? glm::normalize(n) : n};
      };
      const MeshVertex p00 = vtx(a0, i), p01 = vtx(a1, i), p10 = vtx(a0, i + 1), p11 = vtx(a1, i + 1);
      // Two triangles per strip of the side. Where the profile touches the axis, one of them has
      // no width and AddTriangle drops it.
      b.AddTriangle(p00, p01, p11);
      b.AddTriangle(p00, p11, p10);
    }
  }
}

// A fan round the axis. The corner order is the same for both facings, since AddTriangle turns it
// to match the normal. The flat normal differs from the side's, which keeps the rim sharp.
void Cap(MeshBuilder& b, float radius, float y, float facing) {
  const glm::vec3 n{0, facing, 0};
  for (int s = 0; s < kSides; ++s) {
    const float a0 = 2 * kPi * s / kSides, a1 = 2 * kPi * (s + 1) / kSides;
    b.AddTriangle({0, y, 0}, Ring(a0, radius, y), Ring(a1, radius, y), n);
  }
}

std::shared_ptr<const Mesh> MakeBox() {
  MeshBuilder b;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f);
      n[axis] = sign;
      // u and v are the two axes that lie in the face. For axis 0 and sign +1 they are y and z,
      // and the corners run from (0.5, -0.5, -0.5) round to (0.5, -0.5, 0.5).
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      glm::vec3 c[4];
      const float du[4] = {-h, h, h, -h}, dv[4] = {-h, -h, h, h};
      for (int k = 0; k < 4; ++k) {
        c[k] = n * h;
        c[k][u] = du[k];
        c[k][v] = dv[k];
      }
      b.AddQuad(c[0], c[1], c[2], c[3], n);
    }
  return b.Finish("box");
}

std::shared_ptr<const Mesh> MakeSphere() {
  MeshBuilder b;
  std::vector<glm::vec2> profile, normals;
  const int rings = 16;
  // 17 points from -90 to +90 degrees in steps of 11.25. On a sphere the normal is the direction
  // from the centre, so the point is just the normal times the radius.
  for (int i = 0; i <= rings; ++i) {
    const float t = -kPi / 2 + kPi * i / rings;
    normals.push_back({std::cos(t), std::sin(t)});
    profile.push_back(normals.back() * 0.5f);
  }
  Revolve(b, profile, normals);
  return b.Finish("sphere");
}

std::shared_ptr<const Mesh> MakeCylinder() {
  MeshBuilder b;
  Revolve(b, {{0.5f, -1.0f}, {0.5f, 1.0f}}, {{1, 0}, {1, 0}});
  Cap(b, 0.5f, 1.0f, 1.0f);
  Cap(b, 0.5f, -1.0f, -1.0f);
  return b.Finish("cylinder");
}

std::shared_ptr<const Mesh> MakeCapsule() {
  MeshBuilder b;
  std::vector<glm::vec2> profile, normals;
  const int half = 8;
  for (int i = 0; i <= half; ++i) {  // bottom hemisphere, centre at y = -0.5
    const float t = -kPi / 2 + (kPi / 2) * i / half;
    normals.push_back({std::cos(t), std::sin(t)});
    profile.push_back(normals.back() * 0.5f + glm::vec2(0, -0.5f));
  }
  // The bottom half ends and this one starts at radius 0.5 with a level normal, so Revolve joins
  // the two points into the straight wall from y = -0.5 to +0.5.
  for (int i = 0; i <= half; ++i) {  // top hemisphere, centre at y = +0.5
    const float t = (kPi / 2) * i / half;
    normals.push_back({std::cos(t), std::sin(t)});
    profile.push_back(normals.back() * 0.5f + glm::vec2(0, 0.5f));
  }
  Revolve(b, profile, normals);
  return b.Finish("capsule");
}

std::shared_ptr<const Mesh> MakeCone() {
  MeshBuilder b;
  // The side's normal leans up by the slope: (height, radius) normalised, here (1, 0.5).
  const glm::vec2 n = glm::normalize(glm::vec2(1.0f, 0.5f));
  // Both profile points use the same normal, so the tip is shaded like the side below it and not
  // with a single upward normal.
  Revolve(b, {{0.5f, -0.5f}, {0.0f, 0.5f}}, {n, n});
  Cap(b, 0.5f, -0.5f, -1.0f);
  return b.Finish("cone");
}

std::shared_ptr<const Mesh> MakePlane() {
  MeshBuilder b;
  b.AddQuad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
  return b.Finish("plane");
}

std::shared_ptr<const Mesh> MakeQuad() {
  MeshBuilder b;
  b.AddQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return b.Finish("quad");
}

std::shared_ptr<const Mesh> MakeWedge() {
  MeshBuilder b;
  const float h = 0.5f;
  // Four corners on the floor and two above the back edge. The front edge has no height, so there
  // is no front wall.
  const glm::vec3 fl{-h, -h, -h}, fr{h, -h, -h}, bl{-h, -h, h}, br{h, -h, h}, tl{-h, h, h}, tr{h, h, h};
  b.AddQuad(fl, fr, br, bl, {0, -1, 0});                                 // bottom
  b.AddQuad(bl, br, tr, tl, {0, 0, 1});                                  // back wall
  b.AddQuad(fl, fr, tr, tl, glm::normalize(glm::vec3(0, 1, -1)));        // slope
  b.AddTriangle(fl, bl, tl, {-1, 0, 0});                                 // sides
  b.AddTriangle(fr, br, tr, {1, 0, 0});
  return b.Finish("wedge");
}

struct LoadedMeshes {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> meshes;
  LoadedMeshes() {
    for (auto m : {shapes::Box(), shapes::Sphere(), shapes::Cylinder(), shapes::Capsule(), shapes::Cone(),
                   shapes::Plane(), shapes::Quad(), shapes::Wedge()})
      meshes[m->Name()] = m;
  }
};

LoadedMeshes& Loaded() {
  static LoadedMeshes lib;
  return lib;
}

}  // namespace

namespace shapes {
// Each function keeps its mesh in a static of its own, so every call returns the same pointer.
#define STAMPEDO_SHAPE(Fn, Make)                    \
  std::shared_ptr<const Mesh> Fn() {                \
    static const std::shared_ptr<const Mesh> m = Make(); \
    return m;                                       \
  }
STAMPEDO_SHAPE(Box, MakeBox)
STAMPEDO_SHAPE(Sphere, MakeSphere)
STAMPEDO_SHAPE(Cylinder, MakeCylinder)
STAMPEDO_SHAPE(Capsule, MakeCapsule)
STAMPEDO_SHAPE(Cone, MakeCone)
STAMPEDO_SHAPE(Plane, MakePlane)
STAMPEDO_SHAPE(Quad, MakeQuad)
STAMPEDO_SHAPE(Wedge, MakeWedge)
#undef STAMPEDO_SHAPE
}  // namespace shapes

std::shared_ptr<const Mesh> MeshLibrary::Find(std::string_view name) {
  LoadedMeshes& lib = Loaded();
  std::lock_guard lock(lib.mutex);
  auto it = lib.meshes.find(name);
  return it == lib.meshes.end() ? nullptr : it->second;
}

void MeshLibrary::Add(std::shared_ptr<const Mesh> mesh) {
  if (!mesh) return;
  LoadedMeshes& lib = Loaded();
  std::lock_guard lock(lib.mutex);
  auto& entry = lib.meshes[mesh->Name()];
  if (entry) NamedValues::Changed();  // fields that named the old mesh read the new one from now on
  entry = std::move(mesh);
}

std::vector<std::string> MeshLibrary::Names() {
  LoadedMeshes& lib = Loaded();
  std::lock_guard lock(lib.mutex);
  std::vector<std::string> out;
  for (const auto& [name, m] : lib.meshes) out.push_back(name);
  return out;
}

void Codec<MeshKey>::Read(MeshKey& v, const Json& j, ReadContext& ctx) {
  // Emptied first, so null reads as no mesh and an old value never lingers.
  v = {};
  if (j.is_null()) return;
  if (!j.is_string()) ctx.Fail("a mesh name (string) or null");
  v = MeshKey::Named(j.get<std::string>());
  if (!v) {
    std::string known;
    // Find has released the mutex by now, so Names can lock it again. The names come out sorted:
    // box, capsule, cone and so on.
    for (const auto& n : MeshLibrary::Names()) known += (known.empty() ? "" : ", ") + n;
    ctx.Fail("a mesh name (one of " + known + "), not '" + j.get<std::string>() + "'");
  }
}

}  // namespace engine
