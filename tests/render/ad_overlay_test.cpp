// The placeholder banner is drawn at the bottom of the screen once the ads service shows it.
#include <gtest/gtest.h>

#include "engine/device/device.h"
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
