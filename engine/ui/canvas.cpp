#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/serialize/registry.h"
#include "engine/ui/ui_system.h"

namespace engine {

static const auto regCanvas = Register<Canvas>("Canvas")
                                  .Field("sortOrder", &Canvas::sortOrder)
                                  .Field("referenceResolution", &Canvas::referenceResolution)
                                  .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);

float Canvas::ScaleFactor(glm::vec2 screen) const {
  if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f) || !(screen.x > 0.0f) || !(screen.y > 0.0f)) return 1.0f;
  // Blend in log space, so a screen twice as wide and half as tall comes out at 1 for 0.5.
  const float match = std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.5f, 0.0f, 1.0f);
  const float lw = std::log2(screen.x / referenceResolution.x);
  const float lh = std::log2(screen.y / referenceResolution.y);
  return std::exp2(lw + (lh - lw) * match);
}

void Canvas::OnCreate() { UiSystem::Ensure(); }

}  // namespace engine
