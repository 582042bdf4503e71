#include "game/rage/rage_mode.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/core/heading_bands.h"
#include "game/core/require.h"
#include "game/flow/feedback.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/rage/background_manager.h"

namespace game {

static const auto registeredRageMode = engine::Register<RageMode>("RageMode")
                            .Field("isRageMode", &RageMode::isRageMode)
                            .Field("hornCount", &RageMode::hornCount)
                            .Field("_animRageProgress", &RageMode::_animRageProgress)
                            .Field("_animRageMode", &RageMode::_animRageMode)
                            .Field("windTrails", &RageMode::windTrails)
                            .Field("maxProgress", &RageMode::maxProgress)
                            .Field("hornController", &RageMode::hornController)
                            .Field("cammain", &RageMode::cammain);

void RageMode::IncreaseHornCount() {
  if (!isRageMode) ModifyRageProgress(1);
  if (hornCount <= kRageThreshold) return;
  _animRageProgress->SetEnabled(true);
  _animRageProgress->SetTrigger("RageBar");
  isRageMode = true;
  StartRageMode();
  hornCount = 1;
}

void RageMode::ModifyRageProgress(int amount) {
  hornCount += amount;
  // A scene that sets no full-bar count gives nothing to divide by: the bar shows full, as the
  // damage bar does without a target.
  OnHornCountIncreased.Invoke(maxProgress > 0.0f ? static_cast<float>(hornCount) / maxProgress : 1.0f);
}

void RageMode::StartRageMode() {
  StartRoutine(ChangeFov());
  windTrails->SetActive(true);
  BackgroundManager::Instance()->SetRageMode();
  hornController->DecreaseHornSize();
  _animRageMode->SetTrigger("RageOn");
  Require<engine::PathFollower>(GetObject(), "PathFollower").speed = kRageSpeed;
  Invoke("EndRageMode", kRageSeconds, [this] { EndRageMode(); });
  feedback::Emit(feedback::Cue::RageOn, GetObject().Position(), 1.0f);
}

engine::Routine RageMode::ChangeFov() {
  float elapsed = 0.0f;
  do {
    elapsed += engine::Time::deltaTime;
    cammain->SetLocalPosition({0.0f, 15.0f, -25.0f});
    if (engine::Camera* camera = engine::Camera::Main()) {
      const float from = camera->fieldOfView;
      camera->fieldOfView = from + (from + 10.0f - from) * std::clamp(engine::Time::deltaTime, 0.0f, 1.0f);
    }
    co_await engine::NextFrame{};
  } while (elapsed < 1.0f);
}

void RageMode::EndRageMode() {
  if (GameManager::Instance()->_isBullReachedEndPoint) return;
  BackgroundManager::Instance()->SetRelaxMode();
  windTrails->SetActive(false);
  _animRageMode->SetTrigger("RageOff");
  // A run that failed at the end volume stopped the rig; the end of rage must not set it running
  // again, on past the failed panel to the finish point and the complete panel.
  const LevelController* levels = LevelController::Instance().Get();
  if (!(levels && levels->levelFailed)) Require<engine::PathFollower>(GetObject(), "PathFollower").speed = kAfterRageSpeed;
  _animRageProgress->SetEnabled(false);
  isRageMode = false;
  hornCount = 1;
  feedback::Emit(feedback::Cue::RageOff, GetObject().Position(), 0.5f);
}

engine::Vec3 RageMode::RageForceFor(float headingY) {
  static constexpr PushTable kRage = {{
      {{35, 40}, {10, 15}, {-4, 4}},     // Right
      {{-35, -40}, {10, 15}, {-4, 4}},   // Left
      // Between +z and +x: the mirror of the left diagonal, pushed to +x, with rage mode's
      // stronger forward push (outside rage this band gets 25 to 29 forward).
      {{25, 30}, {10, 15}, {35, 40}},    // RightDiagonal
      {{-25, -30}, {10, 15}, {35, 40}},  // LeftDiagonal
      {{-4, 4}, {10, 15}, {35, 40}},     // Ahead
  }};
  return DrawPush(kRage, headingY);
}

void RageMode::RageModeForces(engine::Rigidbody& rb, const engine::Object& bullObj) {
  rb.AddForce(RageForceFor(bullObj.Rotation().y), engine::ForceMode::Impulse);
}

}  // namespace game
