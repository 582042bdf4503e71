// The frame's profile: how long each phase of Engine::Frame took, as a mean and a worst case
// over the run. The phases are the frame's script, in order:
//
//   input        services read the window's events and the player's fingers
//   loading      a requested scene load (most frames: nothing)
//   starts       before-first-frame steps; asset completions and the frame's touches arrive
//                between two start passes, so what they make starts in this frame
//   fixedSteps   zero or more fixed steps: fixed-step components, then the physics step with its
//                trigger and contact callbacks; then the physics poses are interpolated
//   frameSteps   per-frame steps
//   routines     routines waiting for the next frame or for seconds, then due delayed calls
//   animation    animators advance
//   lateSteps    after-frame steps
//   drawing      authoring guides and the renderer (nothing headless)
//   endOfFrame   routines waiting for the end of the frame
//   destruction  objects and components destroyed this frame go
//   services     the services' end of frame (the frame clock's sound, the autopilot)
//
// "frame" is the whole of Engine::Frame. Times are wall-clock milliseconds.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>

namespace engine {

enum class Phase : std::uint8_t {
  Input, Loading, Starts, FixedSteps, FrameSteps, Routines, Animation, LateSteps, Drawing, EndOfFrame,
  Destruction, Services, Count
};
inline constexpr std::size_t kPhaseCount = static_cast<std::size_t>(Phase::Count);
const char* PhaseName(Phase phase);  // "input", "fixedSteps", ... as --report writes them

class FrameProfile {
 public:
  struct Figures {
    std::uint64_t count = 0;  // times measured
    double totalMs = 0.0;
    double maxMs = 0.0;
    double MeanMs() const { return count ? totalMs / static_cast<double>(count) : 0.0; }
    void Add(double ms);
  };

  void Add(Phase phase, double ms) { phases_[static_cast<std::size_t>(phase)].Add(ms); }
  void AddFrame(double ms) { frame_.Add(ms); }
  const Figures& Of(Phase phase) const { return phases_[static_cast<std::size_t>(phase)]; }
  const Figures& Frame() const { return frame_; }
  void Reset() { *this = {}; }

 private:
  std::array<Figures, kPhaseCount> phases_{};
  Figures frame_;
};

// Milliseconds since it was made, or since its last lap.
class Stopwatch {
 public:
  double Ms() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }
  // The milliseconds since the last lap (or since it was made), and the next lap starts: one
  // clock read ends a phase and begins the next.
  double Lap() {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start_).count();
    start_ = now;
    return ms;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
};

}  // namespace engine
