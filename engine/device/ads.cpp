/*
 * Holds what is being shown, a banner, an interstitial or both, and turns it into rectangles,
 * colours and labels when asked. The Show and Close calls only change that state; Placeholders
 * works out the layout afresh from the screen size it is given, so a resize needs no extra call.
 */
#include "engine/device/ads.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <utility>

namespace engine {

void PlaceholderAds::ShowBanner(AdPosition position, BannerSize size) {
  banner_ = true;
  position_ = position;
  size_ = size;
}

void PlaceholderAds::ShowInterstitial(std::function<void()> onClosed) {
  interstitial_ = true;
  onClosed_ = std::move(onClosed);
}

void PlaceholderAds::CloseInterstitial() {
  if (!interstitial_) return;
  interstitial_ = false;
  // The callback is moved out and the flag cleared before it runs, so it may show another
  // interstitial without that one's callback being lost.
  if (auto done = std::exchange(onClosed_, {})) done();
}

std::vector<AdPlaceholder> PlaceholderAds::Placeholders(glm::vec2 screen) const {
  std::vector<AdPlaceholder> out;
  screen = glm::max(screen, glm::vec2(1.0f));
  // Density-independent pixels: a phone's narrow side is about 360 of them.
  const float density = std::max(1.0f, std::min(screen.x, screen.y) / 360.0f);
  if (banner_) {
    AdPlaceholder b;
    b.kind = AdPlaceholder::Kind::Banner;
    if (size_ == BannerSize::SmartBanner) {
      // A 1080 by 1920 screen has density 3 and is 640 units tall, so the banner is 50 units, or
      // 150 pixels, high.
      const float tallDp = screen.y / density;
      const float heightDp = tallDp <= 400.0f ? 32.0f : tallDp <= 720.0f ? 50.0f : 90.0f;
      b.size = {screen.x, heightDp * density};
    } else {
      b.size = {std::min(screen.x, 320.0f * density), 50.0f * density};
    }
    b.origin = {(screen.x - b.size.x) * 0.5f, position_ == AdPosition::Bottom ? 0.0f : screen.y - b.size.y};
    b.fill = {0.93f, 0.93f, 0.9f, 1.0f};
    b.border = {0.85f, 0.1f, 0.55f, 1.0f};
    b.text = {0.2f, 0.2f, 0.2f, 1.0f};
    b.label = "TEST AD - placeholder banner";
    out.push_back(b);
  }
  // Added after the banner, so it is drawn over it.
  if (interstitial_) {
    AdPlaceholder i;
    i.kind = AdPlaceholder::Kind::Interstitial;
    i.origin = {0.0f, 0.0f};
    i.size = screen;
    i.fill = {0.08f, 0.08f, 0.1f, 0.92f};
    i.border = {0.85f, 0.1f, 0.55f, 1.0f};
    i.text = {1.0f, 1.0f, 1.0f, 1.0f};
    i.label = "TEST AD - placeholder interstitial - tap to close";
    out.push_back(i);
  }
  return out;
}

}  // namespace engine
