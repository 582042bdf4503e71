// Colliders: geometry, world bounds, closest points, and joining the world.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/world_impl.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"

namespace engine {
using namespace physics_internal;

namespace {

// The shape's measures in world units, at the object's current pose.
struct Placed {
  Vec3 centre{0.0f};
  // Stays identity for a controller, so it can differ from frame.rotation.
  Quat rotation = kIdentity;
  Frame frame;
  Vec3 half{0.0f};      // box
  float radius = 0.0f;  // sphere, capsule
  Vec3 axis{0, 1, 0};   // capsule: unit axis in world space
  // From the centre to the centre of either cap; zero makes the capsule a sphere.
  float halfSegment = 0.0f;
};

Placed Place(const Collider& c, const ColliderGeometry& g) {
  Placed p;
  p.frame = FrameOf(c.GetObject());
  // Sizes take the scale without its sign, while the centre offset below keeps it: with scale x =
  // -2, a centre at x = 1 moves to x = -2 in the object's frame, yet a box of size 1 still gets a
  // half extent of 1.
  const Vec3 s = glm::abs(p.frame.scale);
  p.centre = p.frame.position + p.frame.rotation * (p.frame.scale * g.center);
  // A controller's capsule stays upright however its object turns; only its centre offset has
  // turned with the object.
  p.rotation = g.kind == ColliderKind::Controller ? kIdentity : p.frame.rotation;
  switch (g.kind) {
    case ColliderKind::Box: p.half = glm::abs(g.size) * s * 0.5f; break;
    // A sphere can't become an ellipsoid, so the largest scale wins: radius 0.5 at scale (1, 2, 3)
    // gives 1.5.
    case ColliderKind::Sphere: p.radius = std::abs(g.radius) * std::max({s.x, s.y, s.z}); break;
    case ColliderKind::Capsule:
    case ColliderKind::Controller: {
      // A direction outside 0 to 2 falls back to Y, which also keeps the indexing of s and local
      // in range.
      const int axis = (g.kind == ColliderKind::Controller || g.direction < 0 || g.direction > 2) ? 1 : g.direction;
      const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
      p.radius = std::abs(g.radius) * across;
      // The height includes both caps. Height 2 and radius 0.5 at scale 1 leave a half segment of
      // 0.5; height 0.5 would give -0.25, which is clamped to 0 and leaves a sphere.
      p.halfSegment = std::max(std::abs(g.height) * s[axis] * 0.5f - p.radius, 0.0f);
      Vec3 local(0.0f);
      local[axis] = 1.0f;
      p.axis = p.rotation * local;
      break;
    }
    case ColliderKind::Mesh: break;
  }
  return p;
}

// p.centre already holds the object's position and the collider's offset, so the vertex is only
// scaled and rotated here. The signed scale is used, so a negative one mirrors the mesh.
Vec3 MeshVertexWorld(const Placed& p, const Vec3& v) { return p.centre + p.frame.rotation * (p.frame.scale * v); }

Vec3 ClosestOnSegment(const Vec3& a, const Vec3& b, const Vec3& point) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A capsule with no straight part passes two equal ends; without this the division below would
  // be 0 / 0.
  if (len2 <= 0.0f) return a;
  return a + ab * std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f);
}

// Ericson, Real-Time Collision Detection, 5.1.5.
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  // Corners and edges are ruled out in turn, and the last case, the inside of the face, relies on
  // all of them having failed.
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // d1 - d3 is the squared length of ab, so the quotient is the fraction along the edge. For an
  // edge of length 4 and a point a quarter of the way along, d1 = 4 and d3 = -12, giving 4 / 16 =
  // 0.25.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // The point projects inside the face: va, vb and vc, divided by their sum, are the weights of a,
  // b and c.
  const float sum = va + vb + vc;
  if (sum == 0.0f) return a;  // a degenerate triangle
  const float denom = 1.0f / sum;
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// ---------------------------------------------------------------- bounds

