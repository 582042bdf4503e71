// Input state for one frame, built from three feeds: the platform's events (engine/platform/),
// a replayed script, and touches pushed by tests. All three become the same few actions on
// "sources" (a device's finger, the mouse, or a numbered virtual finger), so the phase rules live
// in one place.
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "engine/input/input_pump.h"
#include "engine/platform/platform.h"
#include "engine/input/input_record.h"
#include "engine/input/input_script.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/json_file.h"
#include "engine/runtime/time.h"
#include "engine/scene/handle.h"

namespace engine {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::F3) + 1;

struct SourceId {
  enum class Kind { Device, Mouse, Virtual } kind = Kind::Virtual;
  std::int64_t device = 0;
  std::int64_t finger = 0;
  bool operator==(const SourceId&) const = default;
};

struct Slot {
  SourceId source;
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 previous{0.0f};  // position at the start of this frame
  TouchPhase phase = TouchPhase::Began;
  std::optional<TouchPhase> endNextFrame;  // lifted in the frame it went down
  int recorded = 0;                        // its source's number in a recording
  bool gone() const { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }
};

// A gesture spreads one scripted or pushed action over later frames.
struct Gesture {
  enum class Kind { Drag, TapUp, KeyUp } kind;
  bool fromScript = false;
  int finger = 0;
  glm::vec2 from{0.0f}, by{0.0f};
  int frames = 0;
  // Counts the frames since the one that started the gesture; AdvanceGestures raises it before
  // acting.
  int step = 0;
  Key key = Key::Space;
};

struct ScriptState {
  // The next...Line indexes walk through these lists and only move forward, so each line is played
  // once.
  std::vector<InputScriptLine> byFrame, byTime;  // each sorted by due, stable in file order
  std::size_t nextFrameLine = 0, nextTimeLine = 0;
  std::int64_t frame = -1;  // the script's frame index of the current input frame
  double startTime = 0.0;   // unscaled time at the script's frame 0
  std::string source;
  bool active = false;
};

struct State {
  glm::vec2 screen{720.0f, 1280.0f};
  std::vector<Slot> slots;  // in the order their fingers went down
  std::array<bool, kKeyCount> held{}, down{}, up{};
  std::vector<InputAction> pushed;
  std::vector<Gesture> gestures;
  ScriptState script;
  Input::WidgetLocator locator;
  Input::PickupHandler pickup;
  // Axis and button names already reported, so a wrong name read in every frame logs a single
  // line.
  std::set<std::string, std::less<>> unknownNames;
  std::uint64_t serial = 0;
  bool wantsPump = false;  // scripted or pushed input arrived before there was an engine
};

State& S() {
  // Built at the first call, so it is ready even if another static object feeds input during
  // start-up.
  static State state;
  return state;
}

int KeyIndex(Key k) { return static_cast<int>(k); }

// ---- the phase rules ----

Slot* FindSlot(const SourceId& source) {
  // Touches that have ended or are about to are passed over. A finger lifted and put down again
  // within one frame therefore gets a second slot, while the first still plays out its end.
  for (auto& s : S().slots)
    if (s.source == source && !s.gone() && !s.endNextFrame) return &s;
  return nullptr;
}

// With ids 0 and 2 in use this gives 1. A touch that has ended still holds its id until BeginFrame
// removes the slot, so no two touches in one frame share an id.
int LowestFreeFingerId() {
  for (int id = 0;; ++id) {
    const bool used = std::any_of(S().slots.begin(), S().slots.end(), [id](const Slot& s) { return s.fingerId == id; });
    if (!used) return id;
  }
}

// ---- recording: each rule below tells a recorder what it was asked, in the engine's terms ----

// A source's number in a recording: numbered fingers keep theirs, the mouse is -1, and any other
// finger gets the lowest number from 10 up that no listed touch has, so the numbers stay few and
// a replay's touches pair up with their sources exactly as the session's did.
int RecordedSource(const SourceId& source) {
  if (source.kind == SourceId::Kind::Virtual) return static_cast<int>(source.finger);
  if (source.kind == SourceId::Kind::Mouse) return InputRecording::kMouseSource;
  if (const Slot* s = FindSlot(source)) return s->recorded;
  for (int n = InputRecording::kFirstOtherSource;; ++n)
    if (std::none_of(S().slots.begin(), S().slots.end(), [n](const Slot& s) { return s.recorded == n; })) return n;
}

