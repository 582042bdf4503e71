/*
 * Registers a painter that switches the profile on F3 and, while it is on, formats the engine's
 * figures as a text table over a dark panel. The painter holds no state of its own: whether it
 * shows is kept in the engine.
 */
#include "engine/render/profile_overlay.h"

#include <cstdio>
#include <string>

#include "engine/input/input.h"
#include "engine/render/font.h"
#include "engine/render/overlay.h"
#include "engine/runtime/engine.h"

namespace engine {
namespace {

constexpr int kProfileLayer = 300;  // over the UI and the ads

void PaintProfile(Scene&, Overlay& overlay) {
  Engine* engine = Engine::TryGet();
  if (!engine) return;
  // Read before the check below, so the key also works while the table is hidden.
  if (Input::GetKeyDown(Key::F3)) engine->SetProfileShown(!engine->ProfileShown());
  const Font* font = Font::Default();
  if (!engine->ProfileShown() || !font) return;
  const FrameProfile& profile = engine->Profile();
  std::string text = "phase          mean ms   max ms\n";
  char line[80];
  const auto add = [&](const char* name, const FrameProfile::Figures& f) {
    std::snprintf(line, sizeof line, "%-12s %8.3f %8.3f\n", name, f.MeanMs(), f.maxMs);
    text += line;
  };
  for (std::size_t i = 0; i < kPhaseCount; ++i) add(PhaseName(static_cast<Phase>(i)), profile.Of(static_cast<Phase>(i)));
  add("frame", profile.Frame());
  const glm::vec2 screen = overlay.ScreenSize();
  const float size = std::max(12.0f, screen.y / 60.0f);
  const glm::vec2 need = font->Measure(text, size);
  // y runs upward, so the panel hangs 8 units below the top edge; the extra 16 leaves 8 around the
  // text.
  const glm::vec2 max(8.0f + need.x + 16.0f, screen.y - 8.0f);
  const glm::vec2 min(8.0f, max.y - need.y - 16.0f);
  overlay.AddQuad(min, max, Color{0.0f, 0.0f, 0.0f, 0.7f});
  overlay.AddText(*font, text, min + 8.0f, max - 8.0f, size, TextAnchor::UpperLeft, Color{0.85f, 1.0f, 0.85f, 1.0f});
}

}  // namespace

void InstallProfileOverlay() {
  static const int id = OverlayPainters::Add(kProfileLayer, &PaintProfile);
  (void)id;
}

}  // namespace engine
