// The physics world's inside, on Bullet. Only engine/physics/*.cpp include this.
//
// Index:
//   conversions and poses
//   proxies: what the world keeps per collider and per body
//   Impl: the world, its step script and its queries
//
// Ownership: the world owns every Bullet object. Proxies hold Ref<> handles to their components,
// and Bullet objects point only at proxies, so a destroyed component never leaves a dangling
// pointer behind: its proxy is dropped when it stops taking part (OnDisable), and each step also
// drops proxies whose component is gone or no longer active and enabled.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/internal/frames.h"
#include "engine/physics/joint.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics_internal {

// ---------------------------------------------------------------- conversions and poses

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct Pose {
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
};
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), glm::normalize(FromBt(t.getRotation()))}; }

// Both are asked of every body in the world at every step: inline.
inline bool SamePose(const Pose& a, const Pose& b, float positionTolerance, float rotationTolerance) {
  const Vec3 d = a.position - b.position;
  if (glm::dot(d, d) > positionTolerance * positionTolerance) return false;
  const float dot = std::abs(glm::dot(a.rotation, b.rotation));
  return dot >= 1.0f - rotationTolerance;
}
// x - x is 0 for every finite x and not a number for an infinity or a NaN, so the sum is a number
// exactly when all seven are finite: one test instead of seven.
inline bool FinitePose(const Pose& p) {
  const float zero = (p.position.x - p.position.x) + (p.position.y - p.position.y) + (p.position.z - p.position.z) +
                     (p.rotation.x - p.rotation.x) + (p.rotation.y - p.rotation.y) + (p.rotation.z - p.rotation.z) +
                     (p.rotation.w - p.rotation.w);
  return zero == zero;
}
inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ColliderProxy;
Pose ColliderWorldPose(const ColliderProxy& p, const Frame& f);  // a controller's capsule stands upright
Pose Relative(const Pose& parent, const Pose& child);            // child in parent's frame
// Whether `chain` still lists `object` and its ancestors (re-parent detection).
bool ChainMatches(const std::vector<const Object*>& chain, const Object& object);
void RecordChain(std::vector<const Object*>& chain, const Object& object);
// The latest pose version along a chain (Object::PoseVersion): every pose change takes a version
// above all earlier ones, so the mark moves exactly when an object of the chain has moved.
inline std::uint64_t ChainPoseMark(const std::vector<const Object*>& chain) {
  std::uint64_t mark = 0;
  for (const Object* o : chain) mark = std::max(mark, o->PoseVersion());
  return mark;
}
int DepthOf(const Object& object);

// The key of a component in the world's maps, and the order of its contact events: when it was
// made. Never reused, so a stale key finds nothing, and the events' order does not depend on
// which handles were free (which changes with everything else a level holds).
inline std::uint64_t KeyOf(const Identity& x) { return x.Serial(); }

// Bullet shapes built from a collider's geometry at a scale; owns what the shape points at.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> triangles;
  Vec3 scale{1.0f};
  float volume = 0.0f;  // for sharing a body's mass between its colliders
};
// `onBody` selects a convex hull for meshes. Returns an empty shape when the geometry has none
// (a mesh collider without a usable mesh).
BuiltShape BuildShape(const ColliderGeometry& g, const Vec3& scale, bool onBody);

// ---------------------------------------------------------------- proxies

enum ProxyType : int { kColliderProxy = 1, kBodyProxy = 2 };

struct BodyProxy;

// A body's mass as Bullet is given it: at least 0.0001, 1 when not a number.
inline float ClampedMass(float m) { return std::isfinite(m) ? std::max(m, 1e-4f) : 1.0f; }

