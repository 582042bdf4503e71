#include "game/level/all_level_objects.h"

#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredAllLevelObjects = engine::Register<AllLevelObjects>("AllLevelObjects")
                            .Field("rampVehicles", &AllLevelObjects::rampVehicles)
                            .Field("humans", &AllLevelObjects::humans)
                            .Field("horns", &AllLevelObjects::horns)
                            .Field("vehicles", &AllLevelObjects::vehicles)
                            .Field("spectators", &AllLevelObjects::spectators)
                            .Field("destructables", &AllLevelObjects::destructables)
                            .Field("effects", &AllLevelObjects::effects);

void AllLevelObjects::OnCreate() { instance = engine::Ref<AllLevelObjects>(this); }

// Tries the registered instance, then the hierarchy under the user's root, then the whole scene.
// The two searches serve a user that asks before OnCreate has registered one; the last result is
// returned unchecked.
AllLevelObjects* AllLevelObjects::ForUse(engine::Object& user) {
  if (AllLevelObjects* registered = instance.Get()) return registered;
  if (auto* near = user.Root().GetComponentInChildren<AllLevelObjects>()) return near;
  return user.GetScene().FindComponent<AllLevelObjects>();
}

}  // namespace game
