#include "game/rage/rage_progression_bar_controller.h"

#include <algorithm>

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/rage/rage_mode.h"

namespace game {

static const auto registeredRageProgressionBarController = engine::Register<RageProgressionBarController>("RageProgressionBarController")
                            .Field("rageProgressionBarImage", &RageProgressionBarController::rageProgressionBarImage)
                            .Field("updateSpeedSeconds", &RageProgressionBarController::updateSpeedSeconds);

void RageProgressionBarController::OnStart() {
  // Through the virtual operation, so that a derived bar's override is the one called.
  RageMode::Instance()->OnHornCountIncreased.Subscribe(*this, [this](float amount) { HandleRageChanged(amount); });
  rageProgressionBarImage->SetFillAmount(0.0f);
}

void RageProgressionBarController::HandleRageChanged(float amount) { StartRoutine(ChangeRageBarPercentage(amount)); }

engine::Routine RageProgressionBarController::ChangeRageBarPercentage(float amount) {
  const float preChangedPct = rageProgressionBarImage->FillAmount();
  float elapsed = 0.0f;
  while (elapsed < updateSpeedSeconds) {
    elapsed += engine::Time::deltaTime;
    const float t = std::clamp(elapsed / updateSpeedSeconds, 0.0f, 1.0f);
    // Going from 0.2 to 0.4 with 0.1 s of 0.2 s gone, t is 0.5 and the fill is 0.3.
    rageProgressionBarImage->SetFillAmount(preChangedPct + (amount - preChangedPct) * t);
    co_await engine::NextFrame{};
  }
  // With updateSpeedSeconds at 0 or less the loop is skipped, without a division, and this line
  // alone sets the fill.
  rageProgressionBarImage->SetFillAmount(amount);
  rageProgressionBarImage->color = engine::Color::White();
}

}  // namespace game
