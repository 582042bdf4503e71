// The physics world: its lifetime, registration, and building Bullet objects from components.
//
// Index:
//   the pair filter
//   PhysicsWorld (the System) and the world's lifetime
//   registration: colliders and bodies joining and leaving
//   building: ownership, shapes, bodies, own objects, flushing
// The step itself is in step.cpp.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/world_impl.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace physics_internal {
namespace {

// Combined friction of two surfaces is the product of theirs; this gives 0.6, a common default.
constexpr float kFriction = 0.7745967f;
// A body slower than these for kSleepAfter seconds falls asleep and costs nothing until something
// touches or pushes it.
constexpr float kSleepLinear = 0.1f;   // units per second
constexpr float kSleepAngular = 0.1f;  // radians per second
constexpr float kSleepAfter = 0.4f;    // seconds; Bullet's own default of 2 s keeps settled props busy
constexpr int kContactSolverIterations = 6;

PhysicsWorld* g_world = nullptr;

struct FilterInfo {
  bool moving = false;
  const void* owner = nullptr;
  int layer = 0;
  bool empty = true;
  LayerMask meets = kAllLayers;
};

FilterInfo InfoOf(const btCollisionObject* o) {
  if (o->getUserIndex() == kColliderProxy) {
    const auto* p = static_cast<const ColliderProxy*>(o->getUserPointer());
    return {p->Moving(), p->body ? static_cast<const void*>(p->body) : static_cast<const void*>(p), p->layer, false,
            p->includeLayers};
  }
  if (o->getUserIndex() == kBodyProxy) {
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    return {true, b, b->layer, b->children.empty()};
  }
  return {};
}

// Decides which broadphase pairs are examined at all. Bullet's default skips kinematic versus
// static; ours keeps it, skips static versus static and the parts of one body, and applies the
// layer matrix.
struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(const LayerMatrix& l) : layers(l) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const FilterInfo a = InfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const FilterInfo b = InfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (a.empty || b.empty) return false;
    if (!a.moving && !b.moving) return false;
    if (a.owner == b.owner) return false;
    if (!((a.meets >> b.layer) & 1u) || !((b.meets >> a.layer) & 1u)) return false;
    return layers.Meet(a.layer, b.layer);
  }
  const LayerMatrix& layers;
};

struct WakeCallback final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) {
      rb->activate(true);
    } else if (o->isKinematicObject()) {
      // A still kinematic body (or its trigger) looks at its neighbours again at the next step.
      if (o->getUserIndex() == kBodyProxy) static_cast<BodyProxy*>(o->getUserPointer())->examineNext = true;
      if (o->getUserIndex() == kColliderProxy) static_cast<ColliderProxy*>(o->getUserPointer())->examineNext = true;
      Impl::SetKinematicAwake(*o, true);
    }
    return true;
  }
};

// The inertia of a box, sphere or capsule about its own axes (Bullet's own formulas), moved to
// the body's frame with the parallel-axis rule. Products of inertia are dropped: Bullet keeps a
// diagonal tensor.
btVector3 CompoundInertia(const std::vector<ColliderProxy*>& children, const std::vector<btTransform>& locals,
                          float mass) {
  float total = 0.0f;
  for (const ColliderProxy* c : children) total += c->built.volume;
  btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const float share = total > 0.0f ? children[i]->built.volume / total : 1.0f / static_cast<float>(children.size());
    const float m = mass * share;
    btVector3 local(0, 0, 0);
    children[i]->built.shape->calculateLocalInertia(m, local);
    const btMatrix3x3& r = locals[i].getBasis();
    const btMatrix3x3 rotated = r.scaled(local) * r.transpose();
    const btVector3 d = locals[i].getOrigin();
    const btScalar dd = d.length2();
    const btMatrix3x3 shift(m * (dd - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(), -m * d.y() * d.x(),
                            m * (dd - d.y() * d.y()), -m * d.y() * d.z(), -m * d.z() * d.x(), -m * d.z() * d.y(),
                            m * (dd - d.z() * d.z()));
    sum = sum + rotated + shift;
  }
  return {sum[0][0], sum[1][1], sum[2][2]};
}

}  // namespace

Impl* FindImpl() { return g_world ? &g_world->GetImpl() : nullptr; }

