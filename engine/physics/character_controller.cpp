// The capsule character controller: collide-and-slide on Bullet's convex sweeps.
#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/world_impl.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace engine {
using namespace physics_internal;

namespace {

// Each iteration deals with one surface; whatever motion is left after the last one is dropped.
constexpr int kSlideIterations = 5;
constexpr int kRecoverIterations = 4;
constexpr float kTiny = 1e-6f;

float Sane(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

struct SweepHit {
  bool hit = false;
  float fraction = 1.0f;
  Vec3 normal{0.0f, 1.0f, 0.0f};
};

// Whether a proxy is one the controller moves against: solid, not its own, layers meeting.
struct Blocking {
  const Impl& impl;
  const Object& self;
  int layer;

  // Coarse test on a whole collision object, made before the narrow phase. A body passes if it has
  // any children at all; its own and its trigger parts are sorted out later by Part.
  bool Proxy(const btCollisionObject* o) const {
    if (o->getUserIndex() == kColliderProxy) {
      const auto* p = static_cast<const ColliderProxy*>(o->getUserPointer());
      return !p->trigger && !Own(p) && impl.layers.Meet(layer, p->layer);
    }
    if (o->getUserIndex() == kBodyProxy) {
      const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
      return !b->children.empty() && impl.layers.Meet(layer, b->layer);
    }
    return false;
  }
  // Fine test on the part that was hit; a part that resolves to no collider does not block.
  bool Part(const btCollisionObject* o, int child) const {
    const ColliderProxy* p = impl.ColliderAt(o, child);
    return p && !p->trigger && !Own(p);
  }
  bool Own(const ColliderProxy* p) const {
    const Collider* c = p->collider.Get();
    // A proxy whose collider is gone counts as the controller's own, and so is ignored.
    if (!c) return true;
    const Object& o = c->GetObject();
    return &o == &self || o.IsDescendantOf(self);
  }
};

// Finds the nearest blocking hit of a sweep. The start and end must differ, because the
// constructor normalizes the vector between them; Sweep turns shorter moves away first.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const Blocking& b, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), blocking(b), motion((to - from).normalized()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return blocking.Proxy(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  // Returning the current closest fraction unchanged rejects a hit and lets the sweep go on to
  // surfaces behind it.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // For a compound shape Bullet passes the child's index in m_triangleIndex.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (!blocking.Part(r.m_hitCollisionObject, child)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface the move leaves or runs along does not block it.
    if (n.dot(motion) >= -1e-4f) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

  const Blocking& blocking;
  btVector3 motion;
};

// Keeps only the deepest overlap found, as a push along its normal that would just clear it.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const Blocking& b, const btCollisionObject* me) : blocking(b), self(me) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return blocking.Proxy(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet may report the pair in either order, so the probe's side is looked up for each
    // contact; it decides both the child index and the sign of the normal.
    const bool meFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other = meFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    if (!blocking.Part(other, meFirst ? index1 : index0)) return 0;
    const float depth = -cp.getDistance();
    if (depth <= 1e-4f) return 0;
    // Bullet's normal points from the second object towards the first.
    const Vec3 n = FromBt(cp.m_normalWorldOnB) * (meFirst ? 1.0f : -1.0f);
    if (depth > deepest) {
      deepest = depth;
      push = n * depth;
    }
    return 0;
  }

  const Blocking& blocking;
  const btCollisionObject* self;
  float deepest = 0.0f;
  Vec3 push{0.0f};
};

// Sweeps and overlap tests for one upright capsule. Positions are the capsule's centre in world
// space. It holds references to the world and the blocking filter, so both must outlive it.
class Mover {
 public:
  // btCapsuleShape takes the length between the cap centres, not the full height, and its axis is
  // y.
  Mover(Impl& w, const Blocking& b, float radius, float cylinder, float skin, float cosSlope)
      : world_(w), blocking_(b), shape_(radius, cylinder), skin_(skin), cosSlope_(cosSlope) {}

  SweepHit Sweep(const Vec3& from, const Vec3& to) const {
    SweepHit out;
    if (glm::length(to - from) < kTiny) return out;
    const btTransform a(btQuaternion::getIdentity(), ToBt(from)), b(btQuaternion::getIdentity(), ToBt(to));
    SweepCallback cb(blocking_, a.getOrigin(), b.getOrigin());
    world_.world.convexSweepTest(&shape_, a, b, cb, 0.0f);
    if (!cb.hasHit()) return out;
    out.hit = true;
    out.fraction = cb.m_closestHitFraction;
    out.normal = glm::normalize(FromBt(cb.m_hitNormalWorld));
    return out;
  }

  // Moves straight, stopping skinWidth short of the first surface. Returns the hit.
  SweepHit Straight(Vec3& pos, const Vec3& motion) const {
    const float len = glm::length(motion);
    if (len < kTiny) return {};
    const SweepHit h = Sweep(pos, pos + motion);
    if (!h.hit) {
      pos += motion;
      return h;
    }
    // A move of 1 that hits at fraction 0.5 with a skin of 0.08 advances 0.42. The floor of 0
    // keeps a controller already inside the skin from being moved backwards.
    pos += motion / len * std::max(h.fraction * len - skin_, 0.0f);
    return h;
  }

