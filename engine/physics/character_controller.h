// A capsule character controller: moved by displacements that collide and slide against solid
// colliders, instead of by forces. Its capsule stands upright whatever the object's rotation.
//
// Move(d) takes three passes, as runners expect: up by the step offset (when on the ground and
// moving sideways), sideways with collide-and-slide, then down again by the step offset plus the
// requested fall. So it climbs steps up to stepOffset and slopes up to slopeLimit, slides along
// walls, and stays on the ground walking downhill. It keeps skinWidth between itself and surfaces.
//
// In the world it is a kinematic collider of its own: trigger volumes report it, dynamic bodies
// bump into it, and it reports contacts like a kinematic body. It ignores triggers and the
// colliders on its own object and its descendants while moving, and any Rigidbody on its object.
#pragma once
#include <cstdint>

#include "engine/physics/collider.h"

namespace engine {

enum class CollisionFlags : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasAny(CollisionFlags set, CollisionFlags flags) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flags)) != 0;
}

class CharacterController final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;          // end to end, caps included
  float slopeLimit = 45.0f;     // degrees; steeper surfaces are walls
  float stepOffset = 0.3f;      // the highest step climbed without a jump
  float skinWidth = 0.08f;      // the gap kept to surfaces
  float minMoveDistance = 0.001f;  // shorter moves are ignored

  // Moves by `motion` (world units). Returns which sides touched something during this move.
  CollisionFlags Move(const Vec3& motion);
  // Touched the ground (a surface below) during the last move.
  bool IsGrounded() const { return HasAny(flags_, CollisionFlags::Below); }
  CollisionFlags Flags() const { return flags_; }
  // The displacement of the last move divided by that frame's (or fixed step's) delta time.
  Vec3 Velocity() const { return velocity_; }
  Vec3 GroundNormal() const { return groundNormal_; }  // of the last ground touched
  // Sets what the last move reported, for code that places the object itself instead of moving
  // it (a path written straight to the transform, a teleport) and for tests.
  void SetMoveState(CollisionFlags flags, const Vec3& velocity) {
    flags_ = flags;
    velocity_ = velocity;
  }

  ColliderKind Kind() const override { return ColliderKind::Controller; }
  ColliderGeometry Geometry() const override;

 private:
  CollisionFlags flags_ = CollisionFlags::None;
  Vec3 velocity_{0.0f};
  Vec3 groundNormal_{0.0f, 1.0f, 0.0f};
};

}  // namespace engine
