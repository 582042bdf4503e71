/*
 * Turns the live state of the locomotion bull and the free-run scene into two JSON values. Both
 * functions look their components up anew on each call, and a missing piece becomes null or false
 * instead of an error, so they can also be called in other scenes.
 */
#include "app/locomotion_report.h"

#include "game/bull/free_run_controls.h"

namespace app {

using nlohmann::json;

namespace {
json Vector(const engine::Vec3& v) { return json::array({v.x, v.y, v.z}); }
}  // namespace

json LocomotionReport() {
  const game::BullController* bull = game::BullController::instance.Get();
  if (!bull) return nullptr;
  const engine::CharacterController* body = bull->mController.Get();
  const game::FollowThePath* path = game::FollowThePath::instance.Get();
  // The position is that of the controller's object when there is one, else of the bull's own;
  // without a controller, grounded is false.
  return {{"position", Vector((body ? body->GetObject() : bull->GetObject()).Position())},
          {"forwardSpeed", bull->forwardSpeed},
          {"controlsHandle", bull->controlsHandle},
          {"grounded", body && body->IsGrounded()},
          {"waypoint", path ? json(path->targetWaypointIndex) : json(nullptr)}};
}

json FreeRunReport(engine::Engine& engine) {
  const game::FreeRunControls* controls =
      engine.HasActiveScene() ? engine.ActiveScene().FindComponent<game::FreeRunControls>() : nullptr;
  if (!controls) return nullptr;
  json out{{"started", controls->Started()},
           {"view", controls->WalkerView() ? "walker" : "bull"},
           {"loopOn", controls->path && controls->path->Enabled()},
           {"laps", controls->Laps()},
           {"walker", controls->walker ? Vector(controls->walker->GetObject().Position()) : json(nullptr)}};
  const engine::NavMeshSurface* surface = controls->nav ? controls->nav->surface.Get() : nullptr;
  const engine::NavMesh* mesh = surface ? surface->Mesh() : nullptr;
  if (!mesh) {
    out["nav"] = nullptr;
    return out;
  }
  const auto path = controls->PathAcross();
  // LinkCount() is tested first, so link 0 is asked about only when it exists. A null acrossCourse
  // means the query gave no path.
  out["nav"] = {{"polygons", mesh->PolygonCount()},
                {"linkOn", mesh->LinkCount() > 0 && mesh->LinkEnabled(0)},
                {"buildMs", mesh->BuildMilliseconds()},
                {"acrossCourse", path ? json(path->size()) : json(nullptr)}};
  return out;
}

}  // namespace app