SourceId PlayedSource(int recorded) {
  if (recorded == InputRecording::kMouseSource) return {SourceId::Kind::Mouse};
  if (recorded >= InputRecording::kFirstOtherSource) return {SourceId::Kind::Device, 0, recorded};
  return {SourceId::Kind::Virtual, 0, recorded};
}

void NoteTouch(InputEvent::Kind kind, int source, std::optional<glm::vec2> at = std::nullopt) {
  if (!InputRecording::Recorder()) return;
  InputEvent e;
  e.kind = kind;
  e.source = source;
  e.hasPosition = at.has_value();
  e.position = at.value_or(glm::vec2(0.0f));
  InputRecording::Note(e);
}

void ApplyMove(const SourceId& source, glm::vec2 at) {
  Slot* s = FindSlot(source);
  if (!s) return;
  s->position = at;
  // A touch shows Began for its whole first frame, with no movement of its own.
  if (s->phase == TouchPhase::Began) s->previous = at;
  else s->phase = s->position != s->previous ? TouchPhase::Moved : TouchPhase::Stationary;
}

void FingerDown(const SourceId& source, glm::vec2 at) {
  const int recorded = RecordedSource(source);
  NoteTouch(InputEvent::Kind::Down, recorded, at);
  if (Slot* s = FindSlot(source)) {  // a repeated down: treat it as a move
    s->position = at;
    if (s->phase == TouchPhase::Began) s->previous = at;
    else if (s->position != s->previous) s->phase = TouchPhase::Moved;
    return;
  }
  Slot slot;
  slot.source = source;
  slot.fingerId = LowestFreeFingerId();
  slot.position = slot.previous = at;
  slot.recorded = recorded;
  S().slots.push_back(slot);
}

void FingerMove(const SourceId& source, glm::vec2 at) {
  const Slot* s = FindSlot(source);
  if (!s) return;
  NoteTouch(InputEvent::Kind::Move, s->recorded, at);
  ApplyMove(source, at);
}

void FingerGone(const SourceId& source, std::optional<glm::vec2> at, TouchPhase how) {
  Slot* s = FindSlot(source);
  if (!s) return;
  NoteTouch(how == TouchPhase::Canceled ? InputEvent::Kind::Cancel : InputEvent::Kind::Up, s->recorded, at);
  if (at) ApplyMove(source, *at);
  if (s->phase == TouchPhase::Began) s->endNextFrame = how;
  else s->phase = how;
}

void CancelAllTouches() {
  if (InputRecording::Recorder()) InputRecording::Note(InputEvent(InputEvent::Kind::CancelAll));
  for (auto& s : S().slots) {
    if (s.gone()) continue;
    if (s.phase == TouchPhase::Began) s.endNextFrame = TouchPhase::Canceled;
    else s.phase = TouchPhase::Canceled;
  }
}

