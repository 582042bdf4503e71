#include "game/crowd/human_ai.h"

#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/bull/player_move.h"
#include "game/core/heading_bands.h"
#include "game/core/require.h"
#include "game/flow/run_triggers.h"
#include "game/smash/rage_check.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto registeredHumanAI = engine::Register<HumanAI>("HumanAI")
                            .Field("speed", &HumanAI::speed)
                            .Field("thisAnimator", &HumanAI::thisAnimator)
                            .Field("randomRotValues", &HumanAI::randomRotValues)
                            .Field("canMove", &HumanAI::canMove)
                            .Field("isCollided", &HumanAI::isCollided)
                            .Field("hipsRb", &HumanAI::hipsRb);

namespace {
const engine::Vec3 kUp{0.0f, 1.0f, 0.0f};
}  // namespace

void HumanAI::OnStart() {
  randomRotValues.push_back(-50.0f);
  randomRotValues.push_back(50.0f);
}

void HumanAI::OnFrame() {
  engine::Object& self = GetObject();
  if (isCollided) {
    canMove = false;
  } else if (const PlayerMove* bull = PlayerMove::instance.Get()) {
    if (glm::distance(self.Position(), bull->GetObject().Position()) <= kWakeDistance) canMove = true;
  }
  if (!canMove) return;

  const engine::Vec3 origin = self.Position() + kUp * 0.5f;
  const engine::Vec3 forward = self.Forward();
  const engine::Vec3 right = self.Right();
  // The first feeler that finds something decides.
  const engine::Vec3 feelers[] = {forward, forward - right, forward + right};
  constexpr float kTurns[] = {80.0f, 80.0f, -80.0f};
  if (const auto first = engine::Physics::FirstRayThatHits(origin, feelers, kFeelerLength)) {
    RotateThisCharacter(kTurns[*first]);
    return;
  }
  MoveThisCharacter();
}

void HumanAI::OnTriggerEnter(engine::Collider& other) {
  if (other.GetObject().GetComponent<EndRunController>()) canMove = false;
}

void HumanAI::MoveThisCharacter() {
  canMove = false;
  thisAnimator->SetTrigger("Run");
  Require<engine::Rigidbody>(GetObject(), "Rigidbody").AddForce(GetObject().Forward() * speed, engine::ForceMode::Impulse);
}

void HumanAI::RotateThisCharacter(float value) {
  engine::Object& body = Require<engine::Rigidbody>(GetObject(), "Rigidbody").GetObject();
  // Multiplying on the right turns the body about its own up axis. A value of 80 at a 0.02 s frame
  // gives a step of 1.6.
  body.SetRotation(body.Rotation() * engine::AngleAxis(value * engine::Time::deltaTime, kUp));
}

void HumanAI::Die(engine::Object& bull) {
  canMove = false;
  isCollided = true;
  // The person's own collider and body are taken out before the ragdoll's are switched on, so the
  // two sets do not act against each other.
  DIsableAllHumanComponents();
  ActivateRagdoll(bull);
  thisAnimator->SetTrigger("Idle");
  // The order of a person's children matters: child 0 carries the body renderer and child 1 is the
  // ragdoll.
  engine::Object* body = GetObject().Child(0);
  if (!body) throw engine::Fault(GetObject().Name() + " has no body child");
  Require<engine::MeshRenderer>(*body, "MeshRenderer").InstanceMaterial().SetColor(engine::Color::White());
}

void HumanAI::DIsableAllHumanComponents() {
  engine::Object& self = GetObject();
  Require<engine::Animator>(self, "Animator").SetEnabled(false);
  Require<engine::Collider>(self, "Collider").SetEnabled(false);
  Require<engine::Rigidbody>(self, "Rigidbody").isKinematic = true;
}

void HumanAI::ActivateRagdoll(engine::Object& other) {
  engine::Object* ragdoll = GetObject().Child(1);
  if (!ragdoll) throw engine::Fault(GetObject().Name() + " has no ragdoll child");
  // Rage mode is read at the moment of death, so a later change does not alter this throw.
  ThrowRagdoll(*ragdoll, RigOf(other), InRageMode());
}

// Accepts the bull or another object on the rig, and returns the object that carries the path
// follower, whose rotation gives the direction of travel.
engine::Object& HumanAI::RigOf(const engine::Object& from) {
  engine::PathFollower* follower = from.GetComponentInParent<engine::PathFollower>();
  if (!follower) throw engine::Fault(from.Name() + " is not on the running rig");
  return follower->GetObject();
}

void HumanAI::ThrowRagdoll(engine::Object& ragdollRoot, const engine::Object& rig, bool rage) {
  const auto bodies = ragdollRoot.GetComponentsInChildren<engine::Rigidbody>();
  const auto colliders = ragdollRoot.GetComponentsInChildren<engine::Collider>();
  for (engine::Collider* c : colliders) c->SetEnabled(true);
  for (engine::Rigidbody* rb : bodies) {
    // A kinematic body does not respond to forces, so this must come before AddForce. The mass is
    // set first too, because an impulse changes velocity by impulse / mass: 28 / 0.8 = 35.
    rb->isKinematic = false;
    rb->interpolation = engine::RigidbodyInterpolation::None;
    rb->mass = 0.8f;
    // Each body draws its own push, so the limbs fly apart a little differently. Every draw
    // advances the seeded source, so the number of bodies affects later draws in a replay.
    rb->AddForce(RagdollForceFor(rig.Rotation().y, rage), engine::ForceMode::Impulse);
  }
  // Counted once per ragdoll, not per body.
  ++SmashTally::peopleFallen;
}

// In the calm table a heading of 0.71 falls in Right: x from 25 to 29, up from 10 to 14, z from -4
// to 3. A heading of 0.6 fits none of the first four bands and takes the Ahead row.
engine::Vec3 HumanAI::RagdollForceFor(float headingY, bool rage) {
  // Rows by HeadingBand: Right, Left, RightDiagonal, LeftDiagonal, Ahead. In rage mode turned hard
  // left the x draw runs from -35 to -49.
  static constexpr PushTable kCalm = {{{{25, 30}, {10, 15}, {-4, 4}},
                                       {{-25, -30}, {10, 15}, {-4, 4}},
                                       {{10, 15}, {10, 15}, {25, 30}},
                                       {{-10, -15}, {10, 15}, {25, 30}},
                                       {{-4, 4}, {10, 15}, {25, 30}}}};
  // Only the component along the direction of travel is larger here; the upward and sideways
  // ranges match kCalm. The rows must keep the order of HeadingBand, since DrawPush indexes by it.
  static constexpr PushTable kRage = {{{{35, 40}, {10, 15}, {-4, 4}},
                                       {{-35, -50}, {10, 15}, {-4, 4}},
                                       {{10, 15}, {10, 15}, {35, 40}},
                                       {{-10, -15}, {10, 15}, {35, 40}},
                                       {{-4, 4}, {10, 15}, {35, 40}}}};
  return DrawPush(rage ? kRage : kCalm, headingY);
}

}  // namespace game
