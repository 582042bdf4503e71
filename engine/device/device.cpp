/*
 * Owns one service of each kind for the whole program and hands out references to them. A getter
 * creates the desktop version when its slot is empty, while Install and UseRecording put another
 * in place, normally before the first use. Replacing a service destroys the old one, so a
 * reference fetched earlier must not be used afterwards.
 */
#include "engine/device/device.h"

namespace engine {
namespace {

struct Installed {
  std::unique_ptr<Haptics> haptics;
  std::unique_ptr<Ads> ads;
  std::unique_ptr<Analytics> analytics;
  std::unique_ptr<NotificationScheduler> notifications;
  std::unique_ptr<DeviceInfo> info;
};
Installed& I() {
  // Built on the first call, so it is ready even for code that runs during static initialisation.
  static Installed installed;
  return installed;
}

template <class Desktop, class Interface>
Interface& OrDesktop(std::unique_ptr<Interface>& slot) {
  if (!slot) slot = std::make_unique<Desktop>();
  return *slot;
}

template <class Recording, class Interface>
Recording& InstallRecording(std::unique_ptr<Interface>& slot) {
  auto owned = std::make_unique<Recording>();
  // Taken before the move, which leaves owned null; the object itself stays where it is.
  Recording& ref = *owned;
  slot = std::move(owned);
  return ref;
}

}  // namespace

Haptics& DeviceServices::GetHaptics() { return OrDesktop<DesktopHaptics>(I().haptics); }
Ads& DeviceServices::GetAds() { return OrDesktop<PlaceholderAds>(I().ads); }
Analytics& DeviceServices::GetAnalytics() { return OrDesktop<DesktopAnalytics>(I().analytics); }
NotificationScheduler& DeviceServices::GetNotifications() {
  return OrDesktop<DesktopNotificationScheduler>(I().notifications);
}
DeviceInfo& DeviceServices::GetInfo() { return OrDesktop<DesktopDeviceInfo>(I().info); }

// Installing null empties the slot, and the next getter call fills it with the desktop service
// again.
void DeviceServices::Install(std::unique_ptr<Haptics> service) { I().haptics = std::move(service); }
void DeviceServices::Install(std::unique_ptr<Ads> service) { I().ads = std::move(service); }
void DeviceServices::Install(std::unique_ptr<Analytics> service) { I().analytics = std::move(service); }
void DeviceServices::Install(std::unique_ptr<NotificationScheduler> service) { I().notifications = std::move(service); }
void DeviceServices::Install(std::unique_ptr<DeviceInfo> service) { I().info = std::move(service); }

RecordingDevice DeviceServices::UseRecording() {
  Installed& i = I();
  return {InstallRecording<RecordingHaptics>(i.haptics), InstallRecording<RecordingAds>(i.ads),
          InstallRecording<RecordingAnalytics>(i.analytics), InstallRecording<RecordingNotifications>(i.notifications),
          InstallRecording<RecordingDeviceInfo>(i.info)};
}

// Destroys the services held now; desktop ones are created again on demand.
void DeviceServices::Reset() { I() = Installed{}; }

}  // namespace engine
