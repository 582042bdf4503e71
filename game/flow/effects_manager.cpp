#include "game/flow/effects_manager.h"

#include <limits>

#include "engine/serialize/registry.h"
#include "game/level/particle_spawner.h"

namespace game {

static const auto reg = engine::Register<EffectsManager>("EffectsManager")
                            .Field("currentProgress", &EffectsManager::currentProgress)
                            .Field("maxProgress", &EffectsManager::maxProgress)
                            .Field("_textPopUp", &EffectsManager::_textPopUp)
                            .Field("_particleSpawner", &EffectsManager::_particleSpawner);

void EffectsManager::RequestSpawnParticle(int index, const engine::Vec3& pos) {
  _particleSpawner->Spawn(index, pos, GetObject());
}

void EffectsManager::ModifyGameProgress(int amount) {
  const long long sum = static_cast<long long>(currentProgress) + amount;
  currentProgress = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  OnDamagedIncreased.Invoke(Fraction());
}

float EffectsManager::Fraction() const {
  // No target gives no fraction to divide out; the end-of-run rule sees any score as enough.
  if (maxProgress <= 0) return 1.0f;
  return static_cast<float>(currentProgress) / static_cast<float>(maxProgress);
}

}  // namespace game
