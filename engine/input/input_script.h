// Input scripts: a timeline of touches, taps and keys that headless runs and tests replay.
//
// One JSON object per line; empty lines and lines starting with '#' are skipped. Each line says
// when, with exactly one of:
//   "frame": N        the script's frame N; frame 0 is the first frame after the script loads
//   "time": S         the first frame that begins at least S seconds of unscaled time after frame 0
// and what, with exactly one of:
//   "down": [x, y]                       a finger goes down at pixel (x, y)
//   "move": [x, y]                       the finger moves to (x, y)
//   "up": [x, y] or true                 the finger lifts, at (x, y) or where it is
//   "cancel": true                       the system takes the finger away (phase Canceled)
//   "drag": {"from": [x, y], "by": [dx, dy], "frames": N}   ("to": [x, y] instead of "by")
//                                        down at "from", then N frames of even moves (default 10),
//                                        then up in the frame after the last move
//   "tap": "ObjectName"                  down on the centre of the widget whose object has that
//                                        name (asked of the UI's widget locator when the line is
//                                        due), up in the frame after
//   "tap": [x, y]                        the same at a pixel
//   "press": "Space"                     a key goes down, and up in the frame after
//   "keyDown": "Left" / "keyUp": "Left"  a key held from one line to another
//   "pickup": "Horn"                     the bull picks up one item of that kind, counted as the
//                                        game's own pick-up rule counts it (a testing aid)
// "finger": K (0 to 9, default 0) picks the finger of a touch action. Keys are Space, Escape,
// F1, Left, Right, Up, Down, A, D, W, S, H, Enter, C, L and P. Pixels have their origin at the
// bottom-left of the screen, y up. Lines due in the same frame play in file order.
//
//   # lift-off: tap play, steer right, then jump
//   {"frame": 0, "tap": "PlayButton"}
//   {"frame": 30, "drag": {"from": [360, 400], "by": [200, 0], "frames": 20}}
//   {"time": 2.5, "press": "Space"}
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace engine {

struct InputAction {
  enum class Kind { Down, Move, Up, Cancel, Drag, Tap, TapAt, Press, KeyDown, KeyUp, Pickup };
  Kind kind = Kind::Down;
  int finger = 0;
  glm::vec2 position{0.0f};      // down, move, up (when hasPosition), tap at, drag start
  glm::vec2 offset{0.0f};        // drag: the whole movement
  bool hasPosition = false;      // up: lift where given, not where the finger is
  int frames = 10;               // drag: frames of movement
  std::string widget;            // tap: the widget's object name; pickup: the item
  Key key = Key::Space;
};

struct InputScriptLine {
  int line = 0;                  // 1-based, for messages
  bool byTime = false;
  std::int64_t frame = 0;
  double time = 0.0;
  InputAction action;
};

inline constexpr int kMaxScriptFinger = 9;
inline constexpr int kMaxDragFrames = 100000;
inline constexpr std::size_t kMaxScriptBytes = 4u << 20;

// The lines of a script in file order, or nullopt with `error` set to one line naming the
// source, the line number and what was expected.
std::optional<std::vector<InputScriptLine>> ParseInputScript(std::string_view text, std::string_view sourceName,
                                                             std::string& error);

}  // namespace engine
