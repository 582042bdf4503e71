// The device services as gameplay reaches them: one of each, the desktop implementation unless
// something else was installed. Tests install the recording ones:
//
//   auto& device = engine::DeviceServices::UseRecording();
//   ...                                     // play
//   EXPECT_EQ(device.haptics.pulses.size(), 2u);
//   engine::DeviceServices::Reset();        // back to the desktop ones on next use
//
// Main thread only. A service installed stays until replaced or Reset, across scenes and
// engines; a reference taken from a getter is valid until then.
#pragma once
#include <memory>

#include "engine/device/ads.h"
#include "engine/device/analytics.h"
#include "engine/device/device_info.h"
#include "engine/device/haptics.h"
#include "engine/device/notifications.h"

namespace engine {

struct RecordingDevice {
  RecordingHaptics& haptics;
  RecordingAds& ads;
  RecordingAnalytics& analytics;
  RecordingNotifications& notifications;
  RecordingDeviceInfo& info;
};

class DeviceServices {
 public:
  static Haptics& GetHaptics();
  static Ads& GetAds();
  static Analytics& GetAnalytics();
  static NotificationScheduler& GetNotifications();  // desktop: DesktopNotificationScheduler::DefaultPath()
  static DeviceInfo& GetInfo();

  static void Install(std::unique_ptr<Haptics> service);
  static void Install(std::unique_ptr<Ads> service);
  static void Install(std::unique_ptr<Analytics> service);
  static void Install(std::unique_ptr<NotificationScheduler> service);
  static void Install(std::unique_ptr<DeviceInfo> service);

  // Installs a fresh recording service of every kind and returns them.
  static RecordingDevice UseRecording();
  // Drops every installed service; the desktop ones are made again when next asked for.
  static void Reset();
};

}  // namespace engine
