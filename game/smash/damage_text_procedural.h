// Keeps a floating text object at its normal size for `fadeDuration` seconds of game time from its
// first frame, then removes it. The game clock is scaled, so a paused game keeps the text.
#pragma once
#include "engine/scene/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace game {

class DamageTextProcedural : public engine::Component {
 public:
  engine::Color color_i;               // kept for the template; no step reads it
  engine::Color color_f;               // kept for the template; no step reads it
  engine::Vec3 initialOffset{0.0f};    // the object's position at its first frame
  engine::Vec3 finalOffset{0.0f};      // that position raised by 3
  float fadeDuration = 0.0f;           // seconds; 0 or less removes the text in its first frame
  float fadeStartTime = 0.0f;          // game clock at its first frame

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace game
