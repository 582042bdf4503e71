#include "game/flow/level_controller.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/assets/asset_loader.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "engine/store/store.h"
#include "game/core/random_draws.h"
#include "game/flow/effects_manager.h"
#include "game/flow/stored_settings.h"
#include "game/level/particle_spawner.h"

namespace game {

static const auto registeredLevelController = engine::Register<LevelController>("LevelController")
                            .Field("LevelDamage", &LevelController::LevelDamage)
                            .Field("currentLevel", &LevelController::currentLevel)
                            .Field("LevelToLoad", &LevelController::LevelToLoad)
                            .Field("levelFailed", &LevelController::levelFailed);

namespace {
const engine::Vec3 kLevelOrigin{0.0f, 0.0f, 0.0f};
}  // namespace

void LevelController::OnStart() {
  // The store holds whatever was last written to it; a negative level number can only come from
  // a damaged or hand-edited save, and reads as a fresh start (the lobby shows it so too).
  currentLevel = StoredLevel();
  if (currentLevel == 0) {
    engine::Store::SetInt(keys::HapticState, 1);
    engine::Store::SetInt(keys::SoundState, 1);
  }
  if (currentLevel < kOrderedLevels) {
    SpawnLevel(currentLevel);
    SetDamageTarget(currentLevel);
    return;
  }
  if (!levelFailed) {
    ChooseAtRandom();
    return;
  }
  LevelToLoad = engine::Store::GetInt(keys::CurrLevel);
  const int templates = static_cast<int>(ParticleSpawner::instance->_particleReferencesLevels.size());
  if (LevelToLoad < 0 || LevelToLoad >= templates) {
    // Not a template of the catalogue: nothing to replay, so draw afresh.
    engine::Log::Error("The failed level's template " + std::to_string(LevelToLoad) + " (\"" + keys::CurrLevel +
                       "\") is not in the level catalogue of " + std::to_string(templates) + ": drawing another");
    levelFailed = false;
    ChooseAtRandom();
    return;
  }
  SpawnLevel(LevelToLoad);
  SetDamageTarget(LevelToLoad);
  levelFailed = false;
}

int LevelController::StoredLevel() { return std::max(0, engine::Store::GetInt(keys::mLevel)); }

void LevelController::ChooseAtRandom() {
  int last = 0;
  do {
    LevelToLoad = RandomRange(kFirstRandomTemplate, kRandomTemplateEnd);
    last = engine::Store::GetInt(keys::CurrLevel);
  } while (LevelToLoad == last);
  engine::Log::Info("lOADED lEVEL " + std::to_string(LevelToLoad));
  SpawnLevel(LevelToLoad);
  SetDamageTarget(LevelToLoad);
  engine::Store::SetInt(keys::CurrLevel, LevelToLoad);
}

void LevelController::NextLevel() {
  // The level number only grows; at the top of the range it stays rather than wrapping round.
  if (currentLevel < std::numeric_limits<int>::max()) currentLevel += 1;
  engine::Store::SetInt(keys::mLevel, currentLevel);
  engine::Store::Save();
  engine::LoadScene("MainGame");
}

void LevelController::SpawnLevel(int templateIndex) {
  ParticleSpawner::instance->SpawnLevels(templateIndex, kLevelOrigin, GetObject());
}

void LevelController::SetDamageTarget(int templateIndex) {
  if (templateIndex < 0 || templateIndex >= static_cast<int>(LevelDamage.size())) {
    engine::Log::Error("LevelDamage has no target for level template " + std::to_string(templateIndex) +
                       ": the damage target stays " + std::to_string(EffectsManager::instance->maxProgress));
    return;
  }
  EffectsManager::instance->maxProgress = LevelDamage[static_cast<std::size_t>(templateIndex)];
}

}  // namespace game
