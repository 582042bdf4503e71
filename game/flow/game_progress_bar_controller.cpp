#include "game/flow/game_progress_bar_controller.h"

#include <algorithm>

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/flow/effects_manager.h"

namespace game {

static const auto registeredGameProgressBarController = engine::Register<GameProgressBarController>("GameProgressBarController")
                            .Field("ProgressionBarImage", &GameProgressBarController::ProgressionBarImage)
                            .Field("_textprogressionBar", &GameProgressBarController::_textprogressionBar)
                            .Field("updateSpeedSeconds", &GameProgressBarController::updateSpeedSeconds);

std::string GameProgressBarController::LabelText() {
  // Reads the score at the moment of the call, so a routine that ends after further hits already
  // shows the newer total.
  const EffectsManager& effects = *EffectsManager::instance;
  return std::to_string(effects.currentProgress) + "$/" + std::to_string(effects.maxProgress) + "$";
}

void GameProgressBarController::OnStart() {
  // Through the virtual operation, so that a derived bar's override is the one called.
  EffectsManager::instance->OnDamagedIncreased.Subscribe(*this, [this](float amount) { HandleHealthChanged(amount); });
  _textprogressionBar->SetText(LabelText());
}

void GameProgressBarController::HandleHealthChanged(float amount) { StartRoutine(ChangeHealthBarPercentage(amount)); }

engine::Routine GameProgressBarController::ChangeHealthBarPercentage(float amount) {
  const float start = ProgressionBarImage->FillAmount();
  float elapsed = 0.0f;
  while (elapsed < updateSpeedSeconds) {
    elapsed += engine::Time::deltaTime;
    // Clamped because the last frame usually oversteps: with 0.2 s and elapsed at 0.23, t is 1
    // rather than 1.15. Halfway, a bar going from 0.2 to 0.6 stands at 0.4.
    const float t = std::clamp(elapsed / updateSpeedSeconds, 0.0f, 1.0f);
    ProgressionBarImage->SetFillAmount(start + (amount - start) * t);
    if (ProgressionBarImage->FillAmount() >= 1.0f && ProgressionBarImage->color != engine::Color::Green())
      ProgressionBarImage->color = engine::Color::Green();
    co_await engine::NextFrame{};
  }
  // Also covers a duration of 0, where the loop and its division are skipped and the bar jumps
  // straight to the target.
  ProgressionBarImage->SetFillAmount(amount);
  _textprogressionBar->SetText(LabelText());
}

}  // namespace game
