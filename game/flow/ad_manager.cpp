#include "game/flow/ad_manager.h"

#include "engine/device/device.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredAdManager = engine::Register<AdManager>("AdManager");

void AdManager::OnStart() {
  if (!engine::DeviceServices::GetAds().IsBannerOnScreen()) ShowBanner();
}

void AdManager::ShowBanner() {
  engine::DeviceServices::GetAds().ShowBanner(engine::AdPosition::Bottom, engine::BannerSize::SmartBanner);
}

}  // namespace game
