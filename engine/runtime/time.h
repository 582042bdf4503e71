// Frame timing. The engine writes these values at the start of every frame (and of every fixed
// step); gameplay code only reads them.
#pragma once
#include <cstdint>

namespace engine {

struct Time {
  static constexpr float kFixedStep = 0.02f;  // seconds per physics step
  // The longest frame the game clock advances by: after a stall (a window drag, a debugger) the
  // game catches up by at most this much, so it never runs hundreds of physics steps at once.
  // Engine::Frame is the one place it is applied.
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;

  static inline float deltaTime = 0.0f;          // scaled seconds since the last frame; the fixed step inside a fixed step
  static inline float unscaledDeltaTime = 0.0f;  // real seconds since the last frame
  static inline float fixedDeltaTime = kFixedStep;
  static inline float timeScale = 1.0f;          // the game never changes it
  static inline double time = 0.0;               // scaled seconds since the scene clock started
  static inline double unscaledTime = 0.0;       // real seconds of frames since start-up
  static inline double realtimeSinceStartup = 0.0;
  static inline std::uint64_t frameCount = 0;    // the current frame's number: 1 in the first frame
  static inline bool inFixedStep = false;
};

}  // namespace engine
