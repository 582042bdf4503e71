// A spinning gear: 5 degrees about its local x axis every frame, whatever the frame time.
#pragma once
#include "engine/scene/component.h"

namespace game {

class Gear : public engine::Component {
 public:
  static constexpr float kStep = 5.0f;  // degrees per frame

  void OnFrame() override;
};

}  // namespace game