struct alignas(64) ColliderProxy {
  // What a flush looks at in every collider first: in one cache line (the proxy starts on one).
  Ref<Collider> collider;
  bool ownerDirty = true;
  bool shapeDirty = true;
  bool builtOnBody = false;
  bool trigger = false;
  bool inWorld = false;
  bool controller = false;
  bool attached = false;  // ownership decided at least once
  // A body's trigger object: examined at the next step even if its body has not moved (see
  // BodyProxy::examineNext).
  bool examineNext = true;
  int layer = 0;
  LayerMask includeLayers = kAllLayers;  // the collider's, as the pair filter sees it
  bool reportedBadPose = false;
  BodyProxy* body = nullptr;  // the owner; null when static or a controller
  // Its own Bullet object: static colliders, triggers, controllers. A body's solid colliders are
  // children of the body's shape instead.
  std::unique_ptr<btCollisionObject> object;
  BuiltShape built;
  std::uint64_t chainAt = ~std::uint64_t{0};  // Scene::Reparentings() when `chain` was last seen to hold
  std::uint64_t key = 0;
  std::uint64_t order = 0;  // registration order: keeps children and callbacks deterministic
  ColliderGeometry geometry;  // what `built` was made from
  Pose relative;  // in the owning body's object frame (solid and trigger colliders of a body)
  Pose world;     // last pose given to `object`
  std::vector<const Object*> chain;  // its object and ancestors when ownership was last decided
  Frame frame;                  // its object's frame, read this step (when frameStamp is current)
  std::uint64_t frameStamp = 0;
  // ChainPoseMark(chain) when `frame` was last computed (~0: not yet): while the chain holds and
  // the mark stays, no object of the chain has moved and `frame` is still right.
  std::uint64_t poseMark = ~std::uint64_t{0};
  // Whether ReadScene read `frame` afresh at `frameStamp`: a static collider whose frame was not
  // read again still stands where SyncPoses last put it.
  bool frameRead = true;
  btDbvtNode* groundLeaf = nullptr;  // its box in Impl::ground, while it is there

  // Static, solid, and in the world: what StaticBelow looks for.
  bool Ground() const { return inWorld && !body && !controller && !trigger; }

  bool Moving() const { return body != nullptr || controller; }
};

struct alignas(64) BodyProxy {
  // What every step reads of every body, parked ones included, first: in one cache line (the
  // proxy starts on one).
  Ref<Rigidbody> rigidbody;
  bool inWorld = false;
  bool parked = false;     // kinematic with no shape: kept out of the world (RebuildBody)
  bool anchoring = false;  // holds a dynamic body by a joint: never parked
  bool dirty = true;
  // Settings given to Bullet, to notice field changes.
  float mass = -1.0f;
  bool kinematic = false;
  bool gravity = true;
  bool continuous = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  bool placed = false;  // has a simulated pose
  bool interpolate = false;
  bool reportedBadPose = false;
  // Kinematic: a body that stands where it stood at the last step sleeps in Bullet, so that its
  // pairs with static colliders and other sleepers are not examined again (they keep what they
  // found). Set when it must be examined at the next step all the same: it was just built, a
  // neighbour appeared, moved or went, or its layer changed.
  bool examineNext = true;
  int layer = 0;
  int depth = 0;  // hierarchy depth: poses are written parents first
  std::uint64_t depthAt = ~std::uint64_t{0};  // Scene::Reparentings() when `depth` was last read
  std::uint64_t key = 0;
  std::uint64_t order = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;  // when it has more than one solid collider
  std::vector<ColliderProxy*> solids;    // in registration order
  std::vector<ColliderProxy*> triggers;
  std::vector<ColliderProxy*> children;  // the solids that have a shape; compound child i is children[i]
  bool ownObjectOnly = false;  // no trigger, and every solid on the body's own object (RebuildBody)
  btVector3 inertia{0, 0, 0};
  btTransform offset = btTransform::getIdentity();  // the simulated frame (centre of mass) in the object's frame
  btTransform offsetInverse = btTransform::getIdentity();
  bool offsetIsIdentity = true;
  // Poses written to the object: the last one (to tell our writes from teleports), and the last
  // two steps' (for interpolation).
  Pose written, previous, current;
  // Dynamic: where it has stayed, within a small box and angle, for `restFor` seconds of
  // simulation (see WriteBack): a body that rocks in place sleeps even though it never slows down.
  Pose restAt;
  float restFor = 0.0f;
  Frame frame;  // its object's frame, read this step (when frameStamp is current)
  std::uint64_t frameStamp = 0;
  // Its object and ancestors when `frame` was last computed (at Scene::Reparentings() `chainAt`),
  // and their ChainPoseMark then: while both hold, `frame` is still right.
  std::vector<const Object*> chain;
  std::uint64_t chainAt = ~std::uint64_t{0};
  std::uint64_t poseMark = ~std::uint64_t{0};
};

