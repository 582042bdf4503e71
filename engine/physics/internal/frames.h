// Objects' world frames as the physics step reads them: one walk up the tree and back down,
// with the same arithmetic as Object::TransformPoint.
#pragma once
#include <vector>

#include "engine/scene/object.h"

namespace engine::physics_internal {

// An object's world position, rotation and lossy scale, computed in one walk up the hierarchy.
struct Frame {
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
  Vec3 scale{1.0f};
};
Frame FrameOf(const Object& object);
// Frames of many objects read while no pose changes (one pass of ReadScene). The frames of the
// ancestors on the way down from the root are kept from the object read last, so the bones of one
// person, read one after another, share their walk down. The numbers are FrameOf's, bit for bit.
class FrameReader {
 public:
  Frame Of(const Object& object);
  // Forgets the kept path (keeping its room) before a pass in which poses may have changed.
  void Forget() { path_.clear(); }

 private:
  struct Level {
    const Object* object;
    Frame frame;  // down to and with this object, the rotation not normalised yet
  };
  std::vector<Level> path_;  // the last object's, from the root down
};

}  // namespace engine::physics_internal
