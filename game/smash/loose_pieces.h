// Loose pieces and their lifetimes: BrokenPart and ObjectForce scatter once as soon as they become
// active (a piece inside a broken model scatters at the moment of breaking), FlyObject gives a
// fixed kick when a scene binding asks, and DestroyObject removes its object after `time`.
#pragma once
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"

namespace game {

class BrokenPart : public engine::Component {
 public:
  engine::Ref<engine::Rigidbody> rb;  // its own body, taken before the first frame

  void OnStart() override;  // a force of (15a, 0, 15b), a and b drawn from -100 to 99
  void AddFoprce() {}       // does nothing
};

class ObjectForce : public engine::Component {
 public:
  void OnStart() override;  // a force of (5a, 0, 5b), a and b drawn from -100 to 99
};

class FlyObject : public engine::Component {
 public:
  engine::Vec3 forceValues{75.0f, 75.0f, 20.0f};

  void ApplyForce();  // an impulse of forceValues on its own body
};

class DestroyObject : public engine::Component {
 public:
  float time = 0.0f;  // seconds; 0 removes the object at the end of its first frame

  void OnStart() override;
};

// The scatter of BrokenPart and ObjectForce: two draws a and b, in that order.
engine::Vec3 ScatterForce(float factor);

}  // namespace game