// A joint's constraint. The frames are kept in each object's own frame, so a body rebuilt with a
// new centre of mass gets its constraint rebuilt from them.
struct alignas(64) JointProxy {
  // What every step reads of every joint first (see SyncJoints): in one cache line (the proxy
  // starts on one).
  Ref<Joint> joint;
  std::unique_ptr<btTypedConstraint> constraint;
  // How its bodies were last looked up (Joint::OwnBody and OtherBody: a walk through components
  // and up the tree), so that a step can tell nothing has changed without looking again: the
  // body map is at `lookedUpAt` (no body came, went, or was switched on or off), the connected
  // body is the same, and each object of `pathUp` (the joint's object up to the other body's
  // object, or to the root) still has the next one as its parent.
  std::uint64_t lookedUpAt = 0;
  HandleId connectedSeen;
  std::uint64_t pathAt = ~std::uint64_t{0};  // Scene::Reparentings() when pathUp was last seen to hold
  // Their proxies (null when a body is missing, or when the other body is its own), good for as
  // long as the lookup holds: proxies come and go with the body map.
  BodyProxy* proxyA = nullptr;
  BodyProxy* proxyB = nullptr;
  bool framesTaken = false;
  bool inWorld = false;
  // Impl::parkings when both bodies were last seen parked (0: not seen so): while it holds, they
  // still are, and a standing person's joint is passed over without reading its bodies' proxies.
  std::uint32_t parkedAt = 0;
  Rigidbody* ownBody = nullptr;
  Rigidbody* otherBody = nullptr;
  std::vector<const Object*> pathUp;
  std::uint64_t key = 0;
  btRigidBody* a = nullptr;  // the Bullet bodies the constraint was made for
  btRigidBody* b = nullptr;
  btTransform offsetA = btTransform::getIdentity(), offsetB = btTransform::getIdentity();
  Ref<Rigidbody> bodyA, bodyB;  // the bodies the frames were taken for
  btTransform localA = btTransform::getIdentity(), localB = btTransform::getIdentity();  // in the objects' frames
};

// Bullet's world, with one way of keeping fast pieces from passing through walls instead of two.
// Bullet sweeps each fast body twice a step: once to add contacts ahead of the solver, once to
// stop the body where the sweep meets something. The second alone keeps every piece out of the
// walls and the road, at half the sweeps.
class ClampingWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar) override {}
  // Bullet's own pass, less its damping of bodies that have none (every body of ours: drag is
  // applied in Impl::ApplyDrag, and none asks for Bullet's additional damping). Damping multiplies
  // each velocity by pow(1 - damping, step), which is exactly 1 then, at two pow() calls a body.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody& body = *m_nonStaticRigidBodies[i];
      if (body.isStaticOrKinematicObject()) continue;
      if (body.getLinearDamping() != 0 || body.getAngularDamping() != 0) body.applyDamping(timeStep);
      body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
    }
  }
};

// ---------------------------------------------------------------- the world

// A pair of colliders touching or overlapping. A pair that turns from solid to trigger or back is a
// new pair: it starts with an enter or a contact.
struct TouchRecord {
  std::uint64_t a = 0, b = 0;  // collider keys, a < b
  bool trigger = false;
  bool was = false;  // the pair touched after the step before (in `touching` when gathered)
  std::uint32_t firstPoint = 0, pointCount = 0;  // a new contact's points in Impl::points, as seen from a
  // The proxies of a and b when the step gathered it: good while no collider has been dropped
  // since (Impl::drops at Impl::gatheredDrops).
  const ColliderProxy* pa = nullptr;
  const ColliderProxy* pb = nullptr;
  bool operator<(const TouchRecord& o) const {
    if (a != o.a) return a < o.a;
    if (b != o.b) return b < o.b;
    return trigger < o.trigger;
  }
};

