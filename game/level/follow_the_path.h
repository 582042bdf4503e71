// Drives the locomotion bull's controller object from waypoint to waypoint, turning it smoothly
// towards the one it steers for; after the last waypoint it heads for the first again, for ever.
// The position is written straight to the object, not moved through the character controller.
#pragma once
#include <vector>

#include "engine/scene/object.h"

namespace game {

class FollowThePath : public engine::Component {
 public:
  static inline engine::Ref<FollowThePath> instance;  // set at creation; nothing reads it

  std::vector<engine::Ref<engine::Object>> waypoints;  // in order
  int targetWaypointIndex = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  const engine::Ref<engine::Object>& TargetWaypoint() const { return targetWaypoint; }
  int LastWaypointIndex() const { return lastWaypointIndex; }

 private:
  void CheckDistanceToWaypoint(float currentDistance);
  void UpdateTargetWaypoint();

  engine::Ref<engine::Object> targetWaypoint;
  float minDistance = 1.0f;     // arrival distance
  int lastWaypointIndex = 0;
  float movementSpeed = 10.0f;  // units per second
  float rotationSpeed = 2.0f;   // interpolation factor per second
};

}  // namespace game
