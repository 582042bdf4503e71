#include "game/level/notify_on_destroy.h"

#include "engine/serialize/registry.h"

namespace game {

static const auto reg =
    engine::Register<NotifyOnDestroy>("NotifyOnDestroy").Field("AssetReference", &NotifyOnDestroy::AssetReference);

void NotifyOnDestroy::OnStart() {}

void NotifyOnDestroy::OnFrame() {}

void NotifyOnDestroy::OnDestroy() {
  if (Destroyed.Count() > 0) Destroyed.Invoke(AssetReference, *this);
}

}  // namespace game
