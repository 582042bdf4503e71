// The placeholder banner is drawn at the bottom of the screen once the ads service shows it.
#include <gtest/gtest.h>

#include "engine/device/device.h"
#include "engine/render/ad_overlay.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/render_settings.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

TEST(AdOverlayTest, BannerShowsAtTheBottomOnlyWhileOnScreen) {
  Engine engine;
  Renderer& r = Renderer::Start(testing_support::Offscreen(360, 640));
  ASSERT_TRUE(r.Ready()) << r.Error();
  engine.RegisterScene("S", [](Scene&) {});
  engine.LoadSceneNow("S");
  DeviceServices::Reset();
  Ads& ads = DeviceServices::GetAds();
  ads.Initialize();

  engine.Frame();
  // Column 180 is the middle of the 360-pixel width and row 640 - 5 = 635 lies just above the
  // bottom edge, so this point falls inside a banner drawn there.
  const Color before = r.Capture().At(180, 640 - 5);
  ads.ShowBanner(AdPosition::Bottom, BannerSize::SmartBanner);
  engine.Frame();
  const Color banner = r.Capture().At(180, 640 - 5);
  EXPECT_FALSE(testing_support::Near(before, banner, 0.05f)) << testing_support::Show(banner);
  // The top is compared with the earlier bottom sample, which works because the scene is empty and
  // the background is expected to look alike at both ends.
  EXPECT_TRUE(testing_support::Near(r.Capture().At(180, 5), before, 0.02f)) << "the banner stays at the bottom";
  ads.HideBanner();
  engine.Frame();
  EXPECT_TRUE(testing_support::Near(before, r.Capture().At(180, 640 - 5), 0.02f));
  DeviceServices::Reset();
}

// The banner's label stays inside the banner on every phone width, at a size still readable, and
// keeps its full size where it fits.
TEST(AdOverlayTest, BannerLabelFitsEveryPhoneWidth) {
  const Font* font = Font::Default();
  ASSERT_NE(font, nullptr);
  DeviceServices::Reset();
  Ads& ads = DeviceServices::GetAds();
  ads.Initialize();
  ads.ShowBanner(AdPosition::Bottom, BannerSize::SmartBanner);
  const glm::vec2 screens[] = {{320, 480}, {320, 568}, {360, 640}, {375, 812}, {414, 896},  {540, 960},
                               {720, 1280}, {768, 1024}, {1080, 1920}, {1080, 2340}, {1440, 2560}, {1440, 3200}};
  for (const glm::vec2 screen : screens) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    const auto ads_shown = ads.Placeholders(screen);
    ASSERT_EQ(ads_shown.size(), 1u);
    const AdPlaceholder& banner = ads_shown[0];
    const float size = PlaceholderTextSize(*font, banner.label, banner.size, true);
    const glm::vec2 text = font->Measure(banner.label, size);
    EXPECT_LE(text.x, PlaceholderTextRoom(banner.size, true) + 0.5f) << "runs off the sides";
    EXPECT_LE(text.x, banner.size.x - 16.0f);
    EXPECT_LE(size, banner.size.y * 0.4f + 1e-3f) << "never larger than it was made";
    EXPECT_GE(size, 10.0f) << "too small to read";
  }
  // A wide, short banner has room: the label is not shrunk.
  const glm::vec2 wide{2000, 50};
  EXPECT_FLOAT_EQ(PlaceholderTextSize(*font, "TEST AD", wide, true), 20.0f);
  DeviceServices::Reset();
}
