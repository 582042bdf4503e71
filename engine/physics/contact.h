// The record of a collision contact, given to OnContact of the components on each collider's
// object when two solid colliders start touching.
#pragma once
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/object.h"

namespace engine {

class Collider;
class Rigidbody;

struct ContactPoint {
  Vec3 point{0.0f};   // world position, midway between the two surfaces
  Vec3 normal{0.0f};  // unit, pointing from the other collider towards the receiver's
  float separation = 0.0f;  // negative while the surfaces overlap
};

struct Contact {
  Ref<Collider> collider;    // the other collider
  Ref<Object> object;        // the other collider's object
  Ref<Rigidbody> rigidbody;  // the body the other collider belongs to; empty for a static one
  std::vector<ContactPoint> points;  // at least one
};

}  // namespace engine
