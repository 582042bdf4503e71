// Recording what enters the engine from outside, frame by frame, and playing it back.
//
// Everything that decides a session's course besides its seed, settings and content reaches the
// engine through a few doors: the length each frame is asked to last (Engine::Frame), fingers and
// keys however they arrive (a window's events, a script, the autopilot's or a test's pushes), the
// pick-ups a script counts, focus, the screen's size and the authoring view. A recorder installed
// here sees each of them as one InputEvent, in the order they happen, already turned into what
// the engine keeps (screen pixels, finger sources, keys that really changed), whatever platform
// produced them. Playback feeds such events back in place of every live source.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {

struct InputEvent {
  enum class Kind : std::uint8_t {
    Down,       // a finger goes down at `position` (a repeated down moves it)
    Move,       // the finger moves to `position`
    Up,         // the finger lifts, at `position` when `hasPosition`, else where it is
    Cancel,     // the system takes the finger away
    CancelAll,  // every finger is taken away (the window lost focus)
    KeyDown,    // `key` goes down (it was up)
    KeyUp,      // `key` goes up (it was down)
    Pickup,     // a pick-up of the item `text` is counted
    Error,      // the input logged the error line `text` (a scripted tap found no widget)
    Focus,      // the application gains (`on`) or loses focus
    Screen,     // the screen becomes `position` pixels wide and high
    Authoring,  // the authoring view goes on or off
  };
  InputEvent() = default;
  explicit InputEvent(Kind k) : kind(k) {}
  Kind kind = Kind::Down;
  // Which finger: 0 to 9 the numbered fingers of scripts and pushes, -1 the mouse, 10 and up any
  // other source (a touch screen's fingers), the lowest number from 10 up that no listed touch has.
  int source = 0;
  glm::vec2 position{0.0f};
  bool hasPosition = false;
  Key key = Key::Space;
  bool on = false;
  std::string text;
};

// Sees a session's frames and input as they happen. Main thread only.
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  // A frame begins that was asked to last `unscaledSeconds`, as given to Engine::Frame (before
  // the engine bounds it). Events from here on belong to this frame.
  virtual void FrameStarts(float unscaledSeconds) = 0;
  virtual void Event(const InputEvent& event) = 0;
};

class InputRecording {
 public:
  static constexpr int kMouseSource = -1;
  static constexpr int kFirstOtherSource = 10;

  // nullptr stops recording. The recorder must outlive its installation.
  static void SetRecorder(InputRecorder* recorder);
  static InputRecorder* Recorder();
  // What the engine's doors call; nothing happens without a recorder.
  static void Note(const InputEvent& event);

  // Playback: from now on input comes only from Queue. Scripts are refused and pushed input is
  // dropped, so an autopilot may play along to keep its counts without touching anything.
  static void StartPlayback();
  static bool PlayingBack();
  // The events of the next frame; its Input::BeginFrame applies them in order.
  static void Queue(std::vector<InputEvent> events);
};

}  // namespace engine
