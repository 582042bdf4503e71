// The UI service: each frame, before the per-frame steps, it hands the frame's touches to the
// scene's event system; when the frame is drawn it paints every shown canvas into the overlay;
// and it lets scripted taps find a widget by its object's name. Canvases, widgets and event
// systems add it to the running engine when they are created.
#pragma once
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/ui/ui_tree.h"

namespace engine {

class UiSystem : public System {
 public:
  UiSystem();
  ~UiSystem() override;
  static UiSystem& Ensure();  // the running engine's, added when missing

  // Where touches come from: Input by default; tests may script them here.
  using TouchSource = std::function<std::vector<Touch>()>;
  void SetTouchSource(TouchSource source) { source_ = std::move(source); }

  // The centre, in screen pixels, of the topmost shown widget whose object has that name.
  static std::optional<glm::vec2> Locate(std::string_view objectName);
  // A shown widget's rectangle on screen, or nullopt when it is not shown.
  static std::optional<UiRect> ScreenRect(const Object& widget);

  void FrameBoundary(Scene& scene) override;

 private:
  TouchSource source_;
  int painter_ = 0;
};

}  // namespace engine
