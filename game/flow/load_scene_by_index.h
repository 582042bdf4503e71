// Loads a scene of the build by its index, asynchronously, before its first frame. The boot scene
// holds one that loads index 1, the game scene, until the boot loader with its progress slider
// takes its place.
#pragma once
#include "engine/scene/component.h"

namespace game {

class LoadSceneByIndex : public engine::Component {
 public:
  int sceneIndex = 1;

  void OnStart() override;
};

}  // namespace game
