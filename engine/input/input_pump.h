// Starts input frames for runs without a window: calls Input::BeginFrame at the start of every
// engine frame unless someone else (the window) already did since the last one. Input adds it
// to the running engine when a script loads or a test pushes a touch; its going resets Input.
#pragma once
#include <cstdint>

#include "engine/runtime/engine.h"

namespace engine {

class InputPump : public System {
 public:
  InputPump();
  ~InputPump() override;
  void FrameBegin() override;
  // The pump of the running engine, added when missing; nullptr without an engine.
  static InputPump* Ensure();

 private:
  std::uint64_t lastSerial_;
};

}  // namespace engine
