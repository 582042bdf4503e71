// An object the bull pushes, such as a heavy vehicle: one shove along the bull's direction of
// travel, strength hornCount x speedMod x 3, and from then on it knocks over any person it runs
// into, who falls as a ragdoll and is gone 2 s later.
#pragma once
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"

namespace game {

class ForceTesting : public engine::Component {
 public:
  engine::Ref<engine::Rigidbody> rb;  // the object's own body, taken before the first frame
  bool isForceApplied = false;        // shoved already; it is shoved once in its life

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void AddForwardForce(int hornCount, int speedMod);
  void AddForce(int count, int force) { AddForwardForce(count, force); }

  // The shove for a heading value and a strength F, and the line it logs.
  struct Shove {
    engine::Vec3 impulse;
    const char* line;
  };
  static Shove ShoveFor(float headingY, float force);

 private:
  void DIsableAllHumanComponents(engine::Object& other);
  void ActivateRagdoll(engine::Object& other);
};

}  // namespace game
