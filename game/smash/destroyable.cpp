/*
 * Breaks props in two ways: Destroyable throws its own rigid bodies outwards, and
 * DestructableObejct swaps a whole model for its pieces. Both report to SmashTally.
 */
#include "game/smash/destroyable.h"

#include "engine/physics/rigidbody.h"
#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto regDestroyable = engine::Register<Destroyable>("Destroyable");
static const auto regSwap = engine::Register<DestructableObejct>("DestructableObejct")
                                .Field("piecesObject", &DestructableObejct::piecesObject)
                                .Field("mainObject", &DestructableObejct::mainObject);

void Destroyable::TakeDamage() {
  const engine::Vec3 centre = GetObject().Position();
  for (engine::Rigidbody* rb : GetObject().GetComponentsInChildren<engine::Rigidbody>()) {
    // A kinematic body does not respond to forces, so this has to be cleared before the explosion.
    rb->isKinematic = false;
    rb->drag = RandomRange(2.0f, 4.0f);
    rb->AddExplosionForce(300.0f, centre, 3.0f, 1.0f, engine::ForceMode::Impulse);
  }
  SmashTally::Smashed("Destroyable");
}

void DestructableObejct::OnDestruction() {
  // Read before the swap below changes both flags. On a repeat hit the main object is off and the
  // pieces are on, so nothing is counted again.
  const bool whole = mainObject->ActiveSelf() || !piecesObject->ActiveSelf();
  mainObject->SetActive(false);
  piecesObject->SetActive(true);
  if (whole) SmashTally::Smashed("DestructableObejct");
}

}  // namespace game