bool Bounds::Contains(const Vec3& p) const {
  const Vec3 lo = Min(), hi = Max();
  // The faces count as inside, so bounds of zero size still contain their own centre.
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Bounds Bounds::FromMinMax(const Vec3& min, const Vec3& max) {
  // The corners may come in any order, even mixed per axis: x values 2 and 0 give a centre of 1
  // and a half extent of 1.
  const Vec3 lo = glm::min(min, max), hi = glm::max(min, max);
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

Bounds Collider::WorldBounds() const {
  const ColliderGeometry g = Geometry();
  const Placed p = Place(*this, g);
  switch (g.kind) {
    case ColliderKind::Box: {
      const glm::mat3 r = glm::mat3_cast(p.rotation);
      Vec3 e(0.0f);
      // The columns of r are the box's axes in world space, and adding their absolute values
      // reaches the farthest corner on each world axis. A cube with half extents of 1 turned 45
      // degrees about Y gets about 1.414 in x and z, and 1 in y.
      for (int axis = 0; axis < 3; ++axis) e += glm::abs(r[axis]) * p.half[axis];
      return {p.centre, e};
    }
    case ColliderKind::Sphere: return {p.centre, Vec3(p.radius)};
    case ColliderKind::Capsule:
    case ColliderKind::Controller: return {p.centre, glm::abs(p.axis) * p.halfSegment + Vec3(p.radius)};
    case ColliderKind::Mesh: {
      if (!g.mesh || g.mesh->vertices.empty()) return {p.centre, Vec3(0.0f)};
      Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
      // Going through the indices leaves out vertices that no triangle uses.
      for (std::uint32_t i : g.mesh->indices) {
        const Vec3 w = MeshVertexWorld(p, g.mesh->vertices[i]);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
      }
      return Bounds::FromMinMax(lo, hi);
    }
  }
  return {p.centre, Vec3(0.0f)};
}

// ---------------------------------------------------------------- closest point

Vec3 Collider::ClosestPoint(const Vec3& point) const {
  const ColliderGeometry g = Geometry();
  const Placed p = Place(*this, g);
  switch (g.kind) {
    case ColliderKind::Box: {
      const Vec3 local = glm::inverse(p.rotation) * (point - p.centre);
      const Vec3 clamped = glm::clamp(local, -p.half, p.half);
      // Clamping leaves a component in range untouched, so exact equality means inside. Returning
      // the argument itself avoids rounding from the trip through local space.
      if (clamped == local) return point;
      return p.centre + p.rotation * clamped;
    }
    case ColliderKind::Sphere: {
      const Vec3 d = point - p.centre;
      const float len = glm::length(d);
      // This also catches a point at the centre, where the division below would have a zero
      // length.
      if (len <= p.radius) return point;
      return p.centre + d * (p.radius / len);
    }
    case ColliderKind::Capsule:
    case ColliderKind::Controller: {
      // Once the nearest point of the segment is known, the capsule is handled as a sphere around
      // it.
      const Vec3 q = ClosestOnSegment(p.centre - p.axis * p.halfSegment, p.centre + p.axis * p.halfSegment, point);
      const Vec3 d = point - q;
      const float len = glm::length(d);
      if (len <= p.radius) return point;
      return q + d * (p.radius / len);
    }
    case ColliderKind::Mesh: {
      if (!g.mesh) return p.centre;
      const MeshData& m = *g.mesh;
      if (AttachedRigidbody()) {
        // On a body the mesh is its convex hull, which has an inside.
        btConvexHullShape hull;
        // Only the scale goes into the hull's points; rotation and centre go into the transform t.
        // Passing false puts off the bounds update, which then runs once after the loop instead of
        // for every point.
        for (std::uint32_t i : m.indices) hull.addPoint(ToBt(m.vertices[i] * p.frame.scale), false);
        hull.recalcLocalAabb();
        // Bullet shapes carry a default margin, which would set the surface off from the hull
        // itself.
        hull.setMargin(0.0f);
        btGjkEpaSolver2::sResults r;
        const btTransform t(ToBt(p.frame.rotation), ToBt(p.centre));
        const btScalar d = btGjkEpaSolver2::SignedDistance(ToBt(point), 0.0f, &hull, t, r);
        // The distance is negative inside the hull, and SIMD_INFINITY means the solver found no
        // answer; both give the query point back.
        if (d <= 0.0f || d == SIMD_INFINITY) return point;
        return FromBt(r.witnesses[0]);
      }
      // Without a body the mesh is a bare surface with no inside, so even a point enclosed by it
      // is moved to the nearest triangle. With no triangles the query point is returned.
      Vec3 best = point;
      float bestD = std::numeric_limits<float>::max();
      // Adding to t rather than subtracting from the unsigned size avoids wrap-around on an empty
      // list; one or two leftover indices are ignored.
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3 q = ClosestOnTriangle(point, MeshVertexWorld(p, m.vertices[m.indices[t]]),
                                         MeshVertexWorld(p, m.vertices[m.indices[t + 1]]),
                                         MeshVertexWorld(p, m.vertices[m.indices[t + 2]]));
        const float d = glm::dot(q - point, q - point);
        if (d < bestD) {
          bestD = d;
          best = q;
        }
      }
      return best;
    }
  }
  return point;
}

// Finds the nearest active and enabled body, starting at the collider's own object and going up. A
// disabled body is passed over, so one further up can own the collider. ClosestPoint uses the
// result to choose between hull and surface for a mesh.
Rigidbody* Collider::AttachedRigidbody() const {
  if (Kind() == ColliderKind::Controller) return nullptr;
  for (const Object* o = &GetObject(); o; o = o->Parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

// ---------------------------------------------------------------- the world

void Collider::OnEnable() {
  if (Impl* w = EnsureImpl()) w->AddCollider(*this);
}

void Collider::OnDisable() {
  // Uses FindImpl, not EnsureImpl, so that disabling a collider never creates a world just to
  // leave it.
  if (Impl* w = FindImpl()) w->RemoveCollider(*this);
}

// ---------------------------------------------------------------- geometry

namespace {
// What every shape shares: its kind, whether it only senses, and where it sits on its object.
ColliderGeometry BaseGeometry(const Collider& c, ColliderKind kind) {
  ColliderGeometry g;
  g.kind = kind;
  g.trigger = c.isTrigger;
  g.center = c.center;
  return g;
}
// What BaseGeometry sets; the fields a kind does not set must hold their defaults.
bool BaseMatches(const Collider& c, ColliderKind kind, const ColliderGeometry& g) {
  return g.kind == kind && g.trigger == c.isTrigger && g.center == c.center && !g.mesh;
}
const ColliderGeometry kUnset;
}  // namespace

ColliderGeometry BoxCollider::Geometry() const {
  ColliderGeometry g = BaseGeometry(*this, ColliderKind::Box);
  // Full edge lengths; Place halves them and applies the scale.
  g.size = size;
  return g;
}

bool BoxCollider::HasGeometry(const ColliderGeometry& g) const {
  return BaseMatches(*this, ColliderKind::Box, g) && g.size == size && g.radius == kUnset.radius &&
         g.height == kUnset.height && g.direction == kUnset.direction;
}

ColliderGeometry SphereCollider::Geometry() const {
  ColliderGeometry g = BaseGeometry(*this, ColliderKind::Sphere);
  g.radius = radius;
  return g;
}

bool SphereCollider::HasGeometry(const ColliderGeometry& g) const {
  return BaseMatches(*this, ColliderKind::Sphere, g) && g.size == kUnset.size && g.radius == radius &&
         g.height == kUnset.height && g.direction == kUnset.direction;
}

ColliderGeometry CapsuleCollider::Geometry() const {
  ColliderGeometry g = BaseGeometry(*this, ColliderKind::Capsule);
  g.radius = radius;
  g.height = height;
  g.direction = direction;
  return g;
}

bool CapsuleCollider::HasGeometry(const ColliderGeometry& g) const {
  return BaseMatches(*this, ColliderKind::Capsule, g) && g.size == kUnset.size && g.radius == radius &&
         g.height == height && g.direction == direction;
}

ColliderGeometry MeshCollider::Geometry() const {
  ColliderGeometry g = BaseGeometry(*this, ColliderKind::Mesh);
  // Can be null, when there is no usable mesh, so WorldBounds and ClosestPoint check before
  // reading it.
  g.mesh = Resolved();
  return g;
}

// The arrays given here take precedence over the name in `mesh`, which is left as it was; if both
// are empty, Resolved goes back to that name. Raising version_ makes Resolved check the data again
// even when the counts are unchanged.
void MeshCollider::SetMesh(const MeshData& data) {
  vertices = data.vertices;
  triangles.assign(data.indices.begin(), data.indices.end());
  ++version_;
}

void MeshCollider::SetNamedMesh(std::string name) {
  mesh = std::move(name);
  // Resolved looks at the name only while both arrays are empty, so they have to be cleared for
  // the new name to count.
  vertices.clear();
  triangles.clear();
  ++version_;
}

std::shared_ptr<const MeshData> MeshCollider::Resolved() const {
  if (vertices.empty() && triangles.empty()) {
    // Looked up each time, so that a mesh registered again under its name is picked up.
    if (mesh.empty()) return nullptr;
    auto found = FindColliderMesh(mesh);
    // The name and version of the last lookup are remembered, so a missing mesh is logged once
    // rather than at each call. SetNamedMesh raises the version, so setting the same missing name
    // again logs again.
    if (!found && (cachedName_ != mesh || cachedVersion_ != version_)) {
      Log::Error("MeshCollider on " + GetObject().Name() + ": no mesh is called '" + mesh + "'; it collides with nothing");
    }
    cachedName_ = mesh;
    cachedVersion_ = version_;
    return found;
  }
  // An empty cachedName_ means the last lookup did not go by name. Comparing the counts catches
  // arrays resized directly; values changed in place at equal counts are noticed only if version_
  // moves too.
  if (cachedVersion_ == version_ && cachedName_.empty() && cachedVertexCount_ == vertices.size() &&
      cachedTriangleCount_ == triangles.size())
    return cache_;
  // The keys are stored before the data is checked, so a bad mesh is remembered as null and its
  // error is not repeated at each call.
  cachedVersion_ = version_;
  cachedName_.clear();
  cachedVertexCount_ = vertices.size();
  cachedTriangleCount_ = triangles.size();
  MeshData data;
  data.vertices = vertices;
  std::string why;
  for (std::size_t i = 0; i < triangles.size() && why.empty(); ++i) {
    // The sign must be tested before the cast, which would turn -1 into 4294967295. The first bad
    // index ends the loop, and CheckMesh is then skipped.
    if (triangles[i] < 0) why = "triangle index " + std::to_string(i) + " is negative";
    else data.indices.push_back(static_cast<std::uint32_t>(triangles[i]));
  }
  if (why.empty()) why = CheckMesh(data);
  if (!why.empty()) {
    Log::Error("MeshCollider on " + GetObject().Name() + ": " + why + "; it collides with nothing");
    cache_ = nullptr;
  } else {
    cache_ = std::make_shared<const MeshData>(std::move(data));
  }
  return cache_;
}

// ---------------------------------------------------------------- registration

namespace {
const auto regBox = Register<BoxCollider>("BoxCollider")
                        .Field("isTrigger", &Collider::isTrigger)
                        .Field("includeLayers", &Collider::includeLayers)
                        .Field("center", &Collider::center)
                        .Field("size", &BoxCollider::size);
const auto regSphere = Register<SphereCollider>("SphereCollider")
                           .Field("isTrigger", &Collider::isTrigger)
                        .Field("includeLayers", &Collider::includeLayers)
                           .Field("center", &Collider::center)
                           .Field("radius", &SphereCollider::radius);
const auto regCapsule = Register<CapsuleCollider>("CapsuleCollider")
                            .Field("isTrigger", &Collider::isTrigger)
                        .Field("includeLayers", &Collider::includeLayers)
                            .Field("center", &Collider::center)
                            .Field("radius", &CapsuleCollider::radius)
                            .Field("height", &CapsuleCollider::height)
                            .Field("direction", &CapsuleCollider::direction);
const auto regMesh = Register<MeshCollider>("MeshCollider")
                         .Field("isTrigger", &Collider::isTrigger)
                        .Field("includeLayers", &Collider::includeLayers)
                         .Field("center", &Collider::center)
                         .Field("mesh", &MeshCollider::mesh)
                         .Field("vertices", &MeshCollider::vertices)
                         .Field("triangles", &MeshCollider::triangles);
}  // namespace

}  // namespace engine
