// Scene files set these components' fields by these names, in the components' own order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/serialize/registered_fields.h"

using registry_test::FieldsOf;

TEST(LocomotionRegistry, EveryComponentRegistersItsFieldsByTheirNames) {
  using V = std::vector<std::string>;
  const struct {
    const char* type;
    V fields;
  } cases[] = {
      {"BullController",
       {"mController", "forwardSpeed", "horSpeed", "clampMin", "clampMax", "rotationAngle", "jumpPower", "yVelocity",
        "isJump", "swipeUp", "anim", "smokeBottom", "hornsInstance", "controlsHandle", "onNavmesh", "target", "hasMove",
        "mValue", "mVelocity"}},
      {"PlayerRotation", {}},
      {"bullparent", {"anim"}},
      {"JumpController", {"anim", "capsuleAnim"}},
      {"PlayerMovement", {"speed", "jumpSpeed", "gravity", "moveDirection"}},
      {"FollowCamera", {"player", "offset", "newtrans"}},
      {"CameraScript", {}},
      {"FollowThePath", {"waypoints", "targetWaypointIndex"}},
      {"BezierGizmos", {"controlPoints"}},
      {"BuildNav", {"surface"}},
      {"NavMeshSurface",
       {"agentRadius", "agentHeight", "agentClimb", "agentMaxSlope", "cellSize", "cellHeight", "collectChildrenOnly",
        "layerMask"}},
      {"NavMeshLink", {"startPoint", "endPoint", "width", "bidirectional"}},
      {"FreeRunControls",
       {"bull", "bullCamera", "walkerCamera", "walker", "path", "nav", "jumpButton", "cameraButton", "loopButton",
        "linkButton", "dragFullTurn", "pathCheckFrom", "pathCheckTo"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldsOf(c.type), c.fields) << c.type;
}
