// Put by the template spawner on every copy it makes. It reports the copy's destruction back to
// the spawner, whatever destroys it, and destroys an effect copy itself once the copy's particles
// have died out.
#pragma once
#include "engine/assets/asset_loader.h"
#include "engine/scene/component.h"
#include "game/core/event.h"

namespace game {

class NotifyOnDestroy : public engine::Component {
 public:
  // Raised on destruction with the catalogue entry the copy was made from and this notifier.
  Event<const engine::AssetReference&, NotifyOnDestroy&> Destroyed;
  engine::AssetReference AssetReference;  // set by the spawner

  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;
};

}  // namespace game
