// Haptics: short vibrations of the device. On a desktop the first connected game controller
// rumbles; without one there is nothing to feel, but every pulse is still counted.
#pragma once
#include <vector>

namespace engine {

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void Pulse(int milliseconds) = 0;  // one vibration; below 1 ms counts as 1 ms
  virtual int PulseCount() const = 0;        // pulses asked for since this service began
};

class DesktopHaptics final : public Haptics {
 public:
  DesktopHaptics();
  ~DesktopHaptics() override;
  void Pulse(int milliseconds) override;
  int PulseCount() const override { return count_; }
  bool HasController() const { return controller_ != nullptr; }

 private:
  void FindController();
  void* controller_ = nullptr;  // SDL_GameController*
  bool sdlReady_ = false;
  int count_ = 0;
};

// Keeps every pulse for tests.
class RecordingHaptics final : public Haptics {
 public:
  void Pulse(int milliseconds) override { pulses.push_back(milliseconds < 1 ? 1 : milliseconds); }
  int PulseCount() const override { return static_cast<int>(pulses.size()); }
  std::vector<int> pulses;  // durations in ms, in order
};

}  // namespace engine
