// A way from one scene to another: a click on `button`, and with `onEscape` the Escape key too
// (the key a desktop player reaches for to go back, and what a browser's back gesture arrives
// as), loads the scene named `scene` through the engine's scene loading, at the start of the next
// frame, as the run's own reloads do. The lobby's FREE RUN button and the free-run course's BACK
// button are such links.
#pragma once
#include <string>

#include "engine/scene/component.h"
#include "engine/ui/selectable.h"

namespace game {

class SceneLink : public engine::Component {
 public:
  engine::Ref<engine::Button> button;  // may be empty: then only the key leads there
  std::string scene;                   // a scene of the scene list, by name
  bool onEscape = false;

  void OnStart() override;  // adds the click listener
  void OnFrame() override;  // the Escape key
  // With `onEscape`, the platform's back gesture (a browser's back) is wanted while enabled.
  void OnEnable() override;
  void OnDisable() override;

  // Asks for the scene; false (the engine logs why) when the build has no scene of that name.
  // Asking again before the load happens changes nothing.
  bool Follow();

 private:
  bool wantsBack_ = false;
};

}  // namespace game