void KeyChange(Key k, bool pressed) {
  const int i = KeyIndex(k);
  if (S().held[i] == pressed) return;  // no change, nothing to tell
  if (InputRecording::Recorder()) {
    InputEvent e{pressed ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
    e.key = k;
    InputRecording::Note(e);
  }
  (pressed ? S().down : S().up)[i] = true;
  S().held[i] = pressed;
}

void ReleaseAllKeys() {
  for (int i = 0; i < kKeyCount; ++i) KeyChange(static_cast<Key>(i), false);
}

// An input error line, recorded so that a replay logs it too.
void InputError(std::string line) {
  if (InputRecording::Recorder()) {
    InputEvent e{InputEvent::Kind::Error};
    e.text = line;
    InputRecording::Note(e);
  }
  Log::Error(line);
}

void Pickup(const std::string& item) {
  if (InputRecording::Recorder()) {
    InputEvent e{InputEvent::Kind::Pickup};
    e.text = item;
    InputRecording::Note(e);
  }
  if (!S().pickup) {
    Log::Error("Input: nothing counts pick-ups, so '" + item + "' was not picked up");
    return;
  }
  try {
    S().pickup(item);
  } catch (const std::exception& e) {
    Log::Error("Input: the pick-up of '" + item + "' failed: " + e.what());
  }
}

// ---- scripted and pushed actions ----

SourceId Virtual(int finger) { return {SourceId::Kind::Virtual, 0, finger}; }

void Perform(const InputAction& a, bool fromScript) {
  using K = InputAction::Kind;
  switch (a.kind) {
    case K::Down: FingerDown(Virtual(a.finger), a.position); break;
    case K::Move: FingerMove(Virtual(a.finger), a.position); break;
    case K::Up:
      FingerGone(Virtual(a.finger), a.hasPosition ? std::optional<glm::vec2>(a.position) : std::nullopt, TouchPhase::Ended);
      break;
    case K::Cancel: FingerGone(Virtual(a.finger), std::nullopt, TouchPhase::Canceled); break;
    case K::Drag:
      FingerDown(Virtual(a.finger), a.position);
      S().gestures.push_back({Gesture::Kind::Drag, fromScript, a.finger, a.position, a.offset, a.frames, 0, a.key});
      break;
    case K::Tap:
    case K::TapAt: {
      std::optional<glm::vec2> at = a.position;
      if (a.kind == K::Tap) {
        at = Input::LocateWidget(a.widget);
        if (!at) {
          InputError(std::string(S().locator ? "Input: no shown widget is named '" : "Input: no widget locator to find '") +
                     a.widget + "' for a tap");
          break;
        }
      }
      FingerDown(Virtual(a.finger), *at);
      S().gestures.push_back({Gesture::Kind::TapUp, fromScript, a.finger, *at, {}, 0, 0, a.key});
      break;
    }
    case K::Press:
      KeyChange(a.key, true);
      S().gestures.push_back({Gesture::Kind::KeyUp, fromScript, 0, {}, {}, 0, 0, a.key});
      break;
    case K::KeyDown: KeyChange(a.key, true); break;
    case K::KeyUp: KeyChange(a.key, false); break;
    case K::Pickup: Pickup(a.widget); break;
    case K::Focus:
      if (Engine* engine = Engine::TryGet()) engine->SetFocus(a.focus);
      break;
  }
}

void AdvanceGestures() {
  auto& list = S().gestures;
  std::vector<Gesture> keep;
  keep.reserve(list.size());
  // Takes the whole list out before the loop, so nothing can change the vector being walked.
  for (Gesture g : std::exchange(list, {})) {
    ++g.step;
    bool done = false;
    switch (g.kind) {
      case Gesture::Kind::Drag:
        // A drag from x 100 by 200 over 4 frames moves to 150, 200, 250 and 300, then lifts in the
        // fifth. With 0 frames the lift comes at the first step and the division is never reached.
        if (g.step <= g.frames) {
          FingerMove(Virtual(g.finger), g.from + g.by * (static_cast<float>(g.step) / static_cast<float>(g.frames)));
        } else {
          FingerGone(Virtual(g.finger), std::nullopt, TouchPhase::Ended);
          done = true;
        }
        break;
      case Gesture::Kind::TapUp:
        FingerGone(Virtual(g.finger), std::nullopt, TouchPhase::Ended);
        done = true;
        break;
      case Gesture::Kind::KeyUp:
        KeyChange(g.key, false);
        done = true;
        break;
    }
    if (!done) keep.push_back(g);
  }
  // Gestures started while advancing (none today) would have landed in `list`.
  keep.insert(keep.end(), list.begin(), list.end());
  list = std::move(keep);
}

void PlayScriptFrame() {
  ScriptState& sc = S().script;
  if (!sc.active) return;
  // Starts from -1, so the first frame after loading is the script's frame 0, and the clock for
  // timed lines starts there too.
  ++sc.frame;
  if (sc.frame == 0) sc.startTime = Time::unscaledTime;
  const double elapsed = Time::unscaledTime - sc.startTime;
  std::vector<const InputScriptLine*> due;
  while (sc.nextFrameLine < sc.byFrame.size() && sc.byFrame[sc.nextFrameLine].frame <= sc.frame)
    due.push_back(&sc.byFrame[sc.nextFrameLine++]);
  // The small allowance covers rounding: ten steps of 0.1 s add up to slightly less than 1.0, yet
  // a line due at 1.0 should play in that frame.
  while (sc.nextTimeLine < sc.byTime.size() && sc.byTime[sc.nextTimeLine].time <= elapsed + 1e-9)
    due.push_back(&sc.byTime[sc.nextTimeLine++]);
  // Lines due by frame and lines due by time were gathered separately; sorting by line number
  // plays them in the order they were written.
  std::sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->line < b->line; });
  for (const InputScriptLine* line : due) Perform(line->action, true);
  // Turns inactive once the last line is handed out, even if its drag is still moving;
  // ScriptPlaying looks at the gestures for that.
  if (sc.nextFrameLine == sc.byFrame.size() && sc.nextTimeLine == sc.byTime.size()) sc.active = false;
}

// Without an engine there is nowhere to add a pump, so the wish is remembered and Sync tries again
// at each read.
void NeedPump() { S().wantsPump = !InputPump::Ensure(); }

