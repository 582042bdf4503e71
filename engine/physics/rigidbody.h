// Rigid bodies: an object simulated by the physics world, with every collider on it and on its
// descendants (down to the next body) as one compound shape.
//
// A dynamic body is moved by the world: after each fixed step its object's world pose is set from
// the simulation. Moving the object from code teleports the body (its velocity is kept). A
// kinematic body follows its object's transform at every fixed step and pushes dynamic bodies out
// of its way with the velocity of that motion; forces do not move it. A jump of more than
// kTeleportDistance in one step counts as a teleport and pushes nothing.
//
// Fields may be changed at any time. They take effect at the next operation on the body (a force,
// a velocity read) or the next fixed step, so `rb.isKinematic = false; rb.AddForce(...)` works.
// A disabled Rigidbody takes no part: its colliders belong to the next body up, or are static.
#pragma once
#include <cstdint>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

enum class ForceMode : std::uint8_t {
  Force,           // newtons, spread over the next fixed step (dv = F / m * dt)
  Impulse,         // newton-seconds, at once (dv = J / m)
  Acceleration,    // like Force, ignoring mass (dv = a * dt)
  VelocityChange,  // like Impulse, ignoring mass (dv = v)
};

enum class RigidbodyInterpolation : std::uint8_t {
  None,         // the object shows the pose of the last fixed step
  Interpolate,  // between fixed steps the object shows a pose blended from the last two steps
};

// Freezes, in world axes. Values combine with |.
enum class RigidbodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flags)) != 0;
}

class Rigidbody final : public Component {
 public:
  static constexpr float kTeleportDistance = 5.0f;  // units in one fixed step

  float mass = 1.0f;           // kilograms; below 0.0001 counts as 0.0001
  float drag = 0.0f;           // linear damping per second: v *= 1 / (1 + drag * dt) each step
  float angularDrag = 0.05f;   // the same for rotation
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  float maxAngularVelocity = 7.0f;  // radians per second; faster spins are clamped each step
  // Swept collision for a small body moving more than half its smallest size in one step, so that
  // it cannot pass through a thin wall. Off for bodies that need not be exact (ragdoll bones held
  // by their joints), whose sweeps would cost more than the rest of their step.
  bool continuousCollision = true;

  // ---- motion; on a body not in the world (disabled, inactive) these read zero and do nothing ----
  Vec3 Velocity() const;                    // units per second
  void SetVelocity(const Vec3& v);
  Vec3 AngularVelocity() const;             // radians per second, world axes
  void SetAngularVelocity(const Vec3& w);

  // Forces do nothing on a kinematic body, and wake a sleeping one.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `centre`. Its direction points from `centre` moved down by `upwardsModifier`
  // to the body's centre of mass; its strength falls off linearly from `force` at the body's
  // colliders' surface touching the centre to 0 at `radius`, measured from `centre` to the nearest
  // point of the body's colliders. Beyond `radius` nothing happens; `radius` 0 means full force at
  // any distance.
  void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  // ---- state ----
  Vec3 Position() const;          // the simulated pose of the object (equals the transform after a step)
  Quat Rotation() const;
  Vec3 WorldCenterOfMass() const;
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() final;
  void OnDisable() final;
};

}  // namespace engine
