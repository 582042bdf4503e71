#include "game/level/notify_on_destroy.h"

#include "engine/runtime/engine.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredNotifyOnDestroy =
    engine::Register<NotifyOnDestroy>("NotifyOnDestroy").Field("AssetReference", &NotifyOnDestroy::AssetReference);

void NotifyOnDestroy::OnStart() { ps = engine::Ref<engine::ParticleSystem>(GetComponent<engine::ParticleSystem>()); }

void NotifyOnDestroy::OnFrame() {
  // A copy without a particle system (a level) lives until something else destroys it.
  if (engine::ParticleSystem* system = ps.Get(); system && !system->IsAlive(true)) engine::Destroy(GetObject());
}

void NotifyOnDestroy::OnDestroy() {
  if (Destroyed.Count() > 0) Destroyed.Invoke(AssetReference, *this);
}

}  // namespace game