// Scripted input given before the engine started gets its pump at the first read.
void Sync() {
  if (S().wantsPump) NeedPump();
}

bool PlayingBack();

void Push(InputAction a) {
  if (PlayingBack()) return;  // the recording holds what these made
  S().pushed.push_back(std::move(a));
  NeedPump();
}

// ---- playback ----

struct Playback {
  bool on = false;
  std::vector<InputEvent> next;  // the next frame's events
  InputRecorder* recorder = nullptr;
};

Playback& P() {
  static Playback playback;
  return playback;
}

bool PlayingBack() { return P().on; }

void Apply(const InputEvent& e) {
  using K = InputEvent::Kind;
  const SourceId source = PlayedSource(e.source);
  switch (e.kind) {
    case K::Down: FingerDown(source, e.position); break;
    case K::Move: FingerMove(source, e.position); break;
    case K::Up: FingerGone(source, e.hasPosition ? std::optional<glm::vec2>(e.position) : std::nullopt, TouchPhase::Ended); break;
    case K::Cancel: FingerGone(source, std::nullopt, TouchPhase::Canceled); break;
    case K::CancelAll: CancelAllTouches(); break;
    case K::KeyDown: KeyChange(e.key, true); break;
    case K::KeyUp: KeyChange(e.key, false); break;
    case K::Pickup: Pickup(e.text); break;
    case K::Error: InputError(e.text); break;
    case K::Focus:
      if (Engine* engine = Engine::TryGet()) engine->SetFocus(e.on);
      break;
    case K::Screen: Input::SetScreenSize(e.position); break;
    case K::Authoring:
      if (Engine* engine = Engine::TryGet()) engine->SetAuthoringView(e.on);
      break;
  }
}

bool UnknownName(std::string_view kind, std::string_view name) {
  // The kind is part of the entry, so the same name wrong as an axis and as a button is reported
  // for each. The result is false, letting button readers return it directly.
  if (S().unknownNames.insert(std::string(kind) + ":" + std::string(name)).second)
    Log::Error("Input " + std::string(kind) + " '" + std::string(name) + "' is not set up");
  return false;
}

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  return "?";
}

namespace {
constexpr std::array<const char*, kKeyCount> kKeyNames = {"Space", "Escape", "F1", "Left", "Right", "Up",
                                                          "Down",  "A",      "D",  "W",    "S",
                                                          "H",     "Enter",  "C",  "L",    "P",
                                                          "F2",    "F3"};
}

const char* KeyName(Key key) {
  const int i = KeyIndex(key);
  return i >= 0 && i < kKeyCount ? kKeyNames[static_cast<std::size_t>(i)] : "?";
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (int i = 0; i < kKeyCount; ++i)
    if (name == kKeyNames[static_cast<std::size_t>(i)]) return static_cast<Key>(i);
  return std::nullopt;
}

// ---- reading ----

int Input::TouchCount() {
  Sync();
  // Includes touches that ended in this frame; they are still to be read until the next
  // BeginFrame.
  return static_cast<int>(S().slots.size());
}

// The index is a place in the list and may shift from frame to frame as earlier touches go; use
// the returned finger id to follow one touch. The movement is measured from the start of the
// frame, and is zero for a touch that has just begun.
Touch Input::GetTouch(int index) {
  if (index < 0 || index >= TouchCount())
    throw Fault("touch index " + std::to_string(index) + " is out of range (" + std::to_string(TouchCount()) +
                " touches)");
  const Slot& s = S().slots[static_cast<std::size_t>(index)];
  return {s.fingerId, s.position, s.position - s.previous, s.phase};
}

namespace {
bool KeyFlag(const std::array<bool, kKeyCount>& flags, Key key) {
  Sync();
  const int i = KeyIndex(key);
  // A value outside Key reads as not pressed.
  return i >= 0 && i < kKeyCount && flags[static_cast<std::size_t>(i)];
}
}  // namespace

bool Input::GetKeyDown(Key key) { return KeyFlag(S().down, key); }
bool Input::GetKey(Key key) { return KeyFlag(S().held, key); }
bool Input::GetKeyUp(Key key) { return KeyFlag(S().up, key); }

