// Ads: a banner and an interstitial. There is no ad network here: the desktop service shows
// clearly marked placeholders. It draws nothing itself; Placeholders() says what to draw and
// where, for the UI to put on top of everything. The interstitial stays until CloseInterstitial
// (the app closes it on a tap or Escape).
#pragma once
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/scene/color.h"

namespace engine {

enum class AdPosition { Top, Bottom };
enum class BannerSize {
  SmartBanner,  // the screen's full width; 32, 50 or 90 density-independent pixels high
  Banner,       // 320 by 50 density-independent pixels, centred
};

struct AdPlaceholder {
  enum class Kind { Banner, Interstitial } kind = Kind::Banner;
  glm::vec2 origin{0.0f};  // bottom-left corner in screen pixels (origin bottom-left, y up)
  glm::vec2 size{0.0f};
  Color fill, border, text;
  std::string label;
};

class Ads {
 public:
  virtual ~Ads() = default;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ShowBanner(AdPosition position, BannerSize size) = 0;
  virtual void HideBanner() = 0;
  virtual bool IsBannerOnScreen() const = 0;
  // `onClosed`, if given, runs when the interstitial is closed.
  virtual void ShowInterstitial(std::function<void()> onClosed = {}) = 0;
  virtual bool IsInterstitialShowing() const = 0;
  virtual void CloseInterstitial() = 0;
  // What to draw over the game for a screen of that size, back to front.
  virtual std::vector<AdPlaceholder> Placeholders(glm::vec2 screen) const = 0;
};

// The desktop service: placeholders, no network.
class PlaceholderAds : public Ads {
 public:
  void Initialize() override { initialized_ = true; }
  bool IsInitialized() const override { return initialized_; }
  void ShowBanner(AdPosition position, BannerSize size) override;
  void HideBanner() override { banner_ = false; }
  bool IsBannerOnScreen() const override { return banner_; }
  void ShowInterstitial(std::function<void()> onClosed = {}) override;
  bool IsInterstitialShowing() const override { return interstitial_; }
  void CloseInterstitial() override;
  std::vector<AdPlaceholder> Placeholders(glm::vec2 screen) const override;

 private:
  bool initialized_ = false;
  bool banner_ = false;
  AdPosition position_ = AdPosition::Bottom;
  BannerSize size_ = BannerSize::SmartBanner;
  bool interstitial_ = false;
  std::function<void()> onClosed_;
};

// The placeholder service, with a record of every request for tests.
class RecordingAds final : public PlaceholderAds {
 public:
  struct BannerRequest {
    AdPosition position;
    BannerSize size;
  };
  void Initialize() override {
    ++initializeCount;
    PlaceholderAds::Initialize();
  }
  void ShowBanner(AdPosition position, BannerSize size) override {
    banners.push_back({position, size});
    PlaceholderAds::ShowBanner(position, size);
  }
  void ShowInterstitial(std::function<void()> onClosed = {}) override {
    ++interstitialCount;
    PlaceholderAds::ShowInterstitial(std::move(onClosed));
  }
  int initializeCount = 0;
  std::vector<BannerRequest> banners;
  int interstitialCount = 0;
};

}  // namespace engine
