/*
 * Turns each ad placeholder into a bordered, filled box with an optional centred label; installing
 * registers the painter once, and the draw list's overlay pass then calls it.
 */
#include "engine/render/ad_overlay.h"

#include "engine/device/device.h"
#include "engine/render/font.h"
#include "engine/render/overlay.h"

namespace engine {
namespace {

void PaintAds(Scene&, Overlay& overlay) {
  const Font* font = Font::Default();
  for (const AdPlaceholder& ad : DeviceServices::GetAds().Placeholders(overlay.ScreenSize())) {
    const glm::vec2 min = ad.origin, max = ad.origin + ad.size;
    const float border = ad.kind == AdPlaceholder::Kind::Banner ? 2.0f : 4.0f;
    overlay.AddQuad(min, max, ad.border);
    // The fill lies over the border quad, inset on every side, so the border stays visible as a
    // frame.
    overlay.AddQuad(min + border, max - border, ad.fill);
    if (font && !ad.label.empty()) {
      const float size = ad.kind == AdPlaceholder::Kind::Banner ? ad.size.y * 0.4f : ad.size.y * 0.05f;
      overlay.AddText(*font, ad.label, min, max, size, TextAnchor::MiddleCenter, ad.text);
    }
  }
}

}  // namespace

void InstallAdOverlay() {
  // The static initializer runs once, so repeated calls add no second painter.
  static const int id = OverlayPainters::Add(OverlayPainters::kAdLayer, &PaintAds);
  (void)id;
}

}  // namespace engine