float Input::GetAxis(std::string_view name) {
  // Opposite directions cancel out, and two keys for the same direction still give 1: Right and D
  // with Left held is 0.
  auto value = [](Key plus1, Key plus2, Key minus1, Key minus2) {
    const bool plus = GetKey(plus1) || GetKey(plus2), minus = GetKey(minus1) || GetKey(minus2);
    return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f);
  };
  if (name == "Horizontal") return value(Key::Right, Key::D, Key::Left, Key::A);
  if (name == "Vertical") return value(Key::Up, Key::W, Key::Down, Key::S);
  UnknownName("axis", name);
  return 0.0f;
}

bool Input::GetButtonDown(std::string_view name) {
  if (name == "Jump") return GetKeyDown(Key::Space);
  return UnknownName("button", name);
}

bool Input::GetButton(std::string_view name) {
  if (name == "Jump") return GetKey(Key::Space);
  return UnknownName("button", name);
}

glm::vec2 Input::ScreenSize() { return S().screen; }

void Input::SetScreenSize(glm::vec2 size) {
  auto sane = [](float v) { return std::isfinite(v) && v >= 1.0f ? v : 1.0f; };
  const glm::vec2 screen{sane(size.x), sane(size.y)};
  if (screen == S().screen) return;
  S().screen = screen;
  if (InputRecording::Recorder()) {
    InputEvent e{InputEvent::Kind::Screen};
    e.position = screen;
    InputRecording::Note(e);
  }
}

// ---- feeding ----

void Input::BeginFrame() {
  State& st = S();
  ++st.serial;
  std::erase_if(st.slots, [](const Slot& s) { return s.gone(); });
  for (auto& s : st.slots) {
    s.previous = s.position;
    s.phase = s.endNextFrame.value_or(TouchPhase::Stationary);
    s.endNextFrame.reset();
  }
  st.down.fill(false);
  st.up.fill(false);
  AdvanceGestures();
  PlayScriptFrame();
  for (const InputAction& a : std::exchange(st.pushed, {})) Perform(a, false);
  for (const InputEvent& e : std::exchange(P().next, {})) Apply(e);
}

void Input::FeedFinger(std::int64_t device, std::int64_t finger, glm::vec2 position, TouchPhase phase) {
  const SourceId source{SourceId::Kind::Device, device, finger};
  switch (phase) {
    case TouchPhase::Began: FingerDown(source, position); break;
    case TouchPhase::Moved: FingerMove(source, position); break;
    case TouchPhase::Stationary: break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled: FingerGone(source, position, phase); break;
  }
}

void Input::FeedMouse(glm::vec2 position, TouchPhase phase) {
  const SourceId source{SourceId::Kind::Mouse};
  switch (phase) {
    case TouchPhase::Began: FingerDown(source, position); break;
    case TouchPhase::Moved: FingerMove(source, position); break;
    case TouchPhase::Stationary: break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled: FingerGone(source, position, phase); break;
  }
}

void Input::FeedKey(Key key, bool pressed) { KeyChange(key, pressed); }

void Input::FeedFocusLost() {
  CancelAllTouches();
  ReleaseAllKeys();
}

namespace {
int g_backHolders = 0;  // the components that want the back gesture, over scene loads
}

void Input::WantBackGesture(bool want) {
  const bool before = g_backHolders > 0;
  g_backHolders = std::max(0, g_backHolders + (want ? 1 : -1));
  if ((g_backHolders > 0) != before) platform::WantBackGesture(g_backHolders > 0);
}

bool Input::BackGestureWanted() { return g_backHolders > 0; }

void Input::SetWidgetLocator(WidgetLocator locator) { S().locator = std::move(locator); }

void Input::SetPickupHandler(PickupHandler handler) { S().pickup = std::move(handler); }

std::optional<glm::vec2> Input::LocateWidget(std::string_view objectName) {
  if (!S().locator) return std::nullopt;
  // A locator that throws counts as not finding the widget, so a tap is logged and skipped.
  try {
    return S().locator(objectName);
  } catch (const std::exception& e) {
    Log::Error("Input: the widget locator failed for '" + std::string(objectName) + "': " + e.what());
    return std::nullopt;
  }
}

std::uint64_t Input::FrameSerial() { return S().serial; }

// ---- scripts ----

