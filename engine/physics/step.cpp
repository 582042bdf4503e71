// The physics step, as a script: read the scene, flush, sync poses, drag, forget stale points,
// simulate, write back, gather touches, call back. Each phase is one function, in that order, so each can be timed.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/world_impl.h"
#include "engine/runtime/time.h"

namespace engine::physics_internal {
namespace {

// A pair starts touching when its surfaces are this close, and stays touching until every
// contact point is farther apart than kKeepTouch (Bullet drops points beyond 0.02 anyway). The
// gap between the two keeps a resting or sliding contact from flickering into new touches.
constexpr float kStartTouch = 0.005f;
constexpr float kKeepTouch = 0.02f;
// A dynamic body whose object moved farther than this since the world wrote its pose was moved
// by code: a teleport.
constexpr float kTeleportTolerance = 1e-4f;
constexpr float kTeleportRotationTolerance = 1e-6f;
// A dynamic body that stays within kRestDistance and about two degrees of one pose for kRestAfter
// seconds sleeps, as one that has slowed down does: a box balanced on the road can rock on its
// corners for ever, faster than Bullet's sleeping speeds yet going nowhere, and keep its contacts
// and volumes examined at every step.
constexpr float kRestDistance = 0.02f;
constexpr float kRestRotationTolerance = 1.5e-4f;  // 1 - cos(half the angle), for 2 degrees
constexpr float kRestAfter = 1.0f;

}  // namespace

void Impl::ReadScene() {
  ++frameStamp;
  posesRead = 0;
  reader.Forget();  // poses have changed since the last pass; nothing moves during this one
  FrameReader& frames = reader;
  auto read = [&](const Object& o) {
    ++posesRead;
    return frames.Of(o);
  };
  std::vector<ColliderProxy*> goneColliders;
  std::vector<BodyProxy*> goneBodies;
  for (auto& b : bodies) {
    const Rigidbody* rb = b->rigidbody.Get();
    if (b->parked && rb && rb->isKinematic) {
      // Outside the world it touches nothing and nothing reads its pose, so only what would bring
      // it in is read here (most bodies of a level are parked: the bones of standing people): its
      // turning dynamic. Its other settings are given to Bullet when it joins, as are its pose,
      // depth and layer. Its object is not read: switched off, it leaves through OnDisable; marked
      // for destruction, it goes at the frame's end, with nothing to undo meanwhile.
      continue;
    }
    if (!rb || !rb->IsActiveAndEnabled()) {
      goneBodies.push_back(b.get());
      continue;
    }
    if (SettingsChanged(*b, *rb)) b->dirty = bodiesDirty = dirty = true;
    b->interpolate = rb->interpolation == RigidbodyInterpolation::Interpolate;
    const Object& o = rb->GetObject();
    if (b->parked) continue;
    if (o.Layer() != b->layer) {
      b->layer = o.Layer();
      b->examineNext = true;  // its new pairs have not been looked at
      if (b->inWorld) world.refreshBroadphaseProxy(b->body.get());
    }
    if (b->depthAt != Scene::Reparentings()) {  // else no object has changed its parent since
      if (const int d = DepthOf(o); d != b->depth) {
        b->depth = d;
        writeOrderDirty = dirty = true;
      }
      b->depthAt = Scene::Reparentings();
    }
    // Bodies that rest (asleep, or kinematic and still) keep their frame until an object above
    // them moves.
    if (b->chainAt != Scene::Reparentings()) {
      RecordChain(b->chain, o);
      b->chainAt = Scene::Reparentings();
      b->poseMark = ~std::uint64_t{0};
    }
    if (const std::uint64_t mark = ChainPoseMark(b->chain); mark != b->poseMark || b->frameStamp == 0) {
      b->frame = read(o);
      b->poseMark = mark;
    }
    b->frameStamp = frameStamp;
  }
  for (BodyProxy* b : goneBodies) DropBody(b);

  for (auto& up : colliders) {
    ColliderProxy& p = *up;
    const Collider* c = p.collider.Get();
    if (!c || !c->IsActiveAndEnabled()) {
      goneColliders.push_back(&p);
      continue;
    }
    const Object& o = c->GetObject();
    if (p.chainAt != Scene::Reparentings()) {  // else no object has changed its parent since
      if (!ChainMatches(p.chain, o)) p.ownerDirty = collidersDirty = dirty = true;  // re-parented, here or above
      else p.chainAt = Scene::Reparentings();
    }
    const Rigidbody* owner = p.body ? p.body->rigidbody.Get() : nullptr;
    const bool onBodyObject = owner && &owner->GetObject() == &o && p.body->frameStamp == frameStamp;
    p.frameRead = true;
    if (onBodyObject) {
      p.frame = p.body->frame;
    } else if (p.chainAt == Scene::Reparentings()) {
      // A collider whose chain holds (most of a level: the road, parked props; and the parts of
      // resting bodies): its frame is read again only when an object of the chain has moved.
      if (const std::uint64_t mark = ChainPoseMark(p.chain); mark != p.poseMark) {
        p.frame = read(o);
        p.poseMark = mark;
      } else {
        p.frameRead = false;
      }
    } else {
      p.frame = read(o);
      p.poseMark = ~std::uint64_t{0};
    }
    p.frameStamp = frameStamp;
    const Frame& f = p.frame;
    if (!c->HasGeometry(p.geometry) || f.scale != p.built.scale) p.shapeDirty = collidersDirty = dirty = true;
    if (o.Layer() != p.layer || c->includeLayers != p.includeLayers) {
      p.layer = o.Layer();
      p.includeLayers = c->includeLayers;
      p.examineNext = true;
      if (p.body) p.body->examineNext = true;
      if (p.inWorld) world.refreshBroadphaseProxy(p.object.get());
    }
    // A collider on a child object of its body, moved relative to the body (an animated part).
    if (p.body && !p.body->dirty && owner && !onBodyObject) {
      {
        const Frame bf = p.body->frameStamp == frameStamp ? p.body->frame : read(owner->GetObject());
        const Pose rel = Relative({bf.position, bf.rotation}, ColliderWorldPose(p, f));
        if (!SamePose(rel, p.relative, 1e-5f, 1e-7f)) p.body->dirty = bodiesDirty = dirty = true;
      }
    }
  }
  for (ColliderProxy* p : goneColliders) DropCollider(p);
}

void Impl::SyncPoses() {
  ListPresent();
  for (BodyProxy* up : present) {
    BodyProxy& b = *up;
    if (!b.inWorld) continue;
    const Rigidbody* rb = b.rigidbody.Get();
    if (!rb) continue;
    const Frame f = b.frameStamp == frameStamp ? b.frame : FrameOf(rb->GetObject());
    const Pose objectPose{f.position, f.rotation};
    if (!UsablePose(objectPose, rb->GetObject(), b.reportedBadPose)) continue;
    auto target = [&] { return ToBt(objectPose) * b.offset; };
    btRigidBody& body = *b.body;
    bool still = false;  // a kinematic body where it stood at its last examined step, or a sleeping one
    if (b.kinematic) {
      if (!SamePose(objectPose, b.written, 0.0f, 0.0f)) {
        // Bullet gives a kinematic body the velocity of its move from the last step's pose.
        const float jump = glm::length(objectPose.position - b.written.position);
        if (jump > Rigidbody::kTeleportDistance) body.setInterpolationWorldTransform(target());
        body.setWorldTransform(target());
        b.written = b.previous = b.current = objectPose;
        b.examineNext = true;
      }
      // Only a step examines pairs; poses synced for a query wait for it.
      still = !b.examineNext;
      if (stepping) b.examineNext = false;
      SetKinematicAwake(body, !still);
    } else if (!SamePose(objectPose, b.written, kTeleportTolerance, kTeleportRotationTolerance)) {
      // Moved by code: a teleport, velocity kept.
      body.setWorldTransform(target());
      body.setInterpolationWorldTransform(target());
      body.activate(true);
      b.written = b.previous = b.current = objectPose;
    }
    // A body's trigger volumes sleep with it while it does not move (a still kinematic body, or a
    // dynamic one asleep): they keep what they touch and notice what comes to them.
    if (!b.kinematic) still = !body.isActive();
    for (ColliderProxy* t : b.triggers) {
      if (!t->inWorld) continue;
      SetKinematicAwake(*t->object, !still || t->examineNext);
      if (stepping) t->examineNext = false;
      if (still) continue;  // where it was
      const Pose w{objectPose.position + objectPose.rotation * t->relative.position, objectPose.rotation * t->relative.rotation};
      t->object->setWorldTransform(ToBt(w));
      t->world = w;
    }
  }
  for (auto& up : colliders) {
    ColliderProxy& p = *up;
    if (p.body || !p.inWorld) continue;
    // Nothing above it has moved since its pose was last given (the road, parked props).
    if (p.frameStamp == frameStamp && !p.frameRead) continue;
    // The frame read this step needs no look at the collider unless the pose moved.
    const Collider* c = p.frameStamp == frameStamp ? nullptr : p.collider.Get();
    if (!c && p.frameStamp != frameStamp) continue;
    const Pose w = ColliderWorldPose(p, c ? FrameOf(c->GetObject()) : p.frame);
    if (SamePose(w, p.world, 0.0f, 0.0f)) continue;
    if (!c) c = p.collider.Get();
    if (!c || !UsablePose(w, c->GetObject(), p.reportedBadPose)) continue;
    if (!p.controller) WakeAround(*p.object);  // bodies resting on it must notice it moved
    p.object->setWorldTransform(ToBt(w));
    p.world = w;
    world.updateSingleAabb(p.object.get());
    GroundBoxChanged(p);
    if (!p.controller) WakeAround(*p.object);
  }
}

void Impl::ApplyDrag(float dt) {
  ListPresent();
  for (BodyProxy* b : present) {
    if (!b->inWorld || b->kinematic || !b->body->isActive()) continue;
    const Rigidbody* rb = b->rigidbody.Get();
    if (!rb) continue;
    const float drag = std::isfinite(rb->drag) ? std::max(rb->drag, 0.0f) : 0.0f;
    const float angularDrag = std::isfinite(rb->angularDrag) ? std::max(rb->angularDrag, 0.0f) : 0.0f;
    const float linear = 1.0f / (1.0f + dt * drag);
    const float angular = 1.0f / (1.0f + dt * angularDrag);
    if (linear != 1.0f) b->body->setLinearVelocity(b->body->getLinearVelocity() * linear);
    if (angular != 1.0f) b->body->setAngularVelocity(b->body->getAngularVelocity() * angular);
  }
}

void Impl::WriteBack(float dt) {
  ListPresent();
  for (BodyProxy* b : movers) {
    if (!b->inWorld || b->kinematic) continue;
    Rigidbody* rb = b->rigidbody.Get();
    if (!rb) continue;
    btRigidBody& body = *b->body;
    if (!body.isActive()) {
      b->previous = b->current;
      b->restFor = 0.0f;
      continue;
    }
    const float maxSpin = std::isfinite(rb->maxAngularVelocity) ? std::max(rb->maxAngularVelocity, 0.0f) : 7.0f;
    const btVector3 w = body.getAngularVelocity();
    if (w.length2() > maxSpin * maxSpin) body.setAngularVelocity(w * (maxSpin / w.length()));
    const Pose sim = FromBt(b->offsetIsIdentity ? body.getWorldTransform() : body.getWorldTransform() * b->offsetInverse);
    Object& o = rb->GetObject();
    o.SetPosition(sim.position);
    o.SetRotation(sim.rotation);
    b->previous = b->current;
    b->current = b->written = sim;
    if (b->ownObjectOnly && b->frameStamp != 0 && b->chainAt == Scene::Reparentings()) {
      // Its frame is now the pose just written, and the next step need not work it out from the
      // tree again unless something moves it or an object above it first. Its scale has not
      // changed, and its own pose change is the latest of its chain: parents are written first.
      // Only for a body whose colliders all sit on its own object: the frames of parts on other
      // objects, and of its volumes, are measured against it as read from the tree, with the
      // same arithmetic.
      b->frame.position = sim.position;
      b->frame.rotation = sim.rotation;
      b->poseMark = o.PoseVersion();
    }
    if (!SamePose(sim, b->restAt, kRestDistance, kRestRotationTolerance)) {
      b->restAt = sim;
      b->restFor = 0.0f;
    } else if ((b->restFor += dt) >= kRestAfter) {
      // Alone in its island it stays asleep; touching a body that is awake, Bullet simulates it on.
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.setActivationState(ISLAND_SLEEPING);
      b->restFor = 0.0f;
    }
  }
}

void Impl::Interpolate() {
  const float alpha =
      std::clamp(static_cast<float>((Time::time - lastStepTime) / static_cast<double>(Time::kFixedStep)), 0.0f, 1.0f);
  ListPresent();
  for (BodyProxy* b : movers) {
    if (!b->inWorld || b->kinematic || !b->interpolate) continue;
    Rigidbody* rb = b->rigidbody.Get();
    if (!rb) continue;
    const Pose p{glm::mix(b->previous.position, b->current.position, alpha),
                 glm::normalize(glm::slerp(b->previous.rotation, b->current.rotation, alpha))};
    Object& o = rb->GetObject();
    o.SetPosition(p.position);
    o.SetRotation(p.rotation);
    b->written = p;
  }
}

void Impl::GatherTouches() {
  samples.clear();
  now.clear();
  points.clear();
  const int manifolds = dispatcher.getNumManifolds();
  auto sample = [&](const ColliderProxy* c0, const ColliderProxy* c1, float nearest, int manifold, int child0, int child1) {
    if (!c0 || !c1 || c0 == c1 || nearest > kKeepTouch) return;
    const bool zeroFirst = c0->key < c1->key;
    samples.push_back({zeroFirst ? c0->key : c1->key, zeroFirst ? c1->key : c0->key, c0->trigger || c1->trigger, nearest,
                       manifold, child0, child1, zeroFirst ? c0 : c1, zeroFirst ? c1 : c0});
  };
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const bool compound = o0->getCollisionShape()->isCompound() || o1->getCollisionShape()->isCompound();
    if (!compound) {
      // One collider on each side: the manifold is one pair.
      float nearest = m->getContactPoint(0).getDistance();
      for (int k = 1; k < n; ++k) nearest = std::min(nearest, m->getContactPoint(k).getDistance());
      sample(ColliderAt(o0, -1), ColliderAt(o1, -1), nearest, i, -1, -1);
    } else {
      for (int k = 0; k < n; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        sample(ColliderAt(o0, pt.m_index0), ColliderAt(o1, pt.m_index1), pt.getDistance(), i, pt.m_index0, pt.m_index1);
      }
    }
  }
  std::sort(samples.begin(), samples.end(), [](const Sample& x, const Sample& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.trigger != y.trigger) return x.trigger < y.trigger;
    return x.manifold < y.manifold;  // keeps points in a fixed order
  });
  // Pairs come out in the order of `touching` (both sorted alike): one cursor finds each in it.
  std::size_t before = 0;
  for (std::size_t i = 0; i < samples.size();) {
    std::size_t j = i;
    float nearest = samples[i].nearest;
    while (j < samples.size() && samples[j].a == samples[i].a && samples[j].b == samples[i].b &&
           samples[j].trigger == samples[i].trigger) {
      nearest = std::min(nearest, samples[j].nearest);
      ++j;
    }
    TouchRecord r{samples[i].a, samples[i].b, samples[i].trigger};
    r.pa = samples[i].pa;
    r.pb = samples[i].pb;
    while (before < touching.size() && touching[before] < r) ++before;
    const bool was = before < touching.size() && !(r < touching[before]);
    r.was = was;
    if (nearest <= (was ? kKeepTouch : kStartTouch)) {
      if (!was && !r.trigger) {  // a new contact: its points, as seen from collider a
        r.firstPoint = static_cast<std::uint32_t>(points.size());
        int lastManifold = -1;
        for (std::size_t k = i; k < j; ++k) {
          const Sample& s = samples[k];
          if (s.child0 < 0 && s.manifold == lastManifold) continue;
          lastManifold = s.manifold;
          const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(s.manifold);
          const ColliderProxy* c0 = ColliderAt(m->getBody0(), s.child0);
          const bool zeroIsA = c0 && c0->key == r.a;
          for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (s.child0 >= 0 && (pt.m_index0 != s.child0 || pt.m_index1 != s.child1)) continue;
            if (pt.getDistance() > kKeepTouch) continue;
            ContactPoint cp;
            cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            cp.separation = pt.getDistance();
            // Bullet's normal points from body 1 towards body 0.
            cp.normal = zeroIsA ? FromBt(pt.m_normalWorldOnB) : -FromBt(pt.m_normalWorldOnB);
            points.push_back(cp);
            if (s.child0 >= 0) break;  // one point per compound sample: the others have samples of their own
          }
        }
        r.pointCount = static_cast<std::uint32_t>(points.size()) - r.firstPoint;
      }
      now.push_back(r);
    }
    i = j;
  }
  gatheredDrops = drops;
}

