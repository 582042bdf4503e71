// The rage bar on the in-run display: listens to RageMode's OnHornCountIncreased and animates
// its fill towards each new fraction over updateSpeedSeconds; a fraction above 1 shows full.
#pragma once
#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"

namespace game {

class RageProgressionBarController : public engine::Component {
 public:
  engine::Ref<engine::Image> rageProgressionBarImage;
  float updateSpeedSeconds = 0.2f;  // one fill animation, in seconds

  void OnStart() override;  // subscribes, then empties the bar

  virtual void HandleRageChanged(float amount);
  // Blends the fill from where it is towards `amount`, one step per frame, then sets it and
  // turns the bar white. Every event starts its own; the last one started settles the bar.
  virtual engine::Routine ChangeRageBarPercentage(float amount);
};

}  // namespace game