  // Collide-and-slide. In the sideways pass, walls and too-steep slopes block only sideways,
  // so sliding along them never lifts the controller. Sets `sides` and `below` on touches.
  void Slide(Vec3& pos, const Vec3& motion, bool sideways, bool& sides, bool& below, Vec3& groundNormal) const {
    // Each round travels up to a surface, takes the part of the move that points into it away, and
    // goes on with the rest.
    Vec3 remaining = motion;
    for (int i = 0; i < kSlideIterations; ++i) {
      const float len = glm::length(remaining);
      if (len < kTiny) break;
      const Vec3 dir = remaining / len;
      const SweepHit h = Sweep(pos, pos + remaining);
      if (!h.hit) {
        pos += remaining;
        break;
      }
      const float travel = std::max(h.fraction * len - skin_, 0.0f);
      pos += dir * travel;
      remaining -= dir * travel;
      Vec3 n = h.normal;
      // The cosine falls as slopes steepen: a limit of 45 degrees gives about 0.707, so a normal
      // with y 0.8 is ground. Its normal is kept whole, which lets the remaining move climb along
      // the slope.
      if (n.y >= cosSlope_) {
        below = true;
        groundNormal = n;
      } else if (sideways && n.y > -0.01f) {
        sides = true;
        // Dropping y from the normal leaves the remaining move horizontal after the projection
        // below.
        const Vec3 flat(n.x, 0.0f, n.z);
        if (glm::length(flat) > kTiny) n = glm::normalize(flat);
      } else {
        // Undersides that lean over the controller keep their full normal, so sliding along them
        // can turn the move downwards.
        sides = true;
      }
      // For example, (1, 0, 0) against the normal (-0.6, 0, 0.8) leaves (0.64, 0, 0.48), which
      // runs along the wall.
      remaining -= n * glm::dot(remaining, n);
      if (glm::dot(remaining, motion) <= 0.0f) break;  // never slide back against the move
    }
  }

  // Pushes the capsule out of anything it overlaps (an object moved into it).
  Vec3 Recover(Vec3 pos) const {
    // The probe is never added to the world; it only lends the capsule a transform for
    // contactTest.
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btCapsuleShape*>(&shape_));
    for (int i = 0; i < kRecoverIterations; ++i) {
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
      OverlapCallback cb(blocking_, &probe);
      world_.world.contactTest(&probe, cb);
      if (cb.deepest <= 0.0f) break;
      // Only the deepest overlap is resolved per round, then the test is repeated from the new
      // place, since one push may clear or cause other overlaps.
      pos += cb.push;
    }
    return pos;
  }

  float Skin() const { return skin_; }
  float CosSlope() const { return cosSlope_; }

 private:
  Impl& world_;
  const Blocking& blocking_;
  btCapsuleShape shape_;
  float skin_;
  float cosSlope_;
};

}  // namespace

// The values are unscaled. The trigger flag is fixed to false, whatever isTrigger says.
ColliderGeometry CharacterController::Geometry() const {
  ColliderGeometry g;
  g.kind = ColliderKind::Controller;
  g.trigger = false;
  g.center = center;
  g.radius = radius;
  g.height = height;
  return g;
}

