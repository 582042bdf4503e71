#include "game/smash/heavy_vehicle.h"

#include "engine/physics/contact.h"
#include "engine/physics/rigidbody.h"
#include "engine/serialize/registry.h"
#include "game/core/require.h"
#include "game/core/tags.h"
#include "game/level/level_manager.h"
#include "game/smash/smash_tally.h"

namespace game {

static const auto registeredHeavyVehicle = engine::Register<HeavyVehicle>("HeavyVehicle");

void HeavyVehicle::OnStart() {
  Require<engine::Rigidbody>(GetObject(), "Rigidbody").constraints = engine::RigidbodyConstraints::FreezePositionY;
}

void HeavyVehicle::OnContact(const engine::Contact& contact) {
  if (!contact.object || !contact.object->CompareTag(tags::Player)) return;
  const LevelManager* level = LevelManager::instance.Get();
  if (!level) throw engine::Fault("no LevelManager to tell which way the track runs");
  engine::Vec3 direction(0.0f);
  // A turnValue of 1 gives a force of (2000, 0, 0). A value other than 0, 1 and -1 returns before
  // both the push and the tally.
  if (level->turnValue == 0.0f) direction = {0.0f, 0.0f, 1.0f};
  else if (level->turnValue == 1.0f) direction = {1.0f, 0.0f, 0.0f};
  else if (level->turnValue == -1.0f) direction = {-1.0f, 0.0f, 0.0f};
  else return;
  Require<engine::Rigidbody>(GetObject(), "Rigidbody").AddForce(direction * kShove, engine::ForceMode::Force);
  SmashTally::Smashed("HeavyVehicle");
}

}  // namespace game
