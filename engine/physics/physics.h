// The physics world and its queries. Everything here is main-thread only.
//
// The world is an engine System: it adds itself to the running engine when the first collider or
// body appears (or a setting below is first used), steps after the fixed-step components of each
// 0.02 s fixed step, then delivers trigger and contact callbacks, and drops everything when the
// scene is discarded. Each step reads, in this order: colliders and bodies switched on or off,
// re-parented objects, changed fields and layers, kinematic and moved objects; then it simulates,
// writes dynamic bodies' poses to their objects, and calls back.
//
// Callbacks go to the enabled components of the object that carries each collider:
//   OnTriggerEnter / OnTriggerStay (every step) / OnTriggerExit(other collider) when either collider
//     of a pair is a trigger and at least one belongs to a body (kinematic ones and character
//     controllers included);
//   OnContact(record) once when two solid colliders start touching and at least one belongs to a
//     body, kinematic versus static included; not again until they have parted.
// For one step, callbacks come in a fixed order (by collider), enters and contacts and stays first,
// then exits. A collider switched off by an earlier callback gets no later one (see collider.h).
#pragma once
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/engine.h"

namespace engine {

namespace physics_internal {
struct Impl;
}

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};   // unit, facing the ray's origin side
  float distance = 0;  // from the origin along the ray
  Ref<Collider> collider;
  Ref<Object> object;        // the collider's object
  Ref<Rigidbody> rigidbody;  // empty for a static collider
};

enum class QueryTriggers : std::uint8_t { UseGlobal, Ignore, Collide };

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit along the ray within maxDistance, on colliders whose object's layer is in
  // `mask`. A zero or non-finite direction, or a negative length, hits nothing. A ray that starts
  // inside a convex collider does not hit that collider.
  static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                           LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Every hit along the ray, nearest first, one per collider.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                            LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);

  // Which of several rays from one origin, tried in turn, is the first to hit something: the
  // index of the first direction along which Raycast, with the same arguments, would find a hit,
  // or none. The rays share one look through the world, so a fan of feelers costs little more
  // than one ray.
  static std::optional<std::size_t> FirstRayThatHits(const Vec3& origin, std::span<const Vec3> directions,
                                                     float maxDistance = kInfinity, LayerMask mask = kAllLayers,
                                                     QueryTriggers triggers = QueryTriggers::UseGlobal);

  // The nearest static collider (one on no body, not a trigger) straight below `origin`, within
  // maxDistance, as the world stood after its last step. Unlike the casts above it applies no
  // pending change first, so it never alters what the simulation does next: drawing calls it to
  // put shadows and soft particles on the ground.
  static std::optional<RaycastHit> StaticGroundBelow(const Vec3& origin, float maxDistance);

  // Whether queries hit trigger colliders when they say UseGlobal. On by default.
  static bool QueriesHitTriggers();
  static void SetQueriesHitTriggers(bool on);

  static Vec3 Gravity();  // (0, -9.81, 0) by default
  static void SetGravity(const Vec3& g);

  // The running world's layer matrix, loaded from content/physics/layers.json when the world
  // starts. Changes apply from the next step or query on.
  static const LayerMatrix& Layers();
  static void SetLayers(const LayerMatrix& layers);
  static void SetLayerCollision(int a, int b, bool collide);
  static bool LayersCollide(int a, int b);

  // Queries use the poses of the last fixed step (and colliders added since, at their current
  // pose). This moves every collider to its object's current pose at once.
  static void SyncTransforms();
};

// The System behind the world. Gameplay code uses the components and Physics instead.
class PhysicsWorld final : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  static PhysicsWorld* Find();    // the running world, or nullptr
  static PhysicsWorld* Ensure();  // adds one to the running engine when missing; nullptr without an engine

  void PhysicsStep(Scene& scene, float dt) override;
  void PhysicsInterpolate(Scene& scene) override;
  void SceneDiscarding(Scene& scene) override;

  std::size_t BodyCount() const;      // bodies in the simulation
  std::size_t ColliderCount() const;  // colliders taking part
  std::uint64_t StepCount() const;
  // Whether the broadphase holds a pair of these two colliders, to be examined by the narrow
  // phase at each step that either side is awake: their boxes overlap and neither the layer table,
  // their masks nor the world's own rules (static against static, parts of one body) refused them.
  // As of the last step. For tests and tools.
  bool Paired(const Collider& a, const Collider& b) const;
  std::size_t PairCount() const;  // pairs held, as of the last step
  // Objects whose world pose the last step worked out from the tree: those of bodies and colliders
  // that moved, or had an object above them move, since the step before. For tests and tools.
  std::size_t PosesRead() const;
  // Ray casts work out spheres, capsules and boxes (alone or as a body's parts) in closed form and
  // leave other shapes to Bullet's own test: the shapes so left, counted over the world's life.
  // With `on`, every ray goes Bullet's own way instead (every shape to its test, and the ground
  // casts through the whole broadphase rather than the static colliders' own tree), to compare
  // the two. For tests and tools.
  std::size_t BulletRayTests() const;
  void CastRaysBulletsWay(bool on);

  physics_internal::Impl& GetImpl() { return *impl_; }

 private:
  std::unique_ptr<physics_internal::Impl> impl_;
};

}  // namespace engine