bool Input::LoadScript(std::string_view text, std::string_view sourceName) {
  if (PlayingBack()) {
    Log::Error("Input: a recording is playing back; the script " + std::string(sourceName) + " was not loaded");
    return false;
  }
  std::string error;
  auto lines = ParseInputScript(text, sourceName, error);
  if (!lines) {
    Log::Error(error);
    return false;
  }
  StopScript();
  ScriptState& sc = S().script;
  sc.source = std::string(sourceName);
  for (auto& l : *lines) (l.byTime ? sc.byTime : sc.byFrame).push_back(std::move(l));
  std::stable_sort(sc.byFrame.begin(), sc.byFrame.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  std::stable_sort(sc.byTime.begin(), sc.byTime.end(), [](auto& a, auto& b) { return a.time < b.time; });
  sc.active = true;
  NeedPump();
  return true;
}

bool Input::LoadScriptFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    Log::Error("Input script " + path + ": is a folder, not a script file");
    return false;
  }
  const auto text = ReadTextFile(path, kMaxScriptBytes);  // one too long is refused with a clear line
  if (!text) {
    Log::Error("Input script " + path + ": cannot be read");
    return false;
  }
  return LoadScript(*text, path);
}

// Stays true after the last line until the taps, drags and key presses it started have finished.
bool Input::ScriptPlaying() {
  return S().script.active ||
         std::any_of(S().gestures.begin(), S().gestures.end(), [](const Gesture& g) { return g.fromScript; });
}

void Input::StopScript() {
  S().script = ScriptState{};
  std::erase_if(S().gestures, [](const Gesture& g) { return g.fromScript; });
}

// ---- pushed ----

namespace {
InputAction FingerAction(InputAction::Kind kind, int finger, glm::vec2 position = glm::vec2(0.0f)) {
  InputAction a;
  a.kind = kind;
  a.finger = finger;
  a.position = position;
  return a;
}

InputAction KeyAction(InputAction::Kind kind, Key key) {
  InputAction a;
  a.kind = kind;
  a.key = key;
  return a;
}
}  // namespace

void Input::PushTouchDown(int finger, glm::vec2 position) { Push(FingerAction(InputAction::Kind::Down, finger, position)); }

void Input::PushTouchMove(int finger, glm::vec2 position) { Push(FingerAction(InputAction::Kind::Move, finger, position)); }

void Input::PushTouchUp(int finger) { Push(FingerAction(InputAction::Kind::Up, finger)); }

void Input::PushTouchCancel(int finger) { Push(FingerAction(InputAction::Kind::Cancel, finger)); }

void Input::PushTap(std::string_view widgetName) {
  InputAction a;
  a.kind = InputAction::Kind::Tap;
  a.widget = std::string(widgetName);
  Push(a);
}

void Input::PushKeyDown(Key key) { Push(KeyAction(InputAction::Kind::KeyDown, key)); }

void Input::PushKeyUp(Key key) { Push(KeyAction(InputAction::Kind::KeyUp, key)); }

void Input::PushKeyPress(Key key) { Push(KeyAction(InputAction::Kind::Press, key)); }

void Input::Reset() {
  const glm::vec2 screen = S().screen;
  const std::uint64_t serial = S().serial;
  S() = State{};
  S().screen = screen;
  S().serial = serial;  // the serial only grows, so a pump never mistakes a reset for a frame
  P().on = false;
  P().next.clear();
}

// ---- recording and playback ----

void InputRecording::SetRecorder(InputRecorder* recorder) { P().recorder = recorder; }

InputRecorder* InputRecording::Recorder() { return P().recorder; }

void InputRecording::Note(const InputEvent& event) {
  if (P().recorder) P().recorder->Event(event);
}

void InputRecording::StartPlayback() {
  P().on = true;
  S().pushed.clear();
  Input::StopScript();
  NeedPump();
}

bool InputRecording::PlayingBack() { return P().on; }

void InputRecording::Queue(std::vector<InputEvent> events) {
  auto& next = P().next;
  if (next.empty()) next = std::move(events);
  else next.insert(next.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
  NeedPump();
}

// ---- the pump ----

InputPump::InputPump() : lastSerial_(Input::FrameSerial()) {}

// The input state ends with the pump, so keys, touches and queued actions do not carry over to the
// next engine.
InputPump::~InputPump() { Input::Reset(); }

void InputPump::FrameBegin() {
  // Starts a frame only if nobody has since the pump last ran. With both serials at 7 it calls
  // BeginFrame and stores 8; if a test already moved the serial to 8, that frame is left alone.
  if (Input::FrameSerial() == lastSerial_) Input::BeginFrame();
  lastSerial_ = Input::FrameSerial();
}

// Gives the engine's one pump, adding it at the first request; null means that no engine exists
// yet.
InputPump* InputPump::Ensure() {
  Engine* engine = Engine::TryGet();
  if (!engine) return nullptr;
  if (auto* pump = engine->GetSystem<InputPump>()) return pump;
  return &engine->AddSystem<InputPump>();
}

}  // namespace engine
