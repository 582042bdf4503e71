// The run's pause: a button in the run's HUD holds the game (no step, no clock) and opens the
// settings panel (sound and haptics) with its close button reading "RESUME"; that button lets the
// game go on. The panel's shade takes every other tap, so none reaches the game. While the end
// panels are up the pause button hides. Losing the focus holds the game by itself (the engine).
#pragma once
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

class PauseMenu : public engine::Component {
 public:
  engine::Ref<engine::Button> pauseButton;   // in the run's HUD
  engine::Ref<engine::Object> panel;         // shown while paused
  engine::Ref<engine::Button> resumeButton;  // on the panel; it also closes it
  engine::Ref<engine::Label> resumeLabel;    // reads `resumeText` while paused
  std::string resumeText = "RESUME";

  void OnStart() override;
  void OnFrame() override;  // hides the pause button under the end panels
  void OnDestroy() override;

  void Pause();
  void Resume();
  bool Paused() const { return paused_; }

 private:
  bool paused_ = false;
  std::string closeText_;
};

}  // namespace game