void Impl::ForgetStalePoints() {
  // Pairs the solver does not push apart (triggers, kinematic or static against kinematic) pass
  // through each other along the contact normal, so Bullet's cached points are never dropped as
  // stale and a pair would seem to touch long after parting. Their points are thrown away before
  // each step that examines the pair again, so that each step judges them afresh. A pair that is
  // not examined (both sides asleep, or still) keeps what it found, and so its touch goes on.
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    if (!dispatcher.needsResponse(m->getBody0(), m->getBody1()) &&
        (m->getBody0()->isActive() || m->getBody1()->isActive()))
      m->clearManifold();
  }
}

namespace {
enum class Moment { Enter, Stay, Exit, Contact };
}  // namespace

void Impl::Dispatch() {
  std::vector<TouchRecord> previous;
  previous.swap(touching);
  touching = now;
  // Callbacks may drop colliders and with them entries of `touching`; `now` and `points` stay
  // as they are until the next step.
  const std::uint64_t gen = generation;

  // Delivers one moment to both colliders of a pair, each with the other. A side switched off,
  // destroyed or deactivated by an earlier callback gets nothing more, and neither does its partner.
  auto deliver = [&](Moment moment, const TouchRecord& r) {
    const std::uint64_t dropsBefore = drops;
    // A pair of this step's: its proxies as gathered, unless a collider has been dropped since.
    const bool asGathered = moment != Moment::Exit && drops == gatheredDrops;
    const ColliderProxy* pa = asGathered ? r.pa : FindColliderByKey(r.a);
    const ColliderProxy* pb = asGathered ? r.pb : FindColliderByKey(r.b);
    for (int side = 0; side < 2; ++side) {
      if (generation != gen) return;
      if (side == 1 && drops != dropsBefore) {  // the first callback dropped colliders: look again
        pa = FindColliderByKey(r.a);
        pb = FindColliderByKey(r.b);
      }
      const ColliderProxy* self = side == 0 ? pa : pb;
      const ColliderProxy* other = side == 0 ? pb : pa;
      if (!self || !other) return;
      Collider* mine = self->collider.Get();
      Collider* theirs = other->collider.Get();
      if (!mine || !theirs || !mine->IsActiveAndEnabled() || !theirs->IsActiveAndEnabled()) return;
      Object& target = mine->GetObject();
      switch (moment) {
        case Moment::Enter:
          target.SendToComponents("trigger enter", [&](Component& c) { c.OnTriggerEnter(*theirs); });
          break;
        case Moment::Stay:
          target.SendToComponents("trigger stay", [&](Component& c) { c.OnTriggerStay(*theirs); });
          break;
        case Moment::Exit:
          target.SendToComponents("trigger exit", [&](Component& c) { c.OnTriggerExit(*theirs); });
          break;
        case Moment::Contact: {
          Contact contact;
          contact.collider = Ref<Collider>(theirs);
          contact.object = Ref<Object>(&theirs->GetObject());
          if (other->body) contact.rigidbody = other->body->rigidbody;
          contact.points.assign(points.begin() + r.firstPoint, points.begin() + r.firstPoint + r.pointCount);
          if (side == 1)
            for (auto& p : contact.points) p.normal = -p.normal;
          target.SendToComponents("contact", [&](Component& c) { c.OnContact(contact); });
          break;
        }
      }
    }
  };

  for (std::size_t i = 0; i < now.size(); ++i) {
    const TouchRecord r = now[i];
    if (!r.was) deliver(r.trigger ? Moment::Enter : Moment::Contact, r);
    else if (r.trigger) deliver(Moment::Stay, r);
  }
  std::size_t after = 0;  // both lists are sorted alike: one cursor walks `now` along `previous`
  for (const TouchRecord& r : previous) {
    if (generation != gen) return;
    while (after < now.size() && now[after] < r) ++after;
    if (!r.trigger || (after < now.size() && !(r < now[after]))) continue;
    // Only a pair that truly parted: a collider that went away forgot its pairs already.
    if (FindColliderByKey(r.a) && FindColliderByKey(r.b)) deliver(Moment::Exit, r);
  }
}

ColliderProxy* Impl::FindColliderByKey(std::uint64_t key) const {
  auto it = colliderByKey.find(key);
  return it == colliderByKey.end() ? nullptr : it->second;
}

void Impl::Step(float dt) {
  if (stepping) return;  // a callback cannot step the world from inside a step
  stepping = true;
  ReadScene();
  Flush();
  SyncPoses();
  SyncJoints();
  ApplyDrag(dt);
  ForgetStalePoints();
  world.stepSimulation(dt, 0, dt);
  ++steps;
  lastStepTime = Time::time;
  WriteBack(dt);
  GatherTouches();
  stepping = false;
  Dispatch();
}

void Impl::MoveToTransforms() {
  ++frameStamp;  // frames read at the last step are old now
  Flush();
  SyncPoses();
  for (auto& b : bodies)
    if (b->inWorld) world.updateSingleAabb(b->body.get());
  for (auto& p : colliders)
    if (p->inWorld) {
      world.updateSingleAabb(p->object.get());
      GroundBoxChanged(*p);
    }
}

}  // namespace engine::physics_internal
