// The window in a browser: the page's full-page canvas with a WebGL 2 context. Touches, the mouse,
// keys and the page's visibility arrive from the browser between frames; they wait in a queue
// until the next PumpEvents, which starts the input frame and feeds them in order, so every
// phase shows in a frame of its own as on the desktop. The canvas follows the page's size times
// the device pixel ratio; the screen that touches and the UI measure is that pixel size.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/gl.h"
#include "engine/render/window.h"
#include "engine/runtime/engine.h"

namespace engine {
namespace {

constexpr const char* kCanvas = "#canvas";

struct Event {
  enum class Kind { Finger, Mouse, Key, Focus } kind = Kind::Finger;
  std::int64_t finger = 0;
  glm::vec2 position{0.0f};
  TouchPhase phase = TouchPhase::Began;
  Key key = Key::Space;
  bool on = false;  // a key pressed; the page shown
};

struct Page {
  std::vector<Event> queue;
  glm::ivec2 size{1, 1};  // the canvas's pixels
  double ratio = 1.0;     // device pixels per CSS pixel
  bool mouseDown = false;
  // Asking the canvas's size makes the browser lay the page out: it is asked after a resize (a
  // rotation, a browser zoom), and every kFramesBetweenSizeChecks frames besides, for what
  // changes the pixel ratio without one (a window moved to another screen).
  bool resized = true;
  int framesSinceSizeCheck = 0;
};
constexpr int kFramesBetweenSizeChecks = 30;
Page g_page;

glm::vec2 FromCss(double x, double y) {
  return {static_cast<float>(x * g_page.ratio), static_cast<float>(g_page.size.y - y * g_page.ratio)};
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  TouchPhase phase = TouchPhase::Moved;
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART) phase = TouchPhase::Began;
  else if (type == EMSCRIPTEN_EVENT_TOUCHEND) phase = TouchPhase::Ended;
  else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) phase = TouchPhase::Canceled;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    Event ev;
    ev.kind = Event::Kind::Finger;
    ev.finger = t.identifier;
    ev.position = FromCss(t.targetX, t.targetY);
    ev.phase = phase;
    g_page.queue.push_back(ev);
  }
  return EM_TRUE;  // no scrolling, zooming or mouse events made from the fingers
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  TouchPhase phase = TouchPhase::Moved;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    phase = TouchPhase::Began;
    g_page.mouseDown = true;
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
    if (!g_page.mouseDown) return EM_FALSE;
    phase = TouchPhase::Ended;
    g_page.mouseDown = false;
  } else if (!g_page.mouseDown) {
    return EM_FALSE;
  }
  Event ev;
  ev.kind = Event::Kind::Mouse;
  ev.position = FromCss(e->targetX, e->targetY);
  ev.phase = phase;
  g_page.queue.push_back(ev);
  return EM_TRUE;
}

std::optional<Key> FromCode(const char* code) {
  static constexpr struct {
    const char* code;
    Key key;
  } kKeys[] = {{"Space", Key::Space},     {"Escape", Key::Escape},       {"F1", Key::F1},   {"ArrowLeft", Key::Left},
               {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},         {"ArrowDown", Key::Down}, {"KeyA", Key::A},
               {"KeyD", Key::D},          {"KeyW", Key::W},              {"KeyS", Key::S},  {"KeyH", Key::H},
               {"Enter", Key::Enter},     {"NumpadEnter", Key::Enter},   {"KeyC", Key::C},  {"KeyL", Key::L},
               {"KeyP", Key::P},          {"F2", Key::F2},               {"F3", Key::F3}};
  for (const auto& k : kKeys)
    if (std::strcmp(code, k.code) == 0) return k.key;
  return std::nullopt;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const auto key = FromCode(e->code);
  if (!key) return EM_FALSE;  // the browser's own keys keep working
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && e->repeat) return EM_TRUE;
  Event ev;
  ev.kind = Event::Kind::Key;
  ev.key = *key;
  ev.on = type == EMSCRIPTEN_EVENT_KEYDOWN;
  g_page.queue.push_back(ev);
  return EM_TRUE;
}

// Focus reaches the engine at once: losing it saves, and a hidden page gets no more frames (it
// may never come back). The input side of it (touches cancelled, keys released) waits for the
// next frame like the rest.
void QueueFocus(bool shown) {
  if (Engine* engine = Engine::TryGet()) engine->SetFocus(shown);
  if (shown) return;
  Event ev;
  ev.kind = Event::Kind::Focus;
  ev.on = shown;
  g_page.queue.push_back(ev);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  QueueFocus(!e->hidden);
  return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  QueueFocus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  g_page.resized = true;
  return EM_FALSE;
}

