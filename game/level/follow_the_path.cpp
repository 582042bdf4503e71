#include "game/level/follow_the_path.h"

#include <algorithm>

#include "engine/render/guides.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/bull/bull_controller.h"

namespace game {

using engine::Vec3;

static const auto registeredFollowThePath = engine::Register<FollowThePath>("FollowThePath")
                            .Field("waypoints", &FollowThePath::waypoints)
                            .Field("targetWaypointIndex", &FollowThePath::targetWaypointIndex);

void FollowThePath::OnCreate() { instance = engine::Ref<FollowThePath>(this); }

void FollowThePath::OnStart() {
  // An empty list gives -1 here, so no index passes the check below.
  lastWaypointIndex = static_cast<int>(waypoints.size()) - 1;
  if (targetWaypointIndex < 0 || targetWaypointIndex > lastWaypointIndex) {
    // A set-up fault: there is nothing to steer for. One line, and the component stops.
    engine::Log::Error(GetObject().Name() + ": FollowThePath has no waypoint " + std::to_string(targetWaypointIndex) +
                       " (it has " + std::to_string(waypoints.size()) + "); it is switched off");
    SetEnabled(false);
    return;
  }
  targetWaypoint = waypoints[static_cast<std::size_t>(targetWaypointIndex)];
}

void FollowThePath::OnFrame() {
  const BullController& bull = *BullController::instance;
  engine::Object& b = bull.mController->GetObject();
  const float dt = engine::Time::deltaTime;
  // Taken before the arrival test: on the frame of an advance the turn and the rays still use the
  // old waypoint, while the move already heads for the new one.
  const Vec3 d = targetWaypoint->Position() - b.Position();
  // Standing on the waypoint (or right under it) gives no direction to look along: keep the heading.
  if (glm::length(Vec3(d.x, 0.0f, d.z)) > 1e-5f)
    b.SetLocalRotation(glm::slerp(b.LocalRotation(), engine::LookRotation(d, {0.0f, 1.0f, 0.0f}),
                                  std::min(rotationSpeed * dt, 1.0f)));
  const engine::Object& self = GetObject();
  engine::Guides::DrawRay(self.Position(), self.Forward() * 50.0f, engine::Color::Green());
  engine::Guides::DrawRay(self.Position(), d, engine::Color::Red());
  CheckDistanceToWaypoint(glm::distance(b.Position(), targetWaypoint->Position()));
  // Towards the waypoint after any advance, by at most movementSpeed x dt, never past it.
  const Vec3 to = targetWaypoint->Position() - b.Position();
  // With a frame of 0.02 s the step is 0.2 units, so a target 0.15 away is landed on exactly.
  const float left = glm::length(to), step = movementSpeed * dt;
  b.SetPosition(left <= step || left == 0.0f ? targetWaypoint->Position() : b.Position() + to / left * step);
}

void FollowThePath::CheckDistanceToWaypoint(float currentDistance) {
  // At most one advance a frame, even when the next waypoint is within reach too.
  if (currentDistance <= minDistance) {
    ++targetWaypointIndex;
    UpdateTargetWaypoint();
  }
}

void FollowThePath::UpdateTargetWaypoint() {
  // With four waypoints the last index is 3, so 4 wraps to 0. The last index was fixed in OnStart;
  // the check below catches a list that has become shorter since.
  if (targetWaypointIndex > lastWaypointIndex) targetWaypointIndex = 0;
  if (targetWaypointIndex < 0 || targetWaypointIndex >= static_cast<int>(waypoints.size()))
    throw engine::Fault(GetObject().Name() + ": FollowThePath has no waypoint " + std::to_string(targetWaypointIndex));
  targetWaypoint = waypoints[static_cast<std::size_t>(targetWaypointIndex)];
}

}  // namespace game
