// Bullet shapes from collider geometry, and pose helpers.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/world_impl.h"

namespace engine::physics_internal {
namespace {

// Builds Bullet shapes from collider geometry and works out the poses at which the world places
// them. FrameOf and FrameReader::Of fold local transforms from the root down into one world frame;
// ColliderWorldPose and Relative turn such frames into collider poses, and SamePose tells the step
// whether something moved. The chain helpers record an object's ancestors so that re-parenting can
// be noticed. BuildShape bakes the frame's scale into the shape's dimensions and returns a volume
// with it.
constexpr float kMinExtent = 1e-4f;  // Bullet needs a little volume; a flat box still collides
constexpr float kHullMargin = 0.01f;
constexpr float kPi = 3.14159265358979f;

float AbsMax(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

// A measure that Bullet can use: finite and at least kMinExtent.
float Measure(float v) { return std::isfinite(v) ? std::max(std::abs(v), kMinExtent) : kMinExtent; }
Vec3 Measure(const Vec3& v) { return {Measure(v.x), Measure(v.y), Measure(v.z)}; }
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// One step down the tree: the frame of `o` from its parent's.
void FoldIn(Frame& f, const Object& o) {
  // The position must come first, as it needs the parent's rotation and scale before the lines
  // below replace them. A parent at x = 10 with scale 2 puts a child at local x = 3 at 16.
  f.position = f.position + f.rotation * (f.scale * o.LocalPosition());
  f.rotation = f.rotation * o.LocalRotation();
  f.scale = f.scale * o.LocalScale();
}

}  // namespace

Frame FrameOf(const Object& object) {
  // Walk to the root once, then fold back down: the same arithmetic as Object::TransformPoint.
  const Object* chain[64];
  int depth = 0;
  for (const Object* o = &object; o && depth < 64; o = o->Parent()) chain[depth++] = o;
  Frame f;
  for (int i = depth - 1; i >= 0; --i) FoldIn(f, *chain[i]);
  if (depth == 64) {  // deeper than any real scene: fall back to the exact, slower walk
    f.position = object.Position();
    f.rotation = object.Rotation();
    f.scale = object.LossyScale();
  }
  f.rotation = glm::normalize(f.rotation);
  return f;
}

// Keeps the path of the last object read, from the root down, with the frame at each level, so
// that siblings share their ancestors' work. After root/spine/hand, reading root/spine/head folds
// in the head alone. The stored frames go stale when an object on the path moves, so a reader must
// not outlive a pass in which nothing moves.
Frame FrameReader::Of(const Object& object) {
  const Object* chain[64];
  int depth = 0;
  for (const Object* o = &object; o && depth < 64; o = o->Parent()) chain[depth++] = o;
  if (depth == 64) return FrameOf(object);  // deeper than any real scene: its own slower walk
  // How much of the last path, from the root, this object shares.
  std::size_t same = 0;
  // `path_` starts at the root but `chain` starts at the object, hence the reversed index: at
  // depth 3 the first comparison is with chain[2].
  while (same < path_.size() && same < static_cast<std::size_t>(depth) && path_[same].object == chain[depth - 1 - static_cast<int>(same)])
    ++same;
  path_.resize(same);
  Frame f = same > 0 ? path_[same - 1].frame : Frame{};
  for (int i = depth - 1 - static_cast<int>(same); i >= 0; --i) {
    FoldIn(f, *chain[i]);
    path_.push_back({chain[i], f});
  }
  // Only the returned copy is normalised. The path keeps the raw products, so the result goes
  // through the same arithmetic as FrameOf; SyncPoses may use either and compares positions with
  // zero tolerance.
  f.rotation = glm::normalize(f.rotation);
  return f;
}

Pose ColliderWorldPose(const ColliderProxy& p, const Frame& f) {
  Pose w;
  w.position = f.position + f.rotation * (f.scale * p.geometry.center);
  w.rotation = p.controller ? kIdentity : f.rotation;  // a controller's capsule stands upright
  return w;
}

// Gives the pose that, applied after `parent`, yields `child`; scale plays no part. With the
// parent at (1, 0, 0) turned 90 degrees about z, a child at (1, 2, 0) has the relative position
// (2, 0, 0).
Pose Relative(const Pose& parent, const Pose& child) {
  const Quat inv = glm::inverse(parent.rotation);
  return {inv * (child.position - parent.position), glm::normalize(inv * child.rotation)};
}

bool ChainMatches(const std::vector<const Object*>& chain, const Object& object) {
  std::size_t i = 0;
  for (const Object* o = &object; o; o = o->Parent(), ++i)
    if (i >= chain.size() || chain[i] != o) return false;
  // The loop has already refused a longer or different chain; this refuses one that now ends
  // earlier than the recorded one.
  return i == chain.size();
}

void RecordChain(std::vector<const Object*>& chain, const Object& object) {
  chain.clear();
  for (const Object* o = &object; o; o = o->Parent()) chain.push_back(o);
}

int DepthOf(const Object& object) {
  int d = 0;
  for (const Object* o = object.Parent(); o; o = o->Parent()) ++d;
  return d;
}

BuiltShape BuildShape(const ColliderGeometry& g, const Vec3& scale, bool onBody) {
  BuiltShape out;
  // The scale is kept as given, sign included, because ReadScene compares it with the frame's
  // scale to decide on a rebuild.
  out.scale = scale;
  const Vec3 s = glm::abs(Vec3(Finite(scale.x), Finite(scale.y), Finite(scale.z)));
  switch (g.kind) {
    case ColliderKind::Box: {
      // Bullet takes half extents: a size of (2, 0, 4) at scale 1 becomes (1, 0.0001, 2).
      const Vec3 half = Measure(g.size * s * 0.5f);
      out.shape = std::make_unique<btBoxShape>(ToBt(half));
      out.volume = 8.0f * half.x * half.y * half.z;
      break;
    }
    case ColliderKind::Sphere: {
      // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) gives
      // 1.5.
      const float r = Measure(g.radius * std::max({s.x, s.y, s.z}));
      out.shape = std::make_unique<btSphereShape>(r);
      out.volume = 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ColliderKind::Capsule:
    case ColliderKind::Controller: {
      const int axis = (g.kind == ColliderKind::Controller || g.direction < 0 || g.direction > 2) ? 1 : g.direction;
      const float along = s[axis];
      const float across = axis == 0 ? AbsMax(s.y, s.z) : axis == 1 ? AbsMax(s.x, s.z) : AbsMax(s.x, s.y);
      const float r = Measure(g.radius * across);
      // Bullet's capsule height leaves out the round caps. Height 2 with radius 0.5 leaves a
      // cylinder of 1; height 0.8 would go negative, so it becomes 0 and the capsule is a sphere.
      const float cylinder = std::max(Measure(g.height * along) - 2.0f * r, 0.0f);
      if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 2) out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      out.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ColliderKind::Mesh: {
      if (!g.mesh) break;
      const MeshData& m = *g.mesh;
      // Bullet's triangle mesh shape is for objects that do not move dynamically, so a mesh on a
      // body becomes its convex hull.
      if (onBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        std::vector<bool> used(m.vertices.size(), false);
        for (std::uint32_t i : m.indices) used[i] = true;
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        std::vector<Vec3> points;
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
          if (!used[i]) continue;
          // `s` holds absolute values, so the sign puts mirroring back: scale (-2, 1, 1) takes (1,
          // 0, 0) to (-2, 0, 0).
          const Vec3 v = m.vertices[i] * s * glm::sign(scale);
          points.push_back(v);
          hull->addPoint(ToBt(v), false);
          lo = glm::min(lo, v);
          hi = glm::max(hi, v);
        }
        hull->recalcLocalAabb();
        // Dropping inner points needs a hull with volume; a flat or single-point mesh keeps all.
        const Vec3 extent = hi - lo;
        if (points.size() >= 4 && extent.x > kMinExtent && extent.y > kMinExtent && extent.z > kMinExtent) {
          hull->optimizeConvexHull();
          if (hull->getNumPoints() < 4) {  // the optimiser gave up: keep the points as they were
            hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& v : points) hull->addPoint(ToBt(v), false);
            hull->recalcLocalAabb();
          }
        }
        // Set last, because the fallback above may have replaced the hull with a new one.
        hull->setMargin(kHullMargin);
        // The volume is that of the bounding box, not of the hull, with flat sides raised to
        // kMinExtent.
        const Vec3 size = glm::max(hi - lo, Vec3(kMinExtent));
        out.volume = size.x * size.y * size.z;
        out.shape = std::move(hull);
      } else {
        // The Bullet shape refers to this triangle list without copying it, so the list is
        // returned along with the shape and must outlive it.
        out.triangles = std::make_unique<btTriangleMesh>();
        const Vec3 k = s * glm::sign(scale);
        // Indices left over after the last full triple are ignored: 7 indices make 2 triangles.
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3)
          out.triangles->addTriangle(ToBt(m.vertices[m.indices[t]] * k), ToBt(m.vertices[m.indices[t + 1]] * k),
                                     ToBt(m.vertices[m.indices[t + 2]] * k));
        out.shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true);
        out.volume = 0.0f;
      }
      break;
    }
  }
  return out;
}

}  // namespace engine::physics_internal