Impl* EnsureImpl() {
  if (PhysicsWorld* w = PhysicsWorld::Ensure()) return &w->GetImpl();
  return nullptr;
}

// ---------------------------------------------------------------- lifetime

Impl::Impl() {
  filter = std::make_unique<PairFilter>(layers);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  world.setGravity(ToBt(gravity));
  // Static objects only move when we move them, and then we update their boxes ourselves.
  world.setForceUpdateAllAabbs(false);
  // New pairs are found once a step, the moved boxes' tree against the still ones and itself,
  // instead of two tree searches for every box that moves: a crowd of moving bones costs less.
  broadphase.m_deferedcollide = true;
  // Six solver passes for contacts (Bullet's own default is ten):
  // resting props and pieces hold as well, and a crowd of ragdolls thrown at once costs less.
  // Joints ask for more passes of their own (see joint.cpp).
  world.getSolverInfo().m_numIterations = kContactSolverIterations;
  gDeactivationTime = kSleepAfter;  // Bullet keeps this one setting process-wide
  layers.LoadFromContent();
}

Impl::~Impl() { Clear(); }

void Impl::Clear() {
  for (auto& j : joints) RemoveConstraint(*j);
  joints.clear();
  for (auto& p : colliders) RemoveOwnObject(*p);
  for (auto& b : bodies) RemoveBodyFromWorld(*b);
  for (auto& b : bodies)
    if (b->body) b->body->setCollisionShape(&emptyShape);
  colliders.clear();
  bodies.clear();
  colliderByKey.clear();
  bodyByKey.clear();
  ++bodyMapChanges;
  writeOrder.clear();
  presentDirty = true;
  touching.clear();
  dirty = ownershipDirty = refilter = false;
  ++generation;
}

}  // namespace physics_internal

using namespace physics_internal;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { g_world = this; }