struct Impl {
  Impl();
  ~Impl();

  // ---- registration, from the components' OnEnable / OnDisable ----
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void Clear();  // everything goes, no callbacks
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  JointProxy* FindJoint(const Joint& j);

  // ---- the step script ----
  void Step(float dt);
  void ReadScene();        // 1. notice components gone, re-parents, field, scale and layer changes
  void Flush();            // 2. rebuild what changed: ownership, shapes, bodies, own objects
  void FlushColliders(bool& retry);
  void SyncPoses();        // 3. kinematic, static and moved objects take their transforms' poses
  void SyncJoints();       // 3b. constraints follow their bodies in and out of the world
  void ApplyDrag(float dt);  // 4. damping in the engine's own form
  void ForgetStalePoints();  // 4b. pairs without a response that will be examined start afresh
  void WriteBack(float dt);  // 6. dynamic bodies' poses to their objects, parents first; resting ones sleep
  void GatherTouches();  // 7. the pairs touching now, into `now` (and new contacts' points)
  void Dispatch();       // 8. callbacks, then `now` becomes `touching`
  void Interpolate();
  void ListPresent();

  // ---- lookups ----
  ColliderProxy* FindCollider(const Collider& c);
  ColliderProxy* FindColliderByKey(std::uint64_t key) const;
  BodyProxy* FindBody(const Rigidbody& rb);
  // The body proxy for `rb`, settings synced and in the world, or null when it takes no part.
  BodyProxy* ReadyBody(const Rigidbody& rb);
  ColliderProxy* ColliderAt(const btCollisionObject* o, int childIndex) const;
  BodyProxy* OwnerFor(const ColliderProxy& p) const;

  // ---- building ----
  void Detach(ColliderProxy& p);
  void Attach(ColliderProxy& p, BodyProxy* owner);
  void RebuildBody(BodyProxy& b);
  void RemoveBodyFromWorld(BodyProxy& b);  // takes its joints' constraints out first
  void RemoveConstraint(JointProxy& j);
  void RebuildOwnObject(ColliderProxy& p);
  void RemoveOwnObject(ColliderProxy& p);
  // After a collider's own object joined the world or had its box updated there: `ground` holds
  // the same box.
  void GroundBoxChanged(ColliderProxy& p);
  void ApplySettings(BodyProxy& b);
  // Read of every body in or waiting for the world at every step: kept inline.
  static bool SettingsChanged(const BodyProxy& b, const Rigidbody& rb) {
    return b.mass != ClampedMass(rb.mass) || b.kinematic != rb.isKinematic || b.gravity != rb.useGravity ||
           b.constraints != rb.constraints || b.continuous != rb.continuousCollision;
  }
  void WakeAround(const btCollisionObject& o);
  // A kinematic object's Bullet activation: awake (examined every step) or asleep (still).
  static void SetKinematicAwake(btCollisionObject& o, bool awake);
  void ForgetTouches(std::uint64_t colliderKey);
  // False, with one error line per object, when a pose is not finite: Bullet must never see one.
  bool UsablePose(const Pose& p, const Object& o, bool& reported) {
    if (FinitePose(p)) {
      reported = false;
      return true;
    }
    return RefusePose(o, reported);
  }
  static bool RefusePose(const Object& o, bool& reported);  // logs once; false
  void DropCollider(ColliderProxy* p);
  void DropBody(BodyProxy* b);

