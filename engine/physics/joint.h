// Joints: constraints that hold two rigid bodies together at a point, with limits on how far they
// may turn against each other. A ragdoll is a tree of bone bodies joined this way, so that it falls
// as one limp body instead of as loose parts.
//
// A joint sits on the object of one body (the Rigidbody on its own object) and joins it to
// `connectedBody`, or, when that is empty, to the nearest enabled Rigidbody on an ancestor.
// `anchor` is the pivot in the joint object's local space; `axis` (local too) is the twist axis of
// a cone-twist joint and the turning axis of a hinge.
//
// The rest pose is the pose the two objects hold when the joint first acts: limits are measured
// from it. A joint acts while both bodies are in the world and at least one is dynamic; two
// kinematic bones (a ragdoll before it goes limp) cost nothing. The two joined bodies do not
// collide with each other. Fields are read when the joint first acts; change them before that.
#pragma once
#include "engine/physics/rigidbody.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

enum class JointKind : std::uint8_t { ConeTwist, Hinge };

class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;  // empty: the nearest body on an ancestor
  Vec3 anchor{0.0f};             // local space of this object
  Vec3 axis{1.0f, 0.0f, 0.0f};   // local space; need not be unit length

  virtual JointKind Kind() const = 0;

  // The body on this object and the body it is joined to, or nullptr.
  Rigidbody* OwnBody() const;
  Rigidbody* OtherBody() const;
  // Whether the joint holds its bodies in the simulation right now.
  bool IsActing() const;
  // The pivot in world space as this object sees it, and as the connected object sees it. Equal at
  // rest; the distance between them is how far the joint has been pulled apart. Both read this
  // object's position until the joint has first acted.
  Vec3 WorldAnchor() const;
  Vec3 ConnectedWorldAnchor() const;

  void OnEnable() final;
  void OnDisable() final;
};

// A ball joint whose swing is held inside a cone about `axis` and whose twist about `axis` is
// limited: shoulders and hips.
class ConeTwistJoint final : public Joint {
 public:
  float swingLimit1 = 45.0f;  // degrees, half-angle of the cone about the first axis across `axis`
  float swingLimit2 = 45.0f;  // degrees, about the second one
  float twistLimit = 20.0f;   // degrees either way about `axis`

  JointKind Kind() const override { return JointKind::ConeTwist; }
};

// A joint that turns about `axis` only, between two limits: knees and elbows.
class HingeJoint final : public Joint {
 public:
  float lowerLimit = -90.0f;  // degrees from the rest pose
  float upperLimit = 0.0f;    // degrees; lowerLimit > upperLimit leaves the hinge free

  JointKind Kind() const override { return JointKind::Hinge; }
};

}  // namespace engine