PhysicsWorld::~PhysicsWorld() {
  if (g_world == this) g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::Find() { return g_world; }

PhysicsWorld* PhysicsWorld::Ensure() {
  if (g_world) return g_world;
  Engine* engine = Engine::TryGet();
  if (!engine) return nullptr;
  if (auto* existing = engine->GetSystem<PhysicsWorld>()) return existing;
  return &engine->AddSystem<PhysicsWorld>();
}

void PhysicsWorld::PhysicsStep(Scene&, float dt) { impl_->Step(dt); }
void PhysicsWorld::PhysicsInterpolate(Scene&) { impl_->Interpolate(); }
void PhysicsWorld::SceneDiscarding(Scene&) { impl_->Clear(); }

std::size_t PhysicsWorld::BodyCount() const {
  std::size_t n = 0;
  for (const auto& b : impl_->bodies) n += b->inWorld ? 1 : 0;
  return n;
}
std::size_t PhysicsWorld::ColliderCount() const { return impl_->colliders.size(); }
std::uint64_t PhysicsWorld::StepCount() const { return impl_->steps; }

std::size_t PhysicsWorld::PairCount() const {
  return static_cast<std::size_t>(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

std::size_t PhysicsWorld::PosesRead() const { return impl_->posesRead; }
std::size_t PhysicsWorld::BulletRayTests() const { return impl_->bulletRayTests; }
void PhysicsWorld::CastRaysBulletsWay(bool on) { impl_->bulletRaysOnly = on; }

bool PhysicsWorld::Paired(const Collider& a, const Collider& b) const {
  // The Bullet object a collider takes part as: its own, or its body's for a body's solid part.
  auto objectOf = [this](const Collider& c) -> btCollisionObject* {
    auto it = impl_->colliderByKey.find(KeyOf(c));
    if (it == impl_->colliderByKey.end()) return nullptr;
    ColliderProxy& p = *it->second;
    if (p.object && p.inWorld) return p.object.get();
    if (p.body && p.body->inWorld && !p.trigger) return p.body->body.get();
    return nullptr;
  };
  btCollisionObject* oa = objectOf(a);
  btCollisionObject* ob = objectOf(b);
  if (!oa || !ob || oa == ob) return false;
  btOverlappingPairCache& cache = *impl_->broadphase.getOverlappingPairCache();
  return cache.findPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle()) != nullptr;
}

namespace physics_internal {

// ---------------------------------------------------------------- registration

ColliderProxy* Impl::FindCollider(const Collider& c) {
  auto it = colliderByKey.find(KeyOf(c));
  return it == colliderByKey.end() ? nullptr : it->second;
}

BodyProxy* Impl::FindBody(const Rigidbody& rb) {
  auto it = bodyByKey.find(KeyOf(rb));
  return it == bodyByKey.end() ? nullptr : it->second;
}

void Impl::AddCollider(Collider& c) {
  if (FindCollider(c)) return;
  auto p = std::make_unique<ColliderProxy>();
  p->collider = Ref<Collider>(&c);
  p->key = KeyOf(c);
  p->order = nextOrder++;
  p->controller = c.Kind() == ColliderKind::Controller;
  p->layer = c.GetObject().Layer();
  p->includeLayers = c.includeLayers;
  colliderByKey[p->key] = p.get();
  colliders.push_back(std::move(p));
  dirty = collidersDirty = true;
}

void Impl::RemoveCollider(Collider& c) {
  if (ColliderProxy* p = FindCollider(c)) DropCollider(p);
}

void Impl::AddBody(Rigidbody& rb) {
  if (FindBody(rb)) return;
  auto b = std::make_unique<BodyProxy>();
  b->rigidbody = Ref<Rigidbody>(&rb);
  b->key = KeyOf(rb);
  b->order = nextOrder++;
  b->layer = rb.GetObject().Layer();
  b->depth = DepthOf(rb.GetObject());
  bodyByKey[b->key] = b.get();
  ++bodyMapChanges;
  bodies.push_back(std::move(b));
  dirty = ownershipDirty = writeOrderDirty = bodiesDirty = true;
}

void Impl::RemoveBody(Rigidbody& rb) {
  if (BodyProxy* b = FindBody(rb)) DropBody(b);
}

void Impl::DropCollider(ColliderProxy* p) {
  ++drops;
  if (p->object && p->inWorld) WakeAround(*p->object);
  if (p->body && p->body->body && p->body->inWorld) WakeAround(*p->body->body);
  Detach(*p);
  ForgetTouches(p->key);
  colliderByKey.erase(p->key);
  auto it = std::find_if(colliders.begin(), colliders.end(), [p](const auto& x) { return x.get() == p; });
  if (it != colliders.end()) colliders.erase(it);  // stable: order is registration order
}

void Impl::DropBody(BodyProxy* b) {
  if (b->body && b->inWorld) WakeAround(*b->body);
  RemoveBodyFromWorld(*b);
  if (b->body) b->body->setCollisionShape(&emptyShape);
  b->compound.reset();
  for (auto* list : {&b->solids, &b->triggers})
    for (ColliderProxy* p : *list) {
      RemoveOwnObject(*p);
      p->body = nullptr;
      p->ownerDirty = true;
      // Its pairs end without an exit: the body that made them count is gone.
      ForgetTouches(p->key);
    }
  bodyByKey.erase(b->key);
  ++bodyMapChanges;
  std::erase(writeOrder, b);  // poses may be drawn before the next flush rebuilds the order
  presentDirty = true;
  auto it = std::find_if(bodies.begin(), bodies.end(), [b](const auto& x) { return x.get() == b; });
  if (it != bodies.end()) bodies.erase(it);
  dirty = ownershipDirty = writeOrderDirty = collidersDirty = true;
}

bool Impl::RefusePose(const Object& o, bool& reported) {
  if (!reported) Log::Error("Physics: " + o.Name() + " has a position or rotation that is not a number; its moves are ignored");
  reported = true;
  return false;
}

void Impl::ForgetTouches(std::uint64_t key) {
  std::erase_if(touching, [key](const TouchRecord& r) { return r.a == key || r.b == key; });
}

void Impl::SetKinematicAwake(btCollisionObject& o, bool awake) {
  const int state = o.getActivationState();
  if (awake) {
    if (state != DISABLE_DEACTIVATION) o.forceActivationState(DISABLE_DEACTIVATION);
    return;
  }
  if (state == ISLAND_SLEEPING) return;
  // Still: the speed Bullet gave it from its last move must not push what touches it.
  if (auto* rb = btRigidBody::upcast(&o)) {
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  o.forceActivationState(ISLAND_SLEEPING);
}

void Impl::WakeAround(const btCollisionObject& o) {
  if (!o.getCollisionShape()) return;
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 pad(0.05f, 0.05f, 0.05f);
  WakeCallback wake;
  broadphase.aabbTest(lo - pad, hi + pad, wake);
}

// ---------------------------------------------------------------- building

BodyProxy* Impl::OwnerFor(const ColliderProxy& p) const {
  const Collider* c = p.collider.Get();
  if (!c || p.controller) return nullptr;
  for (const Object* o = &c->GetObject(); o; o = o->Parent()) {
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) {
      auto it = bodyByKey.find(KeyOf(*rb));
      if (it != bodyByKey.end()) return it->second;
    }
  }
  return nullptr;
}

void Impl::Detach(ColliderProxy& p) {
  RemoveOwnObject(p);
  if (BodyProxy* b = p.body) {
    RemoveBodyFromWorld(*b);
    if (b->body) b->body->setCollisionShape(&emptyShape);  // it may hold p's shape
    b->compound.reset();
    b->children.clear();
    std::erase(b->solids, &p);
    std::erase(b->triggers, &p);
    b->dirty = bodiesDirty = true;
    dirty = true;
  }
  p.body = nullptr;
  collidersDirty = true;
}

void Impl::Attach(ColliderProxy& p, BodyProxy* owner) {
  p.body = owner;
  p.attached = true;
  if (owner) {
    auto& list = p.trigger ? owner->triggers : owner->solids;
    list.insert(std::upper_bound(list.begin(), list.end(), &p,
                                 [](const ColliderProxy* a, const ColliderProxy* b) { return a->order < b->order; }),
                &p);
    RemoveBodyFromWorld(*owner);
    owner->dirty = bodiesDirty = true;
  }
  dirty = collidersDirty = true;
}

void Impl::RemoveOwnObject(ColliderProxy& p) {
  if (p.object && p.inWorld) world.removeCollisionObject(p.object.get());
  p.inWorld = false;
  p.object.reset();
  GroundBoxChanged(p);
}

void Impl::GroundBoxChanged(ColliderProxy& p) {
  if (!p.Ground() || !p.object || !p.object->getBroadphaseHandle()) {
    if (p.groundLeaf) ground.remove(p.groundLeaf);
    p.groundLeaf = nullptr;
    return;
  }
  const btBroadphaseProxy& proxy = *p.object->getBroadphaseHandle();
  btDbvtVolume box = btDbvtVolume::FromMM(proxy.m_aabbMin, proxy.m_aabbMax);
  if (!p.groundLeaf) {
    p.groundLeaf = ground.insert(box, &p);
  } else if (!(p.groundLeaf->volume.Mins() == box.Mins()) || !(p.groundLeaf->volume.Maxs() == box.Maxs())) {
    ground.update(p.groundLeaf, box);
  }
}

void Impl::RebuildOwnObject(ColliderProxy& p) {
  RemoveOwnObject(p);
  const Collider* c = p.collider.Get();
  if (!c || !p.built.shape) return;
  Pose w;
  if (p.body) {
    const Rigidbody* rb = p.body->rigidbody.Get();
    const Frame bf = FrameOf(rb ? rb->GetObject() : c->GetObject());
    const Pose bodyPose{bf.position, bf.rotation};
    w = {bodyPose.position + bodyPose.rotation * p.relative.position, bodyPose.rotation * p.relative.rotation};
  } else {
    w = ColliderWorldPose(p, FrameOf(c->GetObject()));
  }
  // Kept out of the world until it has a usable pose (tried again at every flush).
  if (!UsablePose(w, c->GetObject(), p.reportedBadPose)) return;
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(p.built.shape.get());
  o->setUserIndex(kColliderProxy);
  o->setUserPointer(&p);
  int flags = p.Moving() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  o->setFriction(kFriction);
  o->setRestitution(0.0f);
  o->setWorldTransform(ToBt(w));
  o->setInterpolationWorldTransform(ToBt(w));
  p.world = w;
  // Moving objects are checked every step; static ones sleep so resting bodies skip them.
  o->forceActivationState(p.Moving() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  p.examineNext = true;
  world.addCollisionObject(o.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  p.object = std::move(o);
  p.inWorld = true;
  GroundBoxChanged(p);
  WakeAround(*p.object);
}

void Impl::RemoveBodyFromWorld(BodyProxy& b) {
  // A constraint must never outlive, or act on, a body outside the world. Every constraint in the
  // world is added with its bodies' links kept (see SyncJoints), so a body without one has none to
  // take out: a parked bone joining the world does not look through every joint of the level.
  if (b.body && b.body->getNumConstraintRefs() > 0)
    for (auto& j : joints)
      if (j->constraint && (j->a == b.body.get() || j->b == b.body.get())) RemoveConstraint(*j);
  if (b.body && b.inWorld) world.removeRigidBody(b.body.get());
  if (b.inWorld) presentDirty = true;
  b.inWorld = false;
}

void Impl::RebuildBody(BodyProxy& b) {
  RemoveBodyFromWorld(b);
  const Rigidbody* rb = b.rigidbody.Get();
  if (!rb) return;
  const Frame bf = FrameOf(rb->GetObject());
  Pose objectPose{bf.position, bf.rotation};
  if (!UsablePose(objectPose, rb->GetObject(), b.reportedBadPose)) objectPose = b.placed ? b.written : Pose{};

  // Where each collider sits in the body's object frame.
  for (auto* list : {&b.solids, &b.triggers})
    for (ColliderProxy* p : *list)
      if (const Collider* c = p->collider.Get()) p->relative = Relative(objectPose, ColliderWorldPose(*p, FrameOf(c->GetObject())));

  if (b.body) b.body->setCollisionShape(&emptyShape);
  b.compound.reset();
  b.children.clear();
  for (ColliderProxy* p : b.solids)
    if (p->built.shape) b.children.push_back(p);
  b.ownObjectOnly = b.triggers.empty() && std::all_of(b.solids.begin(), b.solids.end(), [&](const ColliderProxy* p) {
    const Collider* c = p->collider.Get();
    return c && &c->GetObject() == &rb->GetObject();
  });

  const float mass = ClampedMass(rb->mass);
  btCollisionShape* shape = &emptyShape;
  btVector3 inertia(mass / 6.0f, mass / 6.0f, mass / 6.0f);  // a unit cube, for a body without shapes
  btTransform offset = btTransform::getIdentity();
  if (b.children.size() == 1) {
    ColliderProxy* p = b.children[0];
    shape = p->built.shape.get();
    offset = ToBt(p->relative);
    shape->calculateLocalInertia(mass, inertia);
  } else if (b.children.size() > 1) {
    // The simulated frame sits at the volume-weighted centre of the children.
    float total = 0.0f;
    Vec3 centre(0.0f);
    for (ColliderProxy* p : b.children) {
      total += p->built.volume;
      centre += p->relative.position * p->built.volume;
    }
    if (total > 0.0f) {
      centre /= total;
    } else {
      centre = Vec3(0.0f);
      for (ColliderProxy* p : b.children) centre += p->relative.position;
      centre /= static_cast<float>(b.children.size());
    }
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    std::vector<btTransform> locals;
    for (ColliderProxy* p : b.children) {
      locals.emplace_back(ToBt(p->relative.rotation), ToBt(p->relative.position - centre));
      b.compound->addChildShape(locals.back(), p->built.shape.get());
    }
    shape = b.compound.get();
    offset = btTransform(btQuaternion::getIdentity(), ToBt(centre));
    inertia = CompoundInertia(b.children, locals, mass);
  }
  b.offset = offset;
  b.offsetInverse = offset.inverse();
  b.offsetIsIdentity = offset.getOrigin().isZero() && offset.getRotation() == btQuaternion::getIdentity();

  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kBodyProxy);
    b.body->setUserPointer(&b);
  } else {
    b.body->setCollisionShape(shape);
  }
  // Placed from the object's pose: it equals the simulated pose unless the object was moved.
  const btTransform t = ToBt(objectPose) * offset;
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.written = b.previous = b.current = objectPose;
  b.placed = true;
  b.examineNext = true;
  b.inertia = inertia;
  ApplySettings(b);
  // A kinematic body with nothing to touch with (the bones of a standing ragdoll) would only cost
  // the step its bookkeeping: it waits outside the world until it gets a shape or turns dynamic.
  // A joint that holds a dynamic body to it keeps it in.
  const bool wasParked = b.parked;
  b.parked = b.kinematic && b.children.empty() && b.triggers.empty() && !b.anchoring;
  if (b.parked != wasParked && ++parkings == 0) parkings = 1;
  if (b.parked) return;
  // It may have moved in the tree, or changed layer or interpolation, while parked.
  if (const int d = DepthOf(rb->GetObject()); d != b.depth) {
    b.depth = d;
    writeOrderDirty = true;
  }
  b.layer = rb->GetObject().Layer();
  b.interpolate = rb->interpolation == RigidbodyInterpolation::Interpolate;
  world.addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  // addRigidBody gives dynamic bodies the world's gravity; a body without gravity keeps none.
  if (!b.kinematic) b.body->setGravity(b.gravity ? ToBt(gravity) : btVector3(0, 0, 0));
  b.inWorld = true;
  presentDirty = true;
  // Awake, so that its touches are computed this step: a pair skipped while both sides sleep
  // would look like a pair that parted.
  if (!b.kinematic) b.body->activate(true);

  for (ColliderProxy* p : b.triggers) RebuildOwnObject(*p);
}

void Impl::ApplySettings(BodyProxy& b) {
  const Rigidbody* rb = b.rigidbody.Get();
  if (!rb || !b.body) return;
  btRigidBody& body = *b.body;
  const bool wasKinematic = b.kinematic;
  const bool first = b.mass < 0.0f;
  b.mass = ClampedMass(rb->mass);
  b.kinematic = rb->isKinematic;
  b.gravity = rb->useGravity;
  b.constraints = rb->constraints;
  b.continuous = rb->continuousCollision;

  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  if (b.kinematic) {
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setMassProps(b.mass, b.inertia);
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.updateInertiaTensor();
  // A body switched between kinematic and dynamic starts at rest, not with the speed its
  // transform was moved at.
  if (!first && wasKinematic != b.kinematic) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  }
  auto frozen = [&](RigidbodyConstraints c) { return HasAny(b.constraints, c) ? 0.0f : 1.0f; };
  body.setLinearFactor(btVector3(frozen(RigidbodyConstraints::FreezePositionX), frozen(RigidbodyConstraints::FreezePositionY),
                                 frozen(RigidbodyConstraints::FreezePositionZ)));
  body.setAngularFactor(btVector3(frozen(RigidbodyConstraints::FreezeRotationX), frozen(RigidbodyConstraints::FreezeRotationY),
                                  frozen(RigidbodyConstraints::FreezeRotationZ)));
  body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
  if (b.gravity) body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(b.gravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  body.setDamping(0.0f, 0.0f);  // drag is applied in ApplyDrag, in the engine's own form
  body.setFriction(kFriction);
  body.setRestitution(0.0f);
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  // No gyroscopic term: spinning pieces keep their axis, as players expect of game physics.
  body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  // Continuous collision for fast, small pieces flying off: swept when they move more than half
  // their smallest extent in one step.
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 size = hi - lo;
  const float smallest = std::max(std::min({size.x(), size.y(), size.z()}), 1e-3f);
  body.setCcdMotionThreshold(b.kinematic || b.children.empty() || !b.continuous ? 0.0f : smallest * 0.5f);
  body.setCcdSweptSphereRadius(smallest * 0.4f);
}

void Impl::ListPresent() {
  if (!presentDirty) return;
  presentDirty = false;
  present.clear();
  movers.clear();
  for (auto& b : bodies)
    if (b->inWorld) present.push_back(b.get());
  for (BodyProxy* b : writeOrder)
    if (b->inWorld && !b->kinematic) movers.push_back(b);
}

BodyProxy* Impl::ReadyBody(const Rigidbody& rb) {
  BodyProxy* b = FindBody(rb);
  if (!b) return nullptr;
  if (SettingsChanged(*b, rb)) {
    b->dirty = bodiesDirty = true;
    dirty = true;
  }
  Flush();
  b = FindBody(rb);
  return b && b->inWorld ? b : nullptr;
}

ColliderProxy* Impl::ColliderAt(const btCollisionObject* o, int childIndex) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == kColliderProxy) return static_cast<ColliderProxy*>(o->getUserPointer());
  if (o->getUserIndex() == kBodyProxy) {
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (!b->compound) return b->children[0];
    if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < b->children.size())
      return b->children[static_cast<std::size_t>(childIndex)];
    return nullptr;
  }
  return nullptr;
}

void Impl::Flush() {
  if (!dirty) return;
  dirty = false;
  bool retry = false;
  if (ownershipDirty) {
    for (auto& p : colliders) p->ownerDirty = true;
    ownershipDirty = false;
    collidersDirty = true;
  }
  if (collidersDirty) {
    FlushColliders(retry);
    collidersDirty = false;  // what the passes flagged on the way, they did
  }
  if (bodiesDirty) {
    bodiesDirty = false;
    for (auto& b : bodies)
      if (b->dirty) {
        b->dirty = false;
        RebuildBody(*b);
        // A volume the rebuild could not place waits for a later flush's look at the colliders.
        for (const ColliderProxy* t : b->triggers)
          if (!t->inWorld) collidersDirty = true;
      }
  }
  if (writeOrderDirty) {
    writeOrderDirty = false;
    writeOrder.clear();
    for (auto& b : bodies) writeOrder.push_back(b.get());
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](const BodyProxy* a, const BodyProxy* b) { return a->depth < b->depth; });
    presentDirty = true;
  }
  if (refilter) {
    refilter = false;
    for (auto& p : colliders)
      if (p->inWorld) world.refreshBroadphaseProxy(p->object.get());
    for (auto& b : bodies)
      if (b->inWorld) world.refreshBroadphaseProxy(b->body.get());
  }
  dirty = retry;  // the rebuilds above flag it again on the way
  if (retry) collidersDirty = true;
}

