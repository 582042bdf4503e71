#include "engine/device/device_info.h"

#include <algorithm>

#include "engine/platform/platform.h"

namespace engine {
namespace {
int QualityClamp(int level) { return std::clamp(level, 0, DeviceInfo::kQualityLevels - 1); }
}  // namespace

const char* DeviceInfo::QualityName(int level) {
  static constexpr const char* names[kQualityLevels] = {"Very Low", "Low", "Medium", "High", "Very High"};
  return names[QualityClamp(level)];
}

int DesktopDeviceInfo::SystemMemoryMB() const { return platform::SystemMemoryMB(); }

int DesktopDeviceInfo::GraphicsMemoryMB() const {
  if (graphicsMB_ > 0) return graphicsMB_;
  // Only a driver with a current context can say; ask once one exists.
  graphicsMB_ = platform::GraphicsMemoryMB();
  return graphicsMB_;
}

void DesktopDeviceInfo::SetQualityLevel(int level) {
  if (!pinned_) quality_ = QualityClamp(level);
}

void RecordingDeviceInfo::SetQualityLevel(int level) {
  // Logged before clamping and the pin check: 9 is kept as 9 while quality becomes 4.
  qualityChanges.push_back(level);
  if (!pinned_) quality = QualityClamp(level);
}

}  // namespace engine
