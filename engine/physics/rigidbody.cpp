// Rigid bodies: motion, forces and state, on the world's Bullet body.
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/physics/codecs.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace engine {
using namespace physics_internal;

namespace {

// Turns the public calls of a Rigidbody into calls on the Bullet body that the physics world holds
// for it. Calls on the body go through Ready, which gives null when there is no world or no usable
// proxy; reads then return zero, false or the object's own pose, and writes do nothing. Velocity
// and force writes also ignore kinematic bodies and non-finite input, and wake the body they
// change. Enabling and disabling the component adds and removes its body.
BodyProxy* Ready(const Rigidbody& rb) {
  Impl* w = FindImpl();
  return w ? w->ReadyBody(rb) : nullptr;
}


// A force or torque in the given mode as an impulse (mass included) or as a force.
struct Push {
  btVector3 value;
  bool impulse;
};
// Bullet divides by the mass, so the mass-free modes multiply by it first. An Acceleration of 10
// on a mass of 2 becomes a force of 20, which again gives 10 * dt of velocity.
Push AsPush(const Vec3& v, ForceMode mode, float mass) {
  switch (mode) {
    case ForceMode::Force: return {ToBt(v), false};
    case ForceMode::Impulse: return {ToBt(v), true};
    case ForceMode::Acceleration: return {ToBt(v * mass), false};
    case ForceMode::VelocityChange: return {ToBt(v * mass), true};
  }
  return {ToBt(v), false};
}

}  // namespace

void Rigidbody::OnEnable() {
  if (Impl* w = EnsureImpl()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (Impl* w = FindImpl()) w->RemoveBody(*this);
}

Vec3 Rigidbody::Velocity() const {
  const BodyProxy* b = Ready(*this);
  return b && !b->kinematic ? FromBt(b->body->getLinearVelocity()) : Vec3(0.0f);
}

void Rigidbody::SetVelocity(const Vec3& v) {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic || !Finite(v)) return;
  // Bullet applies the linear factor to forces but not to a velocity set directly, so it is
  // applied here. With a factor of (1, 0, 1), (3, 4, 5) is stored as (3, 0, 5).
  b->body->setLinearVelocity(ToBt(v) * b->body->getLinearFactor());
  b->body->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
  const BodyProxy* b = Ready(*this);
  return b && !b->kinematic ? FromBt(b->body->getAngularVelocity()) : Vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic || !Finite(w)) return;
  b->body->setAngularVelocity(ToBt(w) * b->body->getAngularFactor());
  b->body->activate(true);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic || !Finite(force)) return;
  const Push p = AsPush(force, mode, b->mass);
  // An impulse changes the velocity at once. A force is summed up in the body until the next step,
  // so a velocity read straight after it does not show it yet.
  if (p.impulse) b->body->applyCentralImpulse(p.value);
  else b->body->applyCentralForce(p.value);
  b->body->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic || !Finite(force) || !Finite(position)) return;
  const Push p = AsPush(force, mode, b->mass);
  // Bullet wants the arm from the centre of mass, in world axes. An arm of (0, 2, 0) with a force
  // of (3, 0, 0) gives a torque of (0, 0, -6).
  const btVector3 arm = ToBt(position) - b->body->getCenterOfMassPosition();
  if (p.impulse) b->body->applyImpulse(p.value, arm);
  else b->body->applyForce(p.value, arm);
  b->body->activate(true);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic || !Finite(torque)) return;
  btVector3 t = ToBt(torque);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Mass-free: scale by the inertia so that the spin change is the value given.
    const btVector3 inv = b->body->getInvInertiaDiagLocal();
    // The inverse inertia is a diagonal in the body's own axes, so the torque is turned into them,
    // scaled, and turned back.
    const btMatrix3x3& r = b->body->getWorldTransform().getBasis();
    btVector3 local = r.transpose() * t;
    // Dividing by the inverse cancels Bullet's later multiplication: a wanted 3 with an inverse of
    // 0.5 becomes 6, and 6 * 0.5 is 3. An inverse of 0 means the axis cannot turn, so it gets no
    // torque.
    for (int i = 0; i < 3; ++i) local[i] = inv[i] != 0 ? local[i] / inv[i] : 0.0f;
    t = r * local;
  }
  if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange) b->body->applyTorqueImpulse(t);
  else b->body->applyTorque(t);
  b->body->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic || !std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !Finite(centre))
    return;
  const Vec3 mass = FromBt(b->body->getCenterOfMassPosition());
  // Distance from the centre to the body's surface: the nearest of its solid colliders.
  float distance = std::numeric_limits<float>::max();
  for (const ColliderProxy* p : b->children)
    if (const Collider* c = p->collider.Get()) distance = std::min(distance, glm::length(c->ClosestPoint(centre) - centre));
  if (b->children.empty()) distance = glm::length(mass - centre);
  float scale = 1.0f;
  if (radius > 0.0f) {
    if (distance > radius) return;
    // With radius 10 and the surface 4 away, the scale is 0.6. A zero or negative radius skips
    // this and keeps full force.
    scale = 1.0f - distance / radius;
  }
  // Lowering the centre tilts the push upwards without changing the distance used above. For a
  // centre at the origin, a modifier of 2 and a body at (3, 2, 0), this is (3, 4, 0), or (0.6,
  // 0.8, 0) once normalised.
  Vec3 direction = mass - (centre - Vec3(0.0f, upwardsModifier, 0.0f));
  const float len = glm::length(direction);
  direction = len > 1e-6f ? direction / len : Vec3(0.0f, 1.0f, 0.0f);  // a centre at the body: straight up
  AddForce(direction * (force * scale), mode);
}

