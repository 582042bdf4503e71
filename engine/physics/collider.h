// Colliders: the shapes of the physics world, as components.
//
// A collider belongs to the Rigidbody on its own object or, failing that, on its nearest ancestor
// (one compound body per Rigidbody); with none it is static. Shapes follow the object's
// transform, scale included. A trigger collider takes no part in pushes; it reports trigger
// enter, stay and leave instead.
//
// Layers: the solid parts of one body are one shape in the world, so they meet other colliders by
// the layer of the body's object; triggers and static colliders use their own object's layer. Ray
// casts filter every collider by its own object's layer.
//
// Fields may be changed at any time; the physics world picks changes up at the next fixed step
// or query. Enabling, disabling, deactivating or destroying a collider adds it to or takes it out
// of the world at once.
//
// Leaving by going away: a collider that is disabled, deactivated or destroyed while it overlaps
// or touches another sends nothing, to neither side: no trigger exit and no further callback.
// Gameplay switches a volume's collider off so that it stops reacting; an exit would run the very
// "left the volume" rules it was switched off to prevent. Switched on again while overlapping, the
// pair starts afresh with a trigger enter or a contact.
#pragma once
#include "engine/physics/layers.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/mesh_data.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class Rigidbody;

// An axis-aligned box in world space.
struct Bounds {
  Vec3 center{0.0f};
  Vec3 extents{0.0f};  // half the size, never negative

  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.0f; }
  bool Contains(const Vec3& p) const;
  static Bounds FromMinMax(const Vec3& min, const Vec3& max);
};

enum class ColliderKind : std::uint8_t { Box, Sphere, Capsule, Mesh, Controller };

// What the physics world builds a collider's shape from, in the collider's object space (before
// the object's scale). Engine use; gameplay code reads the collider's fields instead.
struct ColliderGeometry {
  ColliderKind kind = ColliderKind::Box;
  bool trigger = false;
  Vec3 center{0.0f};
  Vec3 size{1.0f};       // box
  float radius = 0.5f;   // sphere, capsule, controller
  float height = 2.0f;   // capsule, controller: end to end, caps included
  int direction = 1;     // capsule axis: 0 x, 1 y, 2 z
  std::shared_ptr<const MeshData> mesh;  // mesh; null when it has none
  bool operator==(const ColliderGeometry&) const = default;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0.0f};  // the shape's centre in the object's local space
  // The layers this collider meets at most (bit n: layer n), on top of the layer table: a trigger
  // volume that only matters to a few things meets only their layers, and every other pair is
  // never examined. Honoured by colliders with a Bullet object of their own (static ones,
  // triggers, controllers); a body's solid colliders meet as their body's layer does.
  LayerMask includeLayers = kAllLayers;

  virtual ColliderKind Kind() const = 0;
  virtual ColliderGeometry Geometry() const = 0;
  // Whether Geometry() would equal `g`, without making it: the world asks it of every collider at
  // every step.
  virtual bool HasGeometry(const ColliderGeometry& g) const { return Geometry() == g; }

  // The world-space box around the shape at the object's current pose; computed from the
  // transform, so it is right at once after a copy is placed, before any physics step.
  Bounds WorldBounds() const;
  // The point of the shape nearest to `point` (world space); `point` itself when it is inside.
  // A static triangle mesh has no inside: its nearest surface point is returned.
  Vec3 ClosestPoint(const Vec3& point) const;
  // The body this collider belongs to now, or nullptr when it is static.
  Rigidbody* AttachedRigidbody() const;

  void OnEnable() final;
  void OnDisable() final;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1.0f};  // full edge lengths in local space

  ColliderKind Kind() const override { return ColliderKind::Box; }
  ColliderGeometry Geometry() const override;
  bool HasGeometry(const ColliderGeometry& g) const override;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale

  ColliderKind Kind() const override { return ColliderKind::Sphere; }
  ColliderGeometry Geometry() const override;
  bool HasGeometry(const ColliderGeometry& g) const override;
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included; below 2 x radius it is a sphere
  int direction = 1;    // the long axis in local space: 0 x, 1 y, 2 z

  ColliderKind Kind() const override { return ColliderKind::Capsule; }
  ColliderGeometry Geometry() const override;
  bool HasGeometry(const ColliderGeometry& g) const override;
};

// A triangle mesh: used as-is when static, as its convex hull when it belongs to a body (a body
// needs a closed convex shape to have mass and an inside).
class MeshCollider final : public Collider {
 public:
  std::string mesh;                // a named mesh (see mesh_data.h); used when `vertices` is empty
  std::vector<Vec3> vertices;      // an inline mesh, in local space
  std::vector<int> triangles;      // three vertex indices per triangle

  // Replaces the inline mesh. Call it (or SetNamedMesh) after changing the lists in place.
  void SetMesh(const MeshData& data);
  void SetNamedMesh(std::string name);
  // The mesh in use, or null when there is none or it is malformed (logged once per change).
  std::shared_ptr<const MeshData> Resolved() const;

  ColliderKind Kind() const override { return ColliderKind::Mesh; }
  ColliderGeometry Geometry() const override;

 private:
  mutable std::shared_ptr<const MeshData> cache_;
  mutable std::string cachedName_;
  mutable std::size_t cachedVertexCount_ = 0, cachedTriangleCount_ = 0;
  mutable std::uint64_t cachedVersion_ = ~0ull;
  std::uint64_t version_ = 0;
};

}  // namespace engine
