/*
 * Polls input each frame and routes it to the bull, the walker view or the waypoint loop. OnFrame
 * handles the switch keys first, then reads steering and counts laps, and only then decides
 * whether the bull gets input, so a mode changed by a key already holds for that frame's move.
 */
#include "game/bull/free_run_controls.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/serialize/registry.h"

namespace game {

using engine::Input;
using engine::Key;

static const auto reg = engine::Register<FreeRunControls>("FreeRunControls")
                            .Field("bull", &FreeRunControls::bull)
                            .Field("bullCamera", &FreeRunControls::bullCamera)
                            .Field("walkerCamera", &FreeRunControls::walkerCamera)
                            .Field("walker", &FreeRunControls::walker)
                            .Field("path", &FreeRunControls::path)
                            .Field("nav", &FreeRunControls::nav)
                            .Field("dragFullTurn", &FreeRunControls::dragFullTurn)
                            .Field("pathCheckFrom", &FreeRunControls::pathCheckFrom)
                            .Field("pathCheckTo", &FreeRunControls::pathCheckTo);

void FreeRunControls::OnStart() { SetWalkerView(false); }

// The bull and the walker get opposite states in one call, so the two do not both act on the keys.
// Unset references are skipped.
void FreeRunControls::SetWalkerView(bool on) {
  walkerView_ = on;
  if (bullCamera) bullCamera->SetEnabled(!on);
  if (walkerCamera) walkerCamera->SetEnabled(on);
  if (walker) walker->SetEnabled(on);
  if (bull) bull->SetEnabled(!on);
}

float FreeRunControls::Steering() {
  float axis = Input::GetAxis("Horizontal");
  if (Input::TouchCount() > 0) {
    const engine::Touch t = Input::GetTouch(0);
    // The first frame of a touch only records its start. Later frames add the offset: at 120
    // pixels per full turn, 60 to the right adds 0.5, and with a key axis of 1 the sum 1.5 is
    // clamped to 1.
    if (t.phase == engine::TouchPhase::Began)
      dragStartX_ = t.position.x;
    else if (dragFullTurn > 0.0f)
      axis += (t.position.x - dragStartX_) / dragFullTurn;
  }
  return std::clamp(axis, -1.0f, 1.0f);
}

void FreeRunControls::CountLaps() {
  if (!path) return;
  const int index = path->targetWaypointIndex;
  // A lap is the step from the last index to 0, such as 3 to 0. The > 0 test keeps the initial -1
  // and a path with a single waypoint from counting.
  if (index == 0 && lastIndex_ > 0 && lastIndex_ == path->LastWaypointIndex()) ++laps_;
  lastIndex_ = index;
}

std::optional<std::vector<engine::Vec3>> FreeRunControls::PathAcross() const {
  const engine::NavMeshSurface* surface = nav ? nav->surface.Get() : nullptr;
  if (!surface || !surface->Mesh()) return std::nullopt;
  auto path = surface->Mesh()->FindPath(pathCheckFrom, pathCheckTo);
  if (!path || glm::distance(path->back(), pathCheckTo) > 1.0f) return std::nullopt;
  return path;
}

void FreeRunControls::OnFrame() {
  if (Input::GetKeyDown(Key::C)) SetWalkerView(!walkerView_);
  if (Input::GetKeyDown(Key::P) && path) path->SetEnabled(!path->Enabled());
  if (Input::GetKeyDown(Key::L)) nav->ActivateLinks();
  const bool tapped = Input::GetKeyDown(Key::Enter) ||
                      (Input::TouchCount() > 0 && Input::GetTouch(0).phase == engine::TouchPhase::Began);
  // Steering and laps are read before the walker view returns, so a drag begun there keeps its
  // start point and the loop's laps still count.
  const float steer = Steering();
  CountLaps();
  if (walkerView_) return;
  if (tapped && !started_) {
    started_ = true;
    bull->OnPlay();
  }
  if (path && path->IsActiveAndEnabled()) return;  // the loop drives the bull
  bull->MoveBull(steer);
}

}  // namespace game