  // ---- queries ----
  std::vector<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                                  QueryTriggers triggers, bool all);
  std::optional<std::size_t> FirstRayThatHits(const Vec3& origin, std::span<const Vec3> directions, float maxDistance,
                                              LayerMask mask, QueryTriggers triggers);
  // The nearest static, non-trigger hit straight down, in the world exactly as it stands: no
  // pending change is applied first, so the call leaves the simulation as it found it.
  std::optional<RaycastHit> StaticBelow(const Vec3& origin, float maxDistance);
  void MoveToTransforms();
  RaycastHit HitRecord(const ColliderProxy& p, const Vec3& point, const Vec3& normal, float distance) const;

  // Bullet, in construction order.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  ClampingWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::unique_ptr<btOverlapFilterCallback> filter;
  btEmptyShape emptyShape;

  LayerMatrix layers;
  bool queriesHitTriggers = true;
  Vec3 gravity{0.0f, -9.81f, 0.0f};

  std::vector<std::unique_ptr<ColliderProxy>> colliders;
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::unordered_map<std::uint64_t, ColliderProxy*> colliderByKey;
  std::unordered_map<std::uint64_t, BodyProxy*> bodyByKey;
  std::vector<std::unique_ptr<JointProxy>> joints;  // after bodies: constraints go first
  std::vector<BodyProxy*> writeOrder;  // bodies by depth, rebuilt when bodies change
  // What the step's passes over bodies walk, instead of every body of the level (most are parked
  // outside the world): the bodies in the world in the order of `bodies`, and the dynamic ones
  // among them in write order. ListPresent rebuilds both once a body has joined or left the world
  // (a body turns kinematic or back only by being rebuilt: it leaves and joins) or the write order
  // has changed.
  std::vector<BodyProxy*> present, movers;
  bool presentDirty = true;
  std::vector<TouchRecord> touching;   // pairs touching after the last step, sorted
  // Scratch space of one step, kept to save allocations.
  struct Sample {
    std::uint64_t a, b;
    bool trigger;
    float nearest;
    int manifold;
    int child0, child1;  // the compound children the sample is for, or -1 for the whole manifold
    const ColliderProxy *pa, *pb;  // of a and b
  };
  std::vector<Sample> samples;
  std::vector<TouchRecord> now;
  std::vector<ContactPoint> points;
  std::vector<Vec3> fanDirections;  // FirstRayThatHits's
  std::vector<const btBroadphaseProxy*> fanCandidates;
  // The boxes of the static solid colliders (ColliderProxy::Ground), each as the broadphase holds
  // it: StaticBelow walks these alone, not the bodies, pieces and volumes around them.
  btDbvt ground;
  btAlignedObjectArray<const btDbvtNode*> groundStack;
  std::uint64_t nextOrder = 1;
  std::uint64_t steps = 0;
  std::uint64_t generation = 0;  // bumped when everything is dropped, to stop a dispatch
  std::uint64_t drops = 0;       // bumped when a collider is dropped
  std::uint64_t gatheredDrops = 0;  // `drops` when the step's touches were gathered
  std::uint64_t bodyMapChanges = 1;  // bumped whenever bodyByKey gains or loses an entry
  std::uint32_t parkings = 1;  // bumped whenever a body is parked or unparked (never 0)
  std::uint64_t frameStamp = 1;  // frames read by ReadScene carry this; SyncPoses reuses them
  std::size_t posesRead = 0;     // objects whose frame the last ReadScene worked out from the tree
  FrameReader reader;            // ReadScene's, kept so that its path keeps its room
  // Ray casts: shapes left to Bullet's own test (see PhysicsWorld::BulletRayTests).
  std::size_t bulletRayTests = 0;
  bool bulletRaysOnly = false;  // PhysicsWorld::CastRaysBulletsWay
  double lastStepTime = 0.0;
  bool dirty = false;
  bool ownershipDirty = false;
  // Some collider may have work for Flush's passes over the colliders: an owner to find, a shape
  // to build, an own object to add or take out. Without it a flush goes straight to the bodies
  // (a thrown ragdoll's bones turn dynamic one by one, each flushed at once).
  bool collidersDirty = true;
  bool bodiesDirty = true;  // some body may be flagged for a rebuild (BodyProxy::dirty)
  bool writeOrderDirty = true;
  bool refilter = false;
  bool stepping = false;
};

// The world's Impl, or null when no world runs.
Impl* FindImpl();
// Adds the world when missing; null without an engine.
Impl* EnsureImpl();

}  // namespace engine::physics_internal
