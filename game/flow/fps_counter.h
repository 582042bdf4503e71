// The frame-rate label of the in-run display: "FPS: " and the frame rate of the last frame, cut
// to a whole number, refreshed once every `_hudRefreshRate` seconds of unscaled time. It counts
// only while `Shown()`: the command line's --fps shows it, and the F2 key switches it in a window.
// The label is a child of the counter's object (or any label it names), enabled while shown.
#pragma once
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"

namespace game {

class FpsCounter : public engine::Component {
 public:
  engine::Ref<engine::Label> _fpsText;
  float _hudRefreshRate = 1.0f;  // seconds between two refreshes
  float _timer = 0.0f;           // unscaled time at which the next refresh is due

  static bool Shown() { return shown_; }
  static void SetShown(bool on) { shown_ = on; }

  void OnFrame() override;

 private:
  static inline bool shown_ = false;  // a player's choice for this process, across scene loads
};

}  // namespace game
