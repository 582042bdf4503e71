// The screens of the game scene: the lobby, the in-run HUD, the level-failed and level-complete
// panels and the settings panel. The first free tap in the lobby starts the run; the end of a run
// shows the failed or complete panel; "Retry" and "Next" reload the scene. It also counts loads
// of the game scene towards the interstitial ad.
//
//   Lobby ──tap──> In run ──GameOver──> Failed ──Retry──> (reload)
//     │  ^                 └─LevelCompleted──> Complete ──Next──> (reload)
//     v  │close
//   Settings
#pragma once
#include "engine/anim/animator.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/core/mono_singleton.h"
#include "game/flow/effects_manager.h"

namespace game {

class LobbyService : public MonoSingletonGeneric<LobbyService> {
 public:
  engine::Ref<engine::Object> _levelFailed;
  engine::Ref<engine::Object> _levelCompleteHUD;
  engine::Ref<engine::Object> _mainHUD;      // the lobby
  engine::Ref<engine::Object> _inGameHUD;
  engine::Ref<engine::Object> _settingsHUD;  // carries the settings controller that closes it
  engine::Ref<engine::Button> _buttonNextLevel;
  engine::Ref<engine::Button> _buttonRetryLevel;
  engine::Ref<engine::Button> _buttonSettings;
  engine::Ref<engine::Label> _LevelInfoText;          // "Level N" in the lobby
  engine::Ref<engine::Label> _LevelDamageTargetText;  // the damage target in the HUD
  engine::Ref<engine::Animator> _textTargetAnim;         // "TargetText" when a run starts
  engine::Ref<engine::Animator> _textTargetIncreaseAnim; // "FlashText" when damage is scored
  engine::Ref<engine::Image> _endProgressionBarImage;
  engine::Ref<engine::Label> _textEndprogressionBar;
  float updateSpeedSeconds = 0.005f;  // the end-of-level bar's fill time
  int interstitialVideo = 0;          // this load's copy of "InterstitialAd"

  void OnCreate() override;   // scored hits flash `_textTargetIncreaseAnim` from now on
  void OnDestroy() override;
  void OnStart() override;
  void OnFrame() override;  // the tap-to-play test

  void OnPlay();
  void GameOver();
  void LevelCompleted();
  void StartFillAmount();
  virtual engine::Routine ChangeEndProgressBarPercentage();
  void LoadNextLevel();
  void ReloadLevel();
  void OpenSettingsPanel();
  void ShowInterstitialAd();  // for scene bindings; nothing in code calls it

 private:
  // True when the event system has that finger's pointer over a widget and some widget selected.
  bool IsPointerOverWidget(int fingerId) const;
  EffectsManager::TargetFlashFinder previousFlashFinder_;
};

}  // namespace game
