#include "game/flow/fps_counter.h"

#include <string>

#include "engine/input/input.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredFpsCounter = engine::Register<FpsCounter>("FpsCounter")
                            .Field("_fpsText", &FpsCounter::_fpsText)
                            .Field("_hudRefreshRate", &FpsCounter::_hudRefreshRate)
                            .Field("_timer", &FpsCounter::_timer);

void FpsCounter::OnFrame() {
  if (engine::Input::GetKeyDown(engine::Key::F2)) shown_ = !shown_;
  if (_fpsText->Enabled() != shown_) _fpsText->SetEnabled(shown_);
  if (!shown_) return;
  if (engine::Time::unscaledTime <= _timer) return;
  const float frame = engine::Time::unscaledDeltaTime;
  // Truncates: a 0.016 s frame gives 62.5 and shows 62. A zero-length frame shows 0 instead of
  // dividing by zero.
  const int fps = frame > 0.0f ? static_cast<int>(1.0f / frame) : 0;
  _fpsText->SetText("FPS: " + std::to_string(fps));
  _timer = engine::Time::unscaledTime + _hudRefreshRate;
}

}  // namespace game
