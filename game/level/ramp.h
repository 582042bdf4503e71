// The ramp tile's marker: where the ramp vehicle stands. Its copy registers at creation, so the
// ramp laid by the track generator is known before the level's first frame.
#pragma once
#include "engine/scene/object.h"

namespace game {

class Ramp : public engine::Component {
 public:
  // The ramp created last; the last one wins: the tile built last is the one whose ramp is ahead.
  static inline engine::Ref<Ramp> instance;

  engine::Ref<engine::Object> vehicleSpawnPoint;  // set in the tile template

  void OnCreate() override;
};

}  // namespace game
