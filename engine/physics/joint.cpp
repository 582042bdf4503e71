// Joints: the components and their constraints in the world (see joint.h).
#include "engine/physics/joint.h"

#include <cmath>
#include <utility>

#include "engine/physics/internal/world_impl.h"
#include "engine/serialize/registry.h"

namespace engine {
using namespace physics_internal;

namespace {

// Solver passes for a joint's rows (contacts get six, see world.cpp). The shipped people thrown as
// hard as the game throws them stretch their joints no more on average at eight than at ten, and
// every pass is paid by every joint of every ragdoll in the air; at six they stretch a third more.
constexpr int kSolverIterations = 8;
constexpr float kRadians = 3.14159265358979f / 180.0f;

// A rotation that takes the frame's main axis (x for a cone-twist joint, z for a hinge) to `axis`.
btQuaternion FrameRotation(const Vec3& axis, JointKind kind) {
  const float len = glm::length(axis);
  btVector3 to = len > 1e-6f && std::isfinite(len) ? ToBt(axis / len) : btVector3(1, 0, 0);
  btVector3 from = kind == JointKind::ConeTwist ? btVector3(1, 0, 0) : btVector3(0, 0, 1);
  if (from.dot(to) < -0.9999f) return btQuaternion(btVector3(0, 1, 0), SIMD_PI);  // straight back
  return shortestArcQuatNormalize2(from, to);
}

float Limit(float degrees, float fallback) { return std::isfinite(degrees) ? degrees * kRadians : fallback; }

}  // namespace

Rigidbody* Joint::OwnBody() const {
  Rigidbody* rb = GetObject().GetComponent<Rigidbody>();
  return rb && rb->IsActiveAndEnabled() ? rb : nullptr;
}

Rigidbody* Joint::OtherBody() const {
  if (connectedBody) return connectedBody->IsActiveAndEnabled() ? connectedBody.Get() : nullptr;
  for (const Object* o = GetObject().Parent(); o; o = o->Parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

bool Joint::IsActing() const {
  Impl* w = FindImpl();
  const JointProxy* j = w ? w->FindJoint(*this) : nullptr;
  return j && j->inWorld;
}

Vec3 Joint::WorldAnchor() const { return GetObject().TransformPoint(anchor); }

Vec3 Joint::ConnectedWorldAnchor() const {
  Impl* w = FindImpl();
  const JointProxy* j = w ? w->FindJoint(*this) : nullptr;
  const Rigidbody* other = j && j->framesTaken ? j->bodyB.Get() : nullptr;
  if (!other) return WorldAnchor();
  const Frame f = FrameOf(other->GetObject());
  return f.position + f.rotation * FromBt(j->localB.getOrigin());
}

void Joint::OnEnable() {
  if (Impl* w = EnsureImpl()) w->AddJoint(*this);
}

void Joint::OnDisable() {
  if (Impl* w = FindImpl()) w->RemoveJoint(*this);
}

namespace physics_internal {

JointProxy* Impl::FindJoint(const Joint& j) {
  const std::uint64_t key = KeyOf(j);
  for (auto& p : joints)
    if (p->key == key) return p.get();
  return nullptr;
}

void Impl::AddJoint(Joint& j) {
  if (FindJoint(j)) return;
  auto p = std::make_unique<JointProxy>();
  p->joint = Ref<Joint>(&j);
  p->key = KeyOf(j);
  joints.push_back(std::move(p));
}

void Impl::RemoveJoint(Joint& j) {
  const std::uint64_t key = KeyOf(j);
  for (auto it = joints.begin(); it != joints.end(); ++it)
    if ((*it)->key == key) {
      RemoveConstraint(**it);
      joints.erase(it);
      return;
    }
}

void Impl::RemoveConstraint(JointProxy& j) {
  if (j.constraint && j.inWorld) world.removeConstraint(j.constraint.get());
  j.inWorld = false;
  j.constraint.reset();
  j.a = j.b = nullptr;
}

namespace {

// True when the bodies `j` found at its last lookup are still what Joint::OwnBody and OtherBody
// would find (see JointProxy::pathUp).
bool LookupHolds(JointProxy& j, const Joint& joint, std::uint64_t bodyMapChanges) {
  if (j.lookedUpAt != bodyMapChanges || !(joint.connectedBody.Id() == j.connectedSeen)) return false;
  if (j.connectedSeen.index != 0) return true;  // a connected body is found by its handle alone
  if (j.pathAt == Scene::Reparentings()) return true;  // no object anywhere has changed its parent
  const Object* end = j.otherBody ? &j.otherBody->GetObject() : nullptr;
  for (std::size_t k = 0; k < j.pathUp.size(); ++k)  // each one is a live object's parent
    if (j.pathUp[k]->Parent() != (k + 1 < j.pathUp.size() ? j.pathUp[k + 1] : end)) return false;
  j.pathAt = Scene::Reparentings();
  return true;
}

void RememberLookup(JointProxy& j, const Joint& joint, Rigidbody* own, Rigidbody* other, std::uint64_t bodyMapChanges) {
  j.ownBody = own;
  j.otherBody = other;
  j.connectedSeen = joint.connectedBody.Id();
  j.lookedUpAt = bodyMapChanges;
  j.pathAt = Scene::Reparentings();
  j.pathUp.clear();
  if (j.connectedSeen.index != 0) return;
  const Object* end = other ? &other->GetObject() : nullptr;
  for (const Object* o = &joint.GetObject(); o && o != end; o = o->Parent()) j.pathUp.push_back(o);
}

}  // namespace

void Impl::SyncJoints() {
  for (std::size_t i = 0; i < joints.size();) {
    JointProxy& j = *joints[i];
    const Joint* joint = j.joint.Get();
    // Looking the bodies up again is most of a standing ragdoll's cost per step: done only when
    // something it depends on has changed.
    const bool held = joint && LookupHolds(j, *joint, bodyMapChanges);
    // Most joints of a level are a standing person's, between two parked bodies: no constraint,
    // and nothing to do for as long as the lookup holds and both stay parked. Its object is not
    // read: switched off, the joint leaves through OnDisable; marked for destruction, it goes with
    // its object, with no constraint to take out meanwhile.
    if (held && !j.constraint && j.proxyA && j.proxyB &&
        (j.parkedAt == parkings || (j.proxyA->parked && j.proxyB->parked))) {
      j.parkedAt = parkings;
      ++i;
      continue;
    }
    j.parkedAt = 0;
    if (!joint || !joint->IsActiveAndEnabled()) {
      RemoveConstraint(j);
      joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
    if (!held) {
      RememberLookup(j, *joint, joint->OwnBody(), joint->OtherBody(), bodyMapChanges);
      j.proxyA = j.ownBody ? FindBody(*j.ownBody) : nullptr;
      j.proxyB = j.otherBody && j.otherBody != j.ownBody ? FindBody(*j.otherBody) : nullptr;
    }
    Rigidbody* ra = j.ownBody;
    Rigidbody* rb = j.otherBody;
    BodyProxy* pa = j.proxyA;
    BodyProxy* pb = j.proxyB;
    // A parked body that now holds a dynamic one joins the world as its anchor.
    for (auto [side, other] : {std::pair{pa, pb}, std::pair{pb, pa}})
      if (side && other && side->parked && !other->kinematic && other->inWorld) {
        side->anchoring = true;
        RebuildBody(*side);
      }
    const bool usable = pa && pb && pa->inWorld && pb->inWorld && pa->body && pb->body && !(pa->kinematic && pb->kinematic);
    if (!usable) {
      RemoveConstraint(j);
      continue;
    }
    if (!j.framesTaken || j.bodyA.Get() != ra || j.bodyB.Get() != rb) {
      // The rest pose: both objects as they stand now.
      const Frame fa = FrameOf(ra->GetObject());
      const Frame fb = FrameOf(rb->GetObject());
      const btTransform objectA(ToBt(fa.rotation), ToBt(fa.position));
      const btTransform objectB(ToBt(fb.rotation), ToBt(fb.position));
      j.localA = btTransform(FrameRotation(joint->axis, joint->Kind()), ToBt(joint->anchor * fa.scale));
      j.localB = objectB.inverse() * (objectA * j.localA);
      j.bodyA = Ref<Rigidbody>(ra);
      j.bodyB = Ref<Rigidbody>(rb);
      j.framesTaken = true;
      RemoveConstraint(j);
    }
    if (j.constraint && (j.a != pa->body.get() || j.b != pb->body.get() || !(j.offsetA == pa->offset) ||
                         !(j.offsetB == pb->offset)))
      RemoveConstraint(j);
    if (!j.constraint) {
      const btTransform inA = pa->offsetInverse * j.localA;
      const btTransform inB = pb->offsetInverse * j.localB;
      if (joint->Kind() == JointKind::Hinge) {
        const auto* h = static_cast<const HingeJoint*>(joint);
        auto c = std::make_unique<btHingeConstraint>(*pa->body, *pb->body, inA, inB);
        c->setLimit(Limit(h->lowerLimit, -1.0f), Limit(h->upperLimit, 0.0f));
        j.constraint = std::move(c);
      } else {
        const auto* t = static_cast<const ConeTwistJoint*>(joint);
        auto c = std::make_unique<btConeTwistConstraint>(*pa->body, *pb->body, inA, inB);
        c->setLimit(Limit(t->swingLimit1, 0.8f), Limit(t->swingLimit2, 0.8f), Limit(t->twistLimit, 0.3f));
        j.constraint = std::move(c);
      }
      // A ragdoll is a chain: more solver passes than a contact gets keep its links from
      // stretching under a hard kick.
      j.constraint->setOverrideNumSolverIterations(kSolverIterations);
      j.a = pa->body.get();
      j.b = pb->body.get();
      j.offsetA = pa->offset;
      j.offsetB = pb->offset;
    }
    if (!j.inWorld) {
      world.addConstraint(j.constraint.get(), /*disableCollisionsBetweenLinkedBodies=*/true);
      j.inWorld = true;
      pa->body->activate(true);
      pb->body->activate(true);
    }
  }
}

}  // namespace physics_internal

static const auto regConeTwist = Register<ConeTwistJoint>("ConeTwistJoint")
                                     .Field("connectedBody", &Joint::connectedBody)
                                     .Field("anchor", &Joint::anchor)
                                     .Field("axis", &Joint::axis)
                                     .Field("swingLimit1", &ConeTwistJoint::swingLimit1)
                                     .Field("swingLimit2", &ConeTwistJoint::swingLimit2)
                                     .Field("twistLimit", &ConeTwistJoint::twistLimit);
static const auto regHinge = Register<HingeJoint>("HingeJoint")
                                 .Field("connectedBody", &Joint::connectedBody)
                                 .Field("anchor", &Joint::anchor)
                                 .Field("axis", &Joint::axis)
                                 .Field("lowerLimit", &HingeJoint::lowerLimit)
                                 .Field("upperLimit", &HingeJoint::upperLimit);

}  // namespace engine
