/*
 * Registers TileOrigin during static initialisation, so the test templates can carry it and its
 * templateName.
 */
#include "tests/game/level/level_fixtures.h"

#include "engine/serialize/registry.h"

namespace level_test {

static const auto reg = engine::Register<TileOrigin>("TileOrigin").Field("templateName", &TileOrigin::templateName);

}  // namespace level_test
