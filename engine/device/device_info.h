// Device information: memory sizes, and the graphics quality level the renderer reads.
#pragma once
#include <vector>

namespace engine {

class DeviceInfo {
 public:
  static constexpr int kQualityLevels = 5;  // 0 "Very Low" (cheapest) to 4 "Very High" (finest)
  static constexpr int kDefaultQuality = 2; // the project's own level, "Medium"
  static const char* QualityName(int level);
  // What each level draws is in engine/render/render_settings.h (QualityFor).

  virtual ~DeviceInfo() = default;
  virtual int SystemMemoryMB() const = 0;
  virtual int GraphicsMemoryMB() const = 0;  // 0 when the device does not say
  virtual int QualityLevel() const = 0;
  virtual void SetQualityLevel(int level) = 0;  // clamped to 0 .. kQualityLevels - 1; ignored once pinned

  // The player's own choice (the command line's --quality): sets the level, and from then on
  // the game's guess from the device's memory leaves it alone.
  void PinQualityLevel(int level) {
    pinned_ = false;
    SetQualityLevel(level);
    pinned_ = true;
  }
  bool QualityPinned() const { return pinned_; }

 protected:
  bool pinned_ = false;
};

// System memory from SDL. Graphics memory from the GL driver when a context is current and
// the driver reports it, or as the renderer sets it.
class DesktopDeviceInfo final : public DeviceInfo {
 public:
  int SystemMemoryMB() const override;
  int GraphicsMemoryMB() const override;
  int QualityLevel() const override { return quality_; }
  void SetQualityLevel(int level) override;
  void SetGraphicsMemoryMB(int mb) { graphicsMB_ = mb > 0 ? mb : 0; }

 private:
  int quality_ = kDefaultQuality;
  mutable int graphicsMB_ = -1;  // -1: not asked yet
};

// Sizes as a test sets them, and every quality change.
class RecordingDeviceInfo final : public DeviceInfo {
 public:
  int SystemMemoryMB() const override { return systemMB; }
  int GraphicsMemoryMB() const override { return graphicsMB; }
  int QualityLevel() const override { return quality; }
  void SetQualityLevel(int level) override;
  int systemMB = 4096;
  int graphicsMB = 1024;
  int quality = kDefaultQuality;
  std::vector<int> qualityChanges;  // each level asked for, before clamping
};

}  // namespace engine
