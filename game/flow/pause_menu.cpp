#include "game/flow/pause_menu.h"

#include "engine/runtime/engine.h"
#include "engine/serialize/registry.h"
#include "game/core/listener.h"
#include "game/flow/lobby_service.h"

namespace game {

static const auto registeredPauseMenu = engine::Register<PauseMenu>("PauseMenu")
                            .Field("pauseButton", &PauseMenu::pauseButton)
                            .Field("panel", &PauseMenu::panel)
                            .Field("resumeButton", &PauseMenu::resumeButton)
                            .Field("resumeLabel", &PauseMenu::resumeLabel)
                            .Field("resumeText", &PauseMenu::resumeText);

void PauseMenu::OnStart() {
  if (pauseButton) pauseButton->AddListener(WhileAlive(this, &PauseMenu::Pause));
  if (resumeButton) resumeButton->AddListener(WhileAlive(this, &PauseMenu::Resume));
}

void PauseMenu::OnFrame() {
  const LobbyService* lobby = LobbyService::Instance().Get();
  if (!lobby || !pauseButton) return;
  const bool ended = (lobby->_levelFailed && lobby->_levelFailed->ActiveSelf()) ||
                     (lobby->_levelCompleteHUD && lobby->_levelCompleteHUD->ActiveSelf());
  if (ended && pauseButton->GetObject().ActiveSelf()) pauseButton->GetObject().SetActive(false);
}

void PauseMenu::OnDestroy() {
  if (engine::Engine* e = engine::Engine::TryGet(); e && paused_) e->SetHoldRequested(false);
}

void PauseMenu::Pause() {
  if (paused_ || !panel) return;
  paused_ = true;
  if (resumeLabel) {
    closeText_ = resumeLabel->text;
    resumeLabel->SetText(resumeText);
  }
  panel->SetActive(true);
  engine::Engine::Get().SetHoldRequested(true);
}

void PauseMenu::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (resumeLabel) resumeLabel->SetText(closeText_);
  engine::Engine::Get().SetHoldRequested(false);
}

}  // namespace game