// The canvas at the page's size in device pixels; true when that changed.
bool FollowPageSize() {
  if (!std::exchange(g_page.resized, false) && ++g_page.framesSinceSizeCheck < kFramesBetweenSizeChecks) return false;
  g_page.framesSinceSizeCheck = 0;
  double cssW = 0.0, cssH = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  g_page.ratio = std::max(emscripten_get_device_pixel_ratio(), 0.5);
  const glm::ivec2 size{std::max(1, static_cast<int>(std::lround(cssW * g_page.ratio))),
                        std::max(1, static_cast<int>(std::lround(cssH * g_page.ratio)))};
  if (size == g_page.size) return false;
  g_page.size = size;
  emscripten_set_canvas_element_size(kCanvas, size.x, size.y);
  return true;
}

void* GetProc(const char* name) { return emscripten_webgl_get_proc_address(name); }

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error, glm::ivec2* /*driverBound*/) {
  std::unique_ptr<Window> w(new Window());
  w->settings_ = settings;
  w->settings_.api = GraphicsApi::Mobile;  // WebGL 2 is OpenGL ES 3.0
  w->settings_.offscreen = false;
  w->driver_ = "webgl2";
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;  // drawing goes to our own framebuffer
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.preserveDrawingBuffer = EM_TRUE;  // screenshots read the last frame
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attrs);
  if (context <= 0) {
    error = "this browser cannot draw WebGL 2";
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  w->context_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
  std::string missing;
  if (!gl::Load(&GetProc, missing)) {
    error = "the WebGL 2 context lacks " + missing;
    return nullptr;
  }
  FollowPageSize();
  w->settings_.width = g_page.size.x;
  w->settings_.height = g_page.size.y;
  Input::SetScreenSize(glm::vec2(g_page.size));

  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnFocus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnFocus);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnResize);
  return w;
}

Window::~Window() {
  if (context_) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context_)));
}

glm::ivec2 Window::ScreenSize() const { return g_page.size; }

glm::ivec2 Window::DrawableSize() const { return g_page.size; }

void Window::PumpEvents() {
  Input::BeginFrame();
  if (FollowPageSize()) Input::SetScreenSize(glm::vec2(g_page.size));
  Engine* engine = Engine::TryGet();
  for (const Event& e : std::exchange(g_page.queue, {})) {
    switch (e.kind) {
      case Event::Kind::Finger: Input::FeedFinger(1, e.finger, e.position, e.phase); break;
      case Event::Kind::Mouse: Input::FeedMouse(e.position, e.phase); break;
      case Event::Kind::Key:
        Input::FeedKey(e.key, e.on);
        if (engine && e.key == Key::F1 && e.on) engine->SetAuthoringView(!engine->AuthoringView());
        break;
      case Event::Kind::Focus: Input::FeedFocusLost(); break;
    }
  }
}

void Window::Swap() {}

// The browser's back gesture: while the game wants it, one entry of the page's history is the
// game's, and going back from it is an Escape press (down and up in one frame) that leaves the
// page where it is. When the game stops wanting it, its entry is taken back without a press.
extern "C" EMSCRIPTEN_KEEPALIVE void stampedo_back() {
  for (bool pressed : {true, false}) {
    Event ev;
    ev.kind = Event::Kind::Key;
    ev.key = Key::Escape;
    ev.on = pressed;
    g_page.queue.push_back(ev);
  }
}

namespace platform {
void WantBackGesture(bool want) {
  EM_ASM({
    const page = Module.backGesture || (Module.backGesture = {ours: false, leaving: false});
    if (!page.listening) {
      page.listening = true;
      window.addEventListener("popstate", () => {
        if (page.leaving) { page.leaving = false; return; }   // our own step back
        if (!page.ours) return;
        page.ours = false;
        Module._stampedo_back();
      });
    }
    if ($0 && !page.ours) {
      history.pushState({stampedo: "back"}, "");
      page.ours = true;
    } else if (!$0 && page.ours) {
      page.ours = false;
      page.leaving = true;
      history.back();
    }
  }, want ? 1 : 0);
}
}  // namespace platform

// For the page's testers: the centre of the shown widget whose object has that name, in the
// page's CSS pixels from the top-left, into xy[0..1]; 0 when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE int stampedo_locate(const char* name, float* xy) {
  if (!name || !xy) return 0;
  const auto at = Input::LocateWidget(name);
  if (!at) return 0;
  xy[0] = static_cast<float>(at->x / g_page.ratio);
  xy[1] = static_cast<float>((static_cast<double>(g_page.size.y) - at->y) / g_page.ratio);
  return 1;
}  // the browser shows the frame when the animation frame returns

}  // namespace engine
