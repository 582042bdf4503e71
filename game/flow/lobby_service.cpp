#include "game/flow/lobby_service.h"

#include <algorithm>
#include <string>

#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "engine/store/store.h"
#include "engine/ui/event_system.h"
#include "game/bull/player_move.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/run_outcome.h"
#include "game/flow/stored_settings.h"

namespace game {

static const auto reg = engine::Register<LobbyService>("LobbyService")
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

namespace {

// A click listener that reaches the lobby only while it lives.
template <class F>
std::function<void()> While(LobbyService* lobby, F call) {
  return [self = engine::Ref<LobbyService>(lobby), call] {
    if (LobbyService* l = self.Get()) (l->*call)();
  };
}

}  // namespace

void LobbyService::OnStart() {
  interstitialVideo = engine::Store::GetInt(keys::InterstitialAd) + 1;
  engine::Store::SetInt(keys::InterstitialAd, interstitialVideo);
  _LevelInfoText->SetText("Level " + std::to_string(engine::Store::GetInt(keys::mLevel) + 1));
  _buttonNextLevel->AddListener(While(this, &LobbyService::LoadNextLevel));
  _buttonRetryLevel->AddListener(While(this, &LobbyService::ReloadLevel));
  _buttonSettings->AddListener(While(this, &LobbyService::OpenSettingsPanel));
}

void LobbyService::OnFrame() {
  if (engine::Input::TouchCount() <= 0) return;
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
  return events->IsPointerOverWidget(fingerId) && events->CurrentSelected() != nullptr;
}

void LobbyService::OnPlay() {
  _LevelDamageTargetText->SetText(std::to_string(EffectsManager::Instance()->maxProgress) + "$");
  _inGameHUD->SetActive(true);
  _textTargetAnim->SetTrigger("TargetText");
  _mainHUD->SetActive(false);
  PlayerMove::instance->StartGame();
  PlayerMove::instance->isGameStart = true;
  GameManager::Instance()->StartGame();
}

void LobbyService::GameOver() {
  _levelFailed->SetActive(true);
  RunOutcome::last = RunOutcome::End::Failed;
  LevelController::Instance()->levelFailed = true;
}

void LobbyService::LevelCompleted() {
  _LevelInfoText->GetObject().SetActive(false);
  _mainHUD->SetActive(false);
  _inGameHUD->SetActive(false);
  _levelCompleteHUD->SetActive(true);
  RunOutcome::last = RunOutcome::End::Completed;
  Invoke("StartFillAmount", 1.0f, [this] { StartFillAmount(); });
}

void LobbyService::StartFillAmount() { StartRoutine(ChangeEndProgressBarPercentage()); }

engine::Routine LobbyService::ChangeEndProgressBarPercentage() {
  const float start = _endProgressionBarImage->FillAmount();
  float elapsed = 0.0f;
  while (elapsed < updateSpeedSeconds) {
    elapsed += engine::Time::deltaTime;
    const float t = std::clamp(elapsed / updateSpeedSeconds, 0.0f, 1.0f);
    _endProgressionBarImage->SetFillAmount(start + (1.0f - start) * t);
    co_await engine::NextFrame{};
  }
  _endProgressionBarImage->SetFillAmount(1.0f);
  const EffectsManager& effects = *EffectsManager::Instance();
  _textEndprogressionBar->SetText(std::to_string(effects.currentProgress) + "$/" + std::to_string(effects.maxProgress) +
                                  "$");
}

void LobbyService::LoadNextLevel() { LevelController::Instance()->NextLevel(); }

void LobbyService::ReloadLevel() {
  LevelController::retryRequested = true;
  engine::Engine::Get().LoadScene("MainGame");
}

void LobbyService::OpenSettingsPanel() {
  engine::DeviceServices::GetHaptics().Pulse(1);
  _settingsHUD->SetActive(true);
}

void LobbyService::ShowInterstitialAd() {
  if (interstitialVideo < 2) return;
  engine::DeviceServices::GetAds().ShowInterstitial();
  interstitialVideo = 0;
  engine::Store::SetInt(keys::InterstitialAd, 0);
}

}  // namespace game
