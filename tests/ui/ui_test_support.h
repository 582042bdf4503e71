// A small UI to test against: a canvas with an event system, widgets made in one line each, and
// touches scripted frame by frame.
#pragma once
#include <deque>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "tests/render/render_test_support.h"

namespace testing_support {

struct UiFixture : SceneFixture {
  engine::Object& canvasObject;
  engine::Canvas& canvas;
  engine::EventSystem& events;
  std::deque<std::vector<engine::Touch>> script;  // one entry per coming frame

  UiFixture()
      : canvasObject(scene().CreateObject("Canvas")),
        canvas(canvasObject.AddComponent<engine::Canvas>()),
        events(scene().CreateObject("EventSystem").AddComponent<engine::EventSystem>()) {
    engine::Input::SetScreenSize({1080, 1920});  // the canvas's own size: one unit per pixel
    engine::UiSystem::Ensure().SetTouchSource([this] {
      if (script.empty()) return std::vector<engine::Touch>{};
      auto frame = script.front();
      script.pop_front();
      return frame;
    });
  }

  // A widget with a rectangle centred at `centre` (canvas units, from the bottom-left).
  engine::Object& Widget(const char* name, glm::vec2 centre, glm::vec2 size, engine::Object* parent = nullptr) {
    engine::Object& o = scene().CreateObject(name, parent ? parent : &canvasObject);
    auto& r = o.AddComponent<engine::RectLayout>();
    r.anchorMin = r.anchorMax = {0, 0};
    r.position = centre;
    r.size = size;
    return o;
  }
  engine::Button& MakeButton(const char* name, glm::vec2 centre, glm::vec2 size = {300, 120}) {
    engine::Object& o = Widget(name, centre, size);
    o.AddComponent<engine::Image>();
    return o.AddComponent<engine::Button>();
  }

  static engine::Touch At(int finger, glm::vec2 p, engine::TouchPhase phase) { return {finger, p, {0, 0}, phase}; }
  // A tap: down in one frame, up in the next.
  void Tap(glm::vec2 down, glm::vec2 up, int finger = 0) {
    script.push_back({At(finger, down, engine::TouchPhase::Began)});
    script.push_back({At(finger, up, engine::TouchPhase::Ended)});
  }
  // One frame per scripted entry (the entries go unread when no event system takes them).
  void RunScript() {
    for (std::size_t n = script.size(); n > 0; --n) engine.Frame();
    script.clear();
  }
};

}  // namespace testing_support
