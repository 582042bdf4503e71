#include "engine/render/ad_overlay.h"

#include <algorithm>

#include "engine/device/device.h"
#include "engine/render/font.h"
#include "engine/render/overlay.h"

namespace engine {

float PlaceholderTextRoom(glm::vec2 box, bool banner) {
  const float margin = banner ? std::max(8.0f, box.y * 0.25f) : box.x * 0.06f;
  return std::max(0.0f, box.x - 2.0f * margin);
}

float PlaceholderTextSize(const Font& font, std::string_view label, glm::vec2 box, bool banner) {
  const float size = banner ? box.y * 0.4f : box.y * 0.05f;
  const float width = font.Measure(label, size).x;
  const float room = PlaceholderTextRoom(box, banner);
  return width > room && width > 0.0f ? size * room / width : size;
}

namespace {

void PaintAds(Scene&, Overlay& overlay) {
  const Font* font = Font::Default();
  for (const AdPlaceholder& ad : DeviceServices::GetAds().Placeholders(overlay.ScreenSize())) {
    const glm::vec2 min = ad.origin, max = ad.origin + ad.size;
    const float border = ad.kind == AdPlaceholder::Kind::Banner ? 2.0f : 4.0f;
    overlay.AddQuad(min, max, ad.border);
    overlay.AddQuad(min + border, max - border, ad.fill);
    if (font && !ad.label.empty()) {
      const float size = PlaceholderTextSize(*font, ad.label, ad.size, ad.kind == AdPlaceholder::Kind::Banner);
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
