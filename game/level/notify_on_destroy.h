// Put by the template spawner on every copy it makes. It reports the copy's destruction back to
// the spawner, whatever destroys it, and destroys an effect copy itself once the copy's particles
// have died out.
#pragma once
#include "engine/assets/asset_loader.h"
#include "engine/render/particle_system.h"
#include "engine/scene/component.h"
#include "game/core/event.h"

namespace game {

class NotifyOnDestroy : public engine::Component {
 public:
  // Raised on destruction with the catalogue entry the copy was made from and this notifier.
  Event<const engine::AssetReference&, NotifyOnDestroy&> Destroyed;
  engine::AssetReference AssetReference;  // set by the spawner

  void OnStart() override;   // finds the copy's particle system, if its root has one
  void OnFrame() override;   // destroys the copy once that system and its children are dead
  void OnDestroy() override;

 private:
  engine::Ref<engine::ParticleSystem> ps;
};

}  // namespace game
