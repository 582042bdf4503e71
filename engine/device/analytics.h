// Analytics: the game only initialises it. Nothing leaves the machine.
#pragma once

namespace engine {

class Analytics {
 public:
  // Needed because the services are owned and deleted through a pointer to this interface.
  virtual ~Analytics() = default;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
};

class DesktopAnalytics final : public Analytics {
 public:
  void Initialize() override { initialized_ = true; }
  bool IsInitialized() const override { return initialized_; }

 private:
  bool initialized_ = false;
};

class RecordingAnalytics final : public Analytics {
 public:
  // Counts repeated calls too, so a test can tell one start-up call from several; IsInitialized
  // follows from the count.
  void Initialize() override { ++initializeCount; }
  bool IsInitialized() const override { return initializeCount > 0; }
  int initializeCount = 0;
};

}  // namespace engine
