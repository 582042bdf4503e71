// Input as gameplay code reads it: touches, the space key, named axes and buttons.
// Live input comes from the platform's events, which the window's pump feeds in; headless runs and
// tests replay a script instead. Positions are in pixels, origin at the bottom-left of the
// screen, y up; a mouse drag acts as finger 0.
//
// One input frame lasts from one BeginFrame to the next. Within it every touch shows one phase:
// Began in the frame its finger went down, Moved when it moved, Stationary when it held still,
// Ended or Canceled in the frame it went, after which it is no longer listed. A finger that goes
// down and up inside one frame still shows Began, and Ended in the frame after.
//
// Who calls BeginFrame: the window, once per frame before it feeds that frame's events.
// Without a window (headless runs, tests), loading a script or pushing a touch adds the InputPump
// service to the running engine, which calls BeginFrame at the start of every engine frame.
#pragma once
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

// Keys gameplay reads. Letters are by position on the keyboard (WASD stays WASD on any layout).
enum class Key { Space, Escape, F1, Left, Right, Up, Down, A, D, W, S, H, Enter, C, L, P, F2, F3 };

const char* TouchPhaseName(TouchPhase phase);   // "Began", "Moved", ...
const char* KeyName(Key key);                   // "Space", "Left", "A", ...
std::optional<Key> KeyFromName(std::string_view name);

class Input {
 public:
  static int TouchCount();
  static Touch GetTouch(int index);          // a Fault when index is out of range
  static bool GetKeyDown(Key key);           // pressed this frame
  static bool GetKey(Key key);               // held
  static bool GetKeyUp(Key key);             // released this frame
  // "Horizontal": arrows left/right and A/D; "Vertical": arrows up/down and W/S. -1, 0 or 1;
  // opposite keys held together cancel out. Any other name reads 0 and logs one error.
  static float GetAxis(std::string_view name);
  static bool GetButtonDown(std::string_view name);   // "Jump": the space key
  static bool GetButton(std::string_view name);
  static glm::vec2 ScreenSize();             // pixels
  static void SetScreenSize(glm::vec2 size); // sizes below one pixel become one pixel

  // ---- feeding (engine side) ----
  static void BeginFrame();                  // called once at the start of every frame
  // What a platform's event pump reports (engine/platform/). Positions in Input's pixels.
  // A finger is known by its device and its number there; Stationary is ignored.
  static void FeedFinger(std::int64_t device, std::int64_t finger, glm::vec2 position, TouchPhase phase);
  static void FeedMouse(glm::vec2 position, TouchPhase phase);  // the left button: one finger
  static void FeedKey(Key key, bool pressed);                   // not for a key's repeats
  static void FeedFocusLost();  // what was held never reports its release: cancelled, released
  // The platform's back gesture (a browser's back button or swipe) arrives as an Escape press
  // while at least one holder wants it; with none, the gesture does what it always does there
  // (a browser leaves the page). Each WantBackGesture(true) is matched by one (false).
  static void WantBackGesture(bool want);
  static bool BackGestureWanted();
  // The desktop's pump: an SDL_Event* turned into the calls above (engine/platform/desktop/).
  static void FeedSdlEvent(const void* sdlEvent);
  // Lets scripted taps aim at a widget by its object's name; the UI installs it. It returns
  // the widget's centre in screen pixels, or nullopt when no shown widget has that name.
  using WidgetLocator = std::function<std::optional<glm::vec2>(std::string_view objectName)>;
  static void SetWidgetLocator(WidgetLocator locator);
  // Where the installed locator puts a widget; nullopt without a locator or widget.
  static std::optional<glm::vec2> LocateWidget(std::string_view objectName);
  static std::uint64_t FrameSerial();        // BeginFrame calls so far
  // Counts a scripted pick-up ({"pickup": "Horn"}) the way the game's own pick-up rule would;
  // the game installs it. It returns false, having logged why, for an item it does not know.
  using PickupHandler = std::function<bool(std::string_view item)>;
  static void SetPickupHandler(PickupHandler handler);

  // ---- scripted input (headless runs and tests) ----
  // A script is a timeline in JSON lines; engine/input/input_script.h documents the format.
  // A bad script is refused whole: one error line names the source, the line and what was
  // expected, and the script that was playing, if any, goes on. Events are due from the next
  // BeginFrame on, which counts as the script's frame 0 and time 0.
  static bool LoadScript(std::string_view text, std::string_view sourceName = "input script");
  // Reads the player's own script file (the command line names it).
  static bool LoadScriptFile(const std::string& path);
  static bool ScriptPlaying();               // a script has events or gestures left
  static void StopScript();

  // Programmatic fingers and keys for tests. Each takes effect at the next BeginFrame, in the
  // order pushed. Finger numbers are shared with scripts; a finger's id is the lowest free one.
  static void PushTouchDown(int finger, glm::vec2 position);
  static void PushTouchMove(int finger, glm::vec2 position);
  static void PushTouchUp(int finger);
  static void PushTouchCancel(int finger);
  static void PushTap(std::string_view widgetName);  // down on the widget, up a frame later
  static void PushKeyDown(Key key);
  static void PushKeyUp(Key key);
  static void PushKeyPress(Key key);         // down, and up a frame later

  // Forgets touches, keys, the script, pushed events, a playback, the locator and the pick-up handler; keeps
  // the screen size.
  // The InputPump does it when its engine goes, so one test's fingers never reach the next.
  static void Reset();
};

}  // namespace engine
