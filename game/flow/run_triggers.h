// Three small components placed along the track and in the scene:
//   StartRun          a volume that starts an animation of some object when the bull runs in;
//   EndRunController  marks the end-of-run volume (the bull's rules and people test for it);
//   Reload            offers the reload of the active scene to a scene binding.
#pragma once
#include "engine/anim/animator.h"
#include "engine/scene/component.h"

namespace game {

class StartRun : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;  // receives "run" each time the bull enters

  void OnTriggerEnter(engine::Collider& other) override;
};

class EndRunController : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;  // logs "plyer for run" for the rig
};

class Reload : public engine::Component {
 public:
  // Loads the active scene anew by its name; nothing in code calls it.
  void reload();
};

}  // namespace game
