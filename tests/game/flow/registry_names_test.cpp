// Scene files set these components' fields by these names, so they must stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/serialize/registered_fields.h"

using registry_test::FieldsOf;

TEST(LevelStartRegistry, EveryComponentRegistersItsFieldsByTheirNames) {
  using V = std::vector<std::string>;
  const struct {
    const char* type;
    V fields;
  } cases[] = {
      {"LevelController", {"LevelDamage", "currentLevel", "LevelToLoad", "levelFailed"}},
      {"EffectsManager", {"currentProgress", "maxProgress", "_textPopUp", "_carExplosionMat", "_particleSpawner"}},
      {"GameProgressBarController", {"ProgressionBarImage", "_textprogressionBar", "updateSpeedSeconds"}},
      {"ParticleSpawner", {"_particleReferencesParticleEffects", "_particleReferencesLevels"}},
      {"NotifyOnDestroy", {"AssetReference"}},
      {"DamageTextProcedural", {"color_i", "color_f", "initialOffset", "finalOffset", "fadeDuration", "fadeStartTime"}},
      {"SpawnedText", {"realText", "count"}},
      {"DisplayPoints", {"textHolder"}},
      {"TrackAnchors", {"anchors"}},
      {"TrackPathBuilder", {"levelManager", "path"}},
      {"Sceneloader", {"slider"}},
      {"SceneLink", {"button", "scene", "onEscape"}},
      {"SettingsController", {"_buttonClose", "_buttonHapticsOnOff", "_buttonSoundOnOff", "switchSprites", "_buttonHapticImage",
                              "_buttonSoundImage", "hapticState", "SoundState"}},
      {"GraphicSettings", {"deviceMem", "deviceRam"}},
      {"FpsCounter", {"_fpsText", "_hudRefreshRate", "_timer"}},
      {"AdManager", {}},
      {"NotificationExample", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldsOf(c.type), c.fields) << c.type;
}
