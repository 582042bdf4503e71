#include "game/flow/lobby_service.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "engine/store/store.h"
#include "engine/ui/event_system.h"
#include "game/bull/player_move.h"
#include "game/core/listener.h"
#include "game/flow/effects_manager.h"
#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/run_outcome.h"
#include "game/flow/stored_settings.h"

namespace game {

static const auto registeredLobbyService = engine::Register<LobbyService>("LobbyService")
                            .Field("_levelFailed", &LobbyService::_levelFailed)
                            .Field("_levelCompleteHUD", &LobbyService::_levelCompleteHUD)
                            .Field("_mainHUD", &LobbyService::_mainHUD)
                            .Field("_inGameHUD", &LobbyService::_inGameHUD)
                            .Field("_settingsHUD", &LobbyService::_settingsHUD)
                            .Field("_buttonNextLevel", &LobbyService::_buttonNextLevel)
                            .Field("_buttonRetryLevel", &LobbyService::_buttonRetryLevel)
                            .Field("_buttonSettings", &LobbyService::_buttonSettings)
                            .Field("_LevelInfoText", &LobbyService::_LevelInfoText)
                            .Field("_LevelDamageTargetText", &LobbyService::_LevelDamageTargetText)
                            .Field("_textTargetAnim", &LobbyService::_textTargetAnim)
                            .Field("_textTargetIncreaseAnim", &LobbyService::_textTargetIncreaseAnim)
                            .Field("_endProgressionBarImage", &LobbyService::_endProgressionBarImage)
                            .Field("_textEndprogressionBar", &LobbyService::_textEndprogressionBar)
                            .Field("updateSpeedSeconds", &LobbyService::updateSpeedSeconds)
                            .Field("interstitialVideo", &LobbyService::interstitialVideo);

void LobbyService::OnCreate() {
  feedback::ResetTally();  // each load of the game scene counts a run of its own
  // A scored hit flashes this lobby's target label ("FlashText"), while this lobby lives.
  previousFlashFinder_ = EffectsManager::SetTargetFlashFinder([self = engine::Ref<LobbyService>(this)] {
    const LobbyService* lobby = self.Get();
    return lobby ? lobby->_textTargetIncreaseAnim.Get() : nullptr;
  });
}

// Hands back the finder that SetTargetFlashFinder returned in OnCreate, so the lambda bound to
// this lobby does not stay installed.
void LobbyService::OnDestroy() { EffectsManager::SetTargetFlashFinder(std::move(previousFlashFinder_)); }

void LobbyService::OnStart() {
  // Counted in 64 bits: a stored count at the top of the range stays there rather than wrapping.
  const std::int64_t loads = static_cast<std::int64_t>(engine::Store::GetInt(keys::InterstitialAd)) + 1;
  interstitialVideo = static_cast<int>(std::min<std::int64_t>(loads, std::numeric_limits<int>::max()));
  engine::Store::SetInt(keys::InterstitialAd, interstitialVideo);
  // The number of the level that is played, as the level controller reads it, plus one.
  _LevelInfoText->SetText("Level " + std::to_string(static_cast<std::int64_t>(LevelController::StoredLevel()) + 1));
  _buttonNextLevel->AddListener(WhileAlive(this, &LobbyService::LoadNextLevel));
  _buttonRetryLevel->AddListener(WhileAlive(this, &LobbyService::ReloadLevel));
  _buttonSettings->AddListener(WhileAlive(this, &LobbyService::OpenSettingsPanel));
}

void LobbyService::OnFrame() {
  if (engine::Input::TouchCount() <= 0) return;
  // Only touch 0 in its Began phase counts, so a finger that is already held down or sliding does
  // not start the run.
  const engine::Touch first = engine::Input::GetTouch(0);
  if (first.phase != engine::TouchPhase::Began) return;
  if (IsPointerOverWidget(first.fingerId)) return;
  if (PlayerMove::instance->isGameStart) return;
  if (_settingsHUD->ActiveInHierarchy()) return;
  OnPlay();
}

bool LobbyService::IsPointerOverWidget(int fingerId) const {
  const engine::EventSystem* events = engine::EventSystem::Current();
  if (!events) throw engine::Fault("the scene has no enabled EventSystem");
  // Both tests must hold: a finger over a widget while nothing is selected still counts as a free
  // tap and can start the run.
  return events->IsPointerOverWidget(fingerId) && events->CurrentSelected() != nullptr;
}

void LobbyService::OnPlay() {
  // LevelController sets maxProgress in its own OnStart, so the label is filled at the tap, not in
  // this OnStart, where the order of the two components would matter.
  _LevelDamageTargetText->SetText(std::to_string(EffectsManager::Instance()->maxProgress) + "$");
  _inGameHUD->SetActive(true);
  _textTargetAnim->SetTrigger("TargetText");
  _mainHUD->SetActive(false);
  PlayerMove::instance->StartGame();
  // From here on OnFrame stops at its isGameStart test, so a later tap does not run OnPlay again.
  PlayerMove::instance->isGameStart = true;
  GameManager::Instance()->StartGame();
}

void LobbyService::GameOver() {
  _levelFailed->SetActive(true);
  RunOutcome::last = RunOutcome::End::Failed;
  LevelController::Instance()->levelFailed = true;
  feedback::Emit(feedback::Cue::LevelFailed);
}

void LobbyService::LevelCompleted() {
  _LevelInfoText->GetObject().SetActive(false);
  _mainHUD->SetActive(false);
  _inGameHUD->SetActive(false);
  _levelCompleteHUD->SetActive(true);
  RunOutcome::last = RunOutcome::End::Completed;
  Invoke("StartFillAmount", 1.0f, [this] { StartFillAmount(); });
  feedback::Emit(feedback::Cue::LevelComplete);
}

void LobbyService::StartFillAmount() { StartRoutine(ChangeEndProgressBarPercentage()); }

engine::Routine LobbyService::ChangeEndProgressBarPercentage() {
  const EffectsManager& effects = *EffectsManager::Instance();
  const auto label = [&](int score) {
    _textEndprogressionBar->SetText(std::to_string(score) + "$/" + std::to_string(effects.maxProgress) + "$");
  };
  const float start = _endProgressionBarImage->FillAmount();
  float elapsed = 0.0f;
  while (elapsed < updateSpeedSeconds) {
    elapsed += engine::Time::deltaTime;
    const float t = std::clamp(elapsed / updateSpeedSeconds, 0.0f, 1.0f);
    _endProgressionBarImage->SetFillAmount(start + (1.0f - start) * t);
    // The label shows with the bar and counts the score up as it fills, rather than standing
    // empty until the bar is full.
    label(static_cast<int>(static_cast<float>(effects.currentProgress) * t));
    co_await engine::NextFrame{};
  }
  _endProgressionBarImage->SetFillAmount(1.0f);
  label(effects.currentProgress);
}

void LobbyService::LoadNextLevel() { LevelController::Instance()->NextLevel(); }

// The new load starts with a new LevelController whose levelFailed is the scene's, so a level
// of 10 or more draws again, never the failed template ("CurrLevel" still names it).
void LobbyService::ReloadLevel() { engine::Engine::Get().LoadScene("MainGame"); }

void LobbyService::OpenSettingsPanel() {
  engine::DeviceServices::GetHaptics().Pulse(1);
  _settingsHUD->SetActive(true);
}

void LobbyService::ShowInterstitialAd() {
  // OnStart adds one per load: after a reset to 0 the next load gives 1 and stops here, the one
  // after gives 2 and passes. Clearing the field blocks a second ad in the same load, and clearing
  // the stored key restarts the count for later loads.
  if (interstitialVideo < 2) return;
  engine::DeviceServices::GetAds().ShowInterstitial();
  interstitialVideo = 0;
  engine::Store::SetInt(keys::InterstitialAd, 0);
}

}  // namespace game
