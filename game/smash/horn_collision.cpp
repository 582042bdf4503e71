#include "game/smash/horn_collision.h"

#include "engine/serialize/registry.h"
#include "game/core/tags.h"
#include "game/crowd/human_ai.h"
#include "game/smash/smash_rules.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto registeredHornCollision = engine::Register<HornCollision>("HornCollision");

using smash::Effect;
using smash::Haptic;
using smash::Text;

void HornCollision::OnContact(const engine::Contact& contact) {
  engine::Object& hit = *contact.object;
  if (HumanAI* person = hit.GetComponent<HumanAI>(); person && !person->isCollided) {
    person->Die(GetObject());
    Haptic();
    // The text stands where the horn met the person: the person's collider point closest to it.
    const engine::Vec3 where = contact.collider->ClosestPoint(GetObject().Position());
    Text(where, "10", feedback::Kind::People);
    smash::Cue(feedback::Cue::Person, where, 0.5f);
  }
  const engine::Vec3 at = hit.Position();
  if (hit.CompareTag(tags::Fly)) {
    Effect(2, at);
    MakeObjectsFly(contact);
    SmashTally::Smashed(tags::Fly);
    Text(at, "5", feedback::Kind::Props);
    smash::Cue(feedback::Cue::SmashWood, at, 0.4f);
  } else if (hit.CompareTag(tags::Car)) {
    // Unlike the body's car rule: effect 0, and the car keeps its collider and its material.
    Effect(0, at);
    MakeObjectsFly(contact);
    SmashTally::Smashed(tags::Car);
    Text(at, "25", feedback::Kind::Vehicles);
    smash::Cue(feedback::Cue::SmashCar, at, 1.0f);
    Haptic();
  }
}

void HornCollision::OnTriggerEnter(engine::Collider& other) {
  engine::Object& touched = other.GetObject();
  const engine::Vec3 at = touched.Position();
  if (HumanAI* person = touched.GetComponent<HumanAI>(); person && !person->isCollided) {
    person->Die(GetObject());
    Effect(4, at);
    Text(at, "10", feedback::Kind::People);
    smash::Cue(feedback::Cue::Person, at, 0.5f);
    Haptic();
  }
  if (touched.CompareTag(tags::Pipe)) {
    SmashTally::Smashed(tags::Pipe);
    smash::PipeBurst(touched, GetObject().Position(), false);
  } else if (touched.CompareTag(tags::Vibrate)) {
    smash::DisableBoxCollider(touched);
    Haptic();
  } else if (touched.CompareTag(tags::Fridge)) {
    smash::DisableBoxCollider(touched);
    Effect(6, at);
    MakeBoxesFly(other);
    SmashTally::Smashed(tags::Fridge);
    Text(at, "10", feedback::Kind::Props);
    smash::Cue(feedback::Cue::SmashGlass, at, 0.6f);
    Haptic();
  }
}

void HornCollision::MakeObjectsFly(const engine::Contact& other) { smash::FlyOff(*other.object, GetObject()); }

void HornCollision::MakeBoxesFly(engine::Collider& other) { smash::FlyOff(other.GetObject(), GetObject()); }

}  // namespace game
