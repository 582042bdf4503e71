/*
 * Requests the load of sceneIndex and returns at once, keeping no handle with which to follow its
 * progress.
 */
#include "game/flow/load_scene_by_index.h"

#include "engine/assets/asset_loader.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto reg =
    engine::Register<LoadSceneByIndex>("LoadSceneByIndex").Field("sceneIndex", &LoadSceneByIndex::sceneIndex);

void LoadSceneByIndex::OnStart() { engine::LoadSceneAsync(sceneIndex); }

}  // namespace game