// Owners, shapes and own objects, for every collider that asks.
void Impl::FlushColliders(bool& retry) {
  for (auto& up : colliders) {
    ColliderProxy& p = *up;
    if (!p.ownerDirty) continue;
    p.ownerDirty = false;
    if (const Collider* c = p.collider.Get()) {
      RecordChain(p.chain, c->GetObject());
      p.chainAt = Scene::Reparentings();
    }
    BodyProxy* owner = OwnerFor(p);
    if (owner != p.body || !p.attached) {
      Detach(p);
      Attach(p, owner);
    }
  }
  for (auto& up : colliders) {
    ColliderProxy& p = *up;
    const bool onBody = p.body != nullptr;
    if (!p.shapeDirty && p.builtOnBody == onBody) continue;
    p.shapeDirty = false;
    const Collider* c = p.collider.Get();
    if (!c) continue;
    const ColliderGeometry g = c->Geometry();
    if (p.body) {
      // The body may hold the old shape: take it out until it is rebuilt below.
      RemoveBodyFromWorld(*p.body);
      if (p.body->body) p.body->body->setCollisionShape(&emptyShape);
      p.body->compound.reset();
      p.body->children.clear();
      p.body->dirty = bodiesDirty = true;
      if (g.trigger != p.trigger) {
        std::erase(p.body->solids, &p);
        std::erase(p.body->triggers, &p);
        p.trigger = g.trigger;
        auto& list = p.trigger ? p.body->triggers : p.body->solids;
        list.insert(std::upper_bound(list.begin(), list.end(), &p,
                                     [](const ColliderProxy* a, const ColliderProxy* b) { return a->order < b->order; }),
                    &p);
      }
    }
    RemoveOwnObject(p);
    p.geometry = g;
    p.trigger = g.trigger;
    p.built = BuildShape(g, FrameOf(c->GetObject()).scale, onBody);
    p.builtOnBody = onBody;
  }
  for (auto& up : colliders) {
    ColliderProxy& p = *up;
    const bool ownObject = !p.body || p.trigger;
    if (ownObject && !p.inWorld && p.built.shape && !(p.body && p.body->dirty)) {
      RebuildOwnObject(p);
      if (!p.inWorld) retry = true;  // no usable pose yet
    }
    if (!ownObject && p.object) RemoveOwnObject(p);
  }
}

}  // namespace physics_internal
}  // namespace engine
