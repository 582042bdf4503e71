// A person: idle until the bull comes within 20 units, then running forward in short impulses and
// steering away from what its three feeler rays find; on a hit it dies and goes limp as a ragdoll
// thrown by an impulse chosen from the bull's heading.
//
// The person's template: the root (tag "Human") carries a Rigidbody, a collider, an Animator and
// this component; its first child carries the body's renderer; its second child is the ragdoll
// root, whose bones carry rigid bodies (kinematic) and colliders (off) until death.
#pragma once
#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"

namespace game {

class HumanAI : public engine::Component {
 public:
  float speed = 5.0f;                       // strength of each forward impulse
  engine::Ref<engine::Animator> thisAnimator;  // receives "Run" and "Idle"
  std::vector<float> randomRotValues;       // -50 and 50 before the first frame; nothing reads them
  bool canMove = false;                     // whether this frame's movement step runs
  bool isCollided = false;                  // dead
  engine::Ref<engine::Rigidbody> hipsRb;    // the hip bone; nothing depends on it

  static constexpr float kWakeDistance = 20.0f;  // the bull this close sets the person moving
  static constexpr float kFeelerLength = 2.0f;

  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;  // an end-of-run volume stops it for a frame

  void MoveThisCharacter();
  void RotateThisCharacter(float value);  // degrees per second about its own vertical axis
  // `bull` is the object that hit the person: the bull's body or a horn.
  void Die(engine::Object& bull);

  // The push one ragdoll bone gets for a heading value, with rage mode on or off: three integer
  // draws, x, y and z in that order.
  static engine::Vec3 RagdollForceFor(float headingY, bool rage);
  // Makes every bone under `ragdollRoot` dynamic and solid and throws each, banded by the heading
  // of `rig`, with the rage table when `rage` is set. Counts one fallen person.
  static void ThrowRagdoll(engine::Object& ragdollRoot, const engine::Object& rig, bool rage);
  // The object, or its nearest ancestor, that carries the path follower; a fault when none does.
  static engine::Object& RigOf(const engine::Object& from);

 private:
  void DIsableAllHumanComponents();
  void ActivateRagdoll(engine::Object& other);
};

}  // namespace game
