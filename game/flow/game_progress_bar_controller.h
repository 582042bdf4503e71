// The in-run damage bar: listens to the feedback hub's OnDamagedIncreased and animates its bar
// towards each new fraction over updateSpeedSeconds, turning it green once the target is reached,
// and shows the score and the target as "<score>$/<target>$".
#pragma once
#include <string>

#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"

namespace game {

class GameProgressBarController : public engine::Component {
 public:
  engine::Ref<engine::Image> ProgressionBarImage;
  engine::Ref<engine::Label> _textprogressionBar;
  float updateSpeedSeconds = 0.2f;  // one bar animation, in seconds

  void OnStart() override;  // subscribes (for good) and writes the label

  // Blends the bar from its fill at the start towards `amount`, one step per frame, then sets it
  // and the label. Every hit starts its own; overlapping ones each blend from their own start.
  virtual engine::Routine ChangeHealthBarPercentage(float amount);

  // The label text: currentProgress, "$/", maxProgress and "$".
  static std::string LabelText();

 protected:
  virtual void HandleHealthChanged(float amount);
};

}  // namespace game
