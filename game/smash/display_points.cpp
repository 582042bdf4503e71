#include "game/smash/display_points.h"

#include "engine/serialize/registry.h"

namespace game {

static const auto registeredDisplayPoints = engine::Register<DisplayPoints>("DisplayPoints").Field("textHolder", &DisplayPoints::textHolder);

void DisplayPoints::ActivateIt() { textHolder->SetActive(true); }

}  // namespace game