// Works on a local capsule centre through all passes and writes the object's position once, at the
// end. Flags and ground normal of the previous move feed into this one, so they are replaced only
// after the passes.
CollisionFlags CharacterController::Move(const Vec3& motion) {
  if (!IsActiveAndEnabled() || !Finite(motion)) {
    velocity_ = Vec3(0.0f);
    return CollisionFlags::None;
  }
  // The previous flags stay, so a controller standing still remains grounded.
  if (glm::length(motion) < std::max(Sane(minMoveDistance, 0.0f), 0.0f)) {
    velocity_ = Vec3(0.0f);
    return flags_;
  }
  Object& object = GetObject();
  Impl* w = EnsureImpl();
  if (!w) {  // no physics running: nothing to collide with
    object.Translate(motion);
    velocity_ = Time::deltaTime > 0.0f ? motion / Time::deltaTime : Vec3(0.0f);
    flags_ = CollisionFlags::None;
    return flags_;
  }
  w->Flush();

  const Frame f = FrameOf(object);
  if (!FinitePose({f.position, f.rotation}) || !Finite(f.scale)) {
    velocity_ = Vec3(0.0f);
    return flags_ = CollisionFlags::None;
  }
  const Vec3 s = glm::abs(f.scale);
  // The wider of the x and z scales sets the radius. With radius 0.5, height 2 and scale (2, 1, 3)
  // the radius is 1.5 and the cylinder length is held at 0, which leaves a sphere.
  const float r = std::max(std::abs(Sane(radius, 0.5f)) * std::max(s.x, s.z), 1e-3f);
  const float cylinder = std::max(std::abs(Sane(height, 2.0f)) * s.y - 2.0f * r, 0.0f);
  const float skin = std::max(Sane(skinWidth, 0.08f), 1e-4f);
  const float cosSlope = std::cos(glm::radians(std::clamp(Sane(slopeLimit, 45.0f), 0.0f, 90.0f)));
  const float step = std::max(Sane(stepOffset, 0.0f), 0.0f);
  const Blocking blocking{*w, object, object.Layer()};
  const Mover mover(*w, blocking, r, cylinder, skin, cosSlope);

  // The centre offset turns and scales with the object, though the capsule itself stays upright.
  const Vec3 start = f.position + f.rotation * (f.scale * center);
  const bool wasGrounded = IsGrounded();
  const Vec3 horizontal(motion.x, 0.0f, motion.z);
  const float vertical = motion.y;
  // No step in the air or without sideways motion, so a falling controller cannot hop onto ledges.
  const float stepUp = wasGrounded && glm::length(horizontal) > kTiny ? step : 0.0f;

  bool sides = false, above = false, below = false;
  Vec3 ground = groundNormal_;
  Vec3 pos = mover.Recover(start);
  const Vec3 recovered = pos;

  // 1. up: the step offset, plus any upward part of the move
  const float upWanted = stepUp + std::max(vertical, 0.0f);
  // The height really gained, which a ceiling can cut short. With a step of 0.3 and an upward move
  // of 0.1 in free space it is 0.4; the down pass takes back 0.3 and leaves 0.1.
  float raised = 0.0f;
  if (upWanted > 0.0f) {
    const float before = pos.y;
    const SweepHit h = mover.Straight(pos, Vec3(0.0f, upWanted, 0.0f));
    raised = pos.y - before;
    // A ceiling met by the step offset alone is not reported.
    if (h.hit && vertical > 0.0f) above = true;
  }
  // 2. sideways
  mover.Slide(pos, horizontal, true, sides, below, ground);
  // 3. down: undo the step offset, plus any downward part of the move
  const float downWanted = std::min(raised, stepUp) + std::max(-vertical, 0.0f);
  auto down = [&](float distance) {
    if (distance <= 0.0f) return;
    const SweepHit h = mover.Straight(pos, Vec3(0.0f, -distance, 0.0f));
    // Any surface facing upwards counts here, even one steeper than the slope limit; the check
    // after this pass relies on that normal.
    if (h.hit && h.normal.y > 0.01f) {
      below = true;
      ground = h.normal;
    }
  };
  down(downWanted);
  // Stepping up must not walk the controller up a slope too steep to climb: redo the move
  // without the step.
  if (stepUp > 0.0f && below && ground.y < cosSlope && pos.y > recovered.y + 1e-3f) {
    // Starts from the recovered position, so the push out of overlaps is kept, and clears what the
    // first try touched.
    pos = recovered;
    sides = below = false;
    ground = groundNormal_;
    mover.Slide(pos, horizontal, true, sides, below, ground);
    down(std::max(-vertical, 0.0f));
  }
  // Standing within the skin of the ground counts as touching it.
  if (!below && vertical <= 0.0f) {
    // Passes stop a skin short of a surface, so the probe reaches twice that: 0.16 for a skin of
    // 0.08. It only sets the flag and normal; the position does not change.
    const SweepHit h = mover.Sweep(pos, pos - Vec3(0.0f, skin * 2.0f, 0.0f));
    if (h.hit && h.normal.y > 0.01f) {
      below = true;
      ground = h.normal;
    }
  }

  flags_ = CollisionFlags::None;
  if (sides) flags_ = flags_ | CollisionFlags::Sides;
  if (above) flags_ = flags_ | CollisionFlags::Above;
  if (below) flags_ = flags_ | CollisionFlags::Below;
  // In the air the last ground normal is kept.
  if (below) groundNormal_ = ground;

  // Measured from before the recovery, so being pushed out of an overlap also counts towards the
  // velocity.
  const Vec3 delta = pos - start;
  // The position tracked is the capsule's centre, not the object's origin, so the difference is
  // applied.
  object.SetPosition(object.Position() + delta);
  velocity_ = Time::deltaTime > 0.0f ? delta / Time::deltaTime : Vec3(0.0f);

  // Others see the controller where it now is, without waiting for the next step.
  if (ColliderProxy* p = w->FindCollider(*this); p && p->inWorld) {
    // The Bullet transform and the pose stored in the proxy are set together so that they agree.
    const Pose now{pos, kIdentity};
    p->object->setWorldTransform(ToBt(now));
    p->world = now;
    // Without a fresh bounding box the broadphase would still look for the capsule at its old
    // place.
    w->world.updateSingleAabb(p->object.get());
  }
  return flags_;
}

namespace {
const auto regController = Register<CharacterController>("CharacterController")
                               .Field("center", &Collider::center)
                               .Field("radius", &CharacterController::radius)
                               .Field("height", &CharacterController::height)
                               .Field("slopeLimit", &CharacterController::slopeLimit)
                               .Field("stepOffset", &CharacterController::stepOffset)
                               .Field("skinWidth", &CharacterController::skinWidth)
                               .Field("minMoveDistance", &CharacterController::minMoveDistance);
}  // namespace

}  // namespace engine
