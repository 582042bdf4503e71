// The boot loader of the boot scene (build index 0): at creation it initialises the ads service,
// then the analytics service; before its first frame it loads build index 1, the game scene
// "MainGame", asynchronously, and shows the load's progress on `slider` each frame until the game
// scene replaces the boot scene. Progress runs from 0 to 0.9 while the scene is read, so the
// slider shows progress / 0.9, clamped to [0, 1].
#pragma once
#include <functional>

#include "engine/runtime/routine.h"
#include "engine/scene/component.h"
#include "engine/ui/selectable.h"

namespace game {

class Sceneloader : public engine::Component {
 public:
  engine::Ref<engine::Slider> slider;

  void OnCreate() override;
  void OnStart() override;

  void LoadLevel(int sceneIndex);  // for scene bindings; nothing in code calls it

  // The slider's value for a load's progress.
  static float SliderValue(float progress);

  // A load as the routine watches it; tests put in their own.
  struct Load {
    std::function<bool()> isDone;
    std::function<float()> progress;
  };
  std::function<Load(int sceneIndex)> startLoad;  // empty: the engine's asynchronous scene load

 private:
  engine::Routine LoadAsynchronously(int sceneIndex);
};

}  // namespace game
