#include "game/level/build_nav.h"

#include "engine/serialize/registry.h"
#include "game/core/require.h"

namespace game {

static const auto registeredBuildNav = engine::Register<BuildNav>("BuildNav").Field("surface", &BuildNav::surface);

void BuildNav::OnCreate() { surface->BuildNavMesh(); }

void BuildNav::ActivateLinks() { Require<engine::NavMeshLink>(GetObject(), "NavMeshLink").SetEnabled(true); }

}  // namespace game
