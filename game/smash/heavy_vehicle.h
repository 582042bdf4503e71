// A heavy vehicle: it keeps to the road (its height is frozen) and is shoved along the track each
// time the bull touches it, in the direction the track runs after the last turn.
#pragma once
#include "engine/scene/component.h"

namespace game {

class HeavyVehicle : public engine::Component {
 public:
  static constexpr float kShove = 2000.0f;  // newtons, for one fixed step

  void OnStart() override;
  void OnContact(const engine::Contact& contact) override;
};

}  // namespace game