Vec3 Rigidbody::Position() const {
  const BodyProxy* b = Ready(*this);
  if (!b) return GetObject().Position();
  // SyncPoses places the body at the object's pose times `offset`, so the inverse offset gives the
  // object's pose back. With an offset of (0, 1, 0) and no rotation, a body at (5, 3, 0) means an
  // object at (5, 2, 0).
  return FromBt((b->body->getWorldTransform() * b->offset.inverse()).getOrigin());
}

Quat Rigidbody::Rotation() const {
  const BodyProxy* b = Ready(*this);
  if (!b) return GetObject().Rotation();
  return glm::normalize(FromBt((b->body->getWorldTransform() * b->offset.inverse()).getRotation()));
}

Vec3 Rigidbody::WorldCenterOfMass() const {
  const BodyProxy* b = Ready(*this);
  return b ? FromBt(b->body->getCenterOfMassPosition()) : GetObject().Position();
}

bool Rigidbody::IsSleeping() const {
  const BodyProxy* b = Ready(*this);
  return b && !b->kinematic && !b->body->isActive();
}

void Rigidbody::Sleep() {
  BodyProxy* b = Ready(*this);
  if (!b || b->kinematic) return;
  // The velocities are cleared before the state changes; otherwise the body would resume its old
  // motion when woken.
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (BodyProxy* b = Ready(*this); b && !b->kinematic) b->body->activate(true);
}

namespace {
// This constant exists for its initialiser, which registers the type and ties each name to a
// member.
const auto regRigidbody = Register<Rigidbody>("Rigidbody")
                              .Field("mass", &Rigidbody::mass)
                              .Field("drag", &Rigidbody::drag)
                              .Field("angularDrag", &Rigidbody::angularDrag)
                              .Field("useGravity", &Rigidbody::useGravity)
                              .Field("isKinematic", &Rigidbody::isKinematic)
                              .Field("constraints", &Rigidbody::constraints)
                              .Field("interpolation", &Rigidbody::interpolation)
                              .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
                              .Field("continuousCollision", &Rigidbody::continuousCollision);
}  // namespace

}  // namespace engine
