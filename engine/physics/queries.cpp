// Ray casts and the world's settings.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/world_impl.h"

namespace engine {
using namespace physics_internal;

namespace {

// An "infinite" ray stops here: Bullet casts rays as segments, and a float fraction of a longer
// segment loses precision in the hit distance.
constexpr float kLongRay = 10000.0f;

bool InMask(LayerMask mask, int layer) { return layer >= 0 && layer < kLayerCount && ((mask >> layer) & 1u); }

// The object's layer now, not as of the last step: a layer set this frame already counts.
int LayerOf(const ColliderProxy& p) {
  const Collider* c = p.collider.Get();
  return c ? c->GetObject().Layer() : p.layer;
}

// Whether `point` lies in the sphere, capsule or box `o` is made of, as it stands in the world.
// Other shapes answer no, and the ray's own test decides for them.
bool HoldsPoint(const btCollisionObject& o, const btVector3& point) {
  const btCollisionShape& shape = *o.getCollisionShape();
  const btVector3 local = o.getWorldTransform().invXform(point);
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
      return local.length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const int up = capsule.getUpAxis();
      btVector3 onAxis(0, 0, 0);
      onAxis[up] = btClamped(local[up], -capsule.getHalfHeight(), capsule.getHalfHeight());
      return (local - onAxis).length2() <= capsule.getRadius() * capsule.getRadius();
    }
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      return btFabs(local.x()) <= half.x() && btFabs(local.y()) <= half.y() && btFabs(local.z()) <= half.z();
    }
    default: return false;
  }
}

// Where the segment from `p` to `p + d` (in the shape's own frame) enters a sphere of radius `r`
// about `c`: the fraction along it, and the outward normal there. False when it misses, or starts
// inside.
bool EnterSphere(const btVector3& p, const btVector3& d, const btVector3& c, btScalar r, btScalar& t, btVector3& n) {
  const btVector3 m = p - c;
  const btScalar a = d.length2(), b = m.dot(d), k = m.length2() - r * r;
  if (k <= 0 || a <= 0) return false;
  const btScalar disc = b * b - a * k;
  if (disc < 0) return false;
  t = (-b - btSqrt(disc)) / a;
  if (t < 0 || t > 1) return false;
  n = (m + d * t) / r;
  return true;
}

// The same for a box of half extents `half` about the origin, by its three pairs of faces.
bool EnterBox(const btVector3& p, const btVector3& d, const btVector3& half, btScalar& t, btVector3& n) {
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) < SIMD_EPSILON) {
      if (btFabs(p[i]) > half[i]) return false;
      continue;
    }
    btScalar lo = (-half[i] - p[i]) / d[i], hi = (half[i] - p[i]) / d[i];
    if (lo > hi) std::swap(lo, hi);
    if (lo > enter) {
      enter = lo;
      axis = i;
    }
    leave = std::min(leave, hi);
  }
  if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;
  t = enter;
  n = btVector3(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1 : 1;
  return true;
}

// The same for a capsule along axis `up`, its end spheres' centres `half` either side of the origin:
// it is its side and its two end spheres, and the ray enters it where it first enters one of them.
bool EnterCapsule(const btVector3& p, const btVector3& d, int up, btScalar half, btScalar r, btScalar& t, btVector3& n) {
  bool hit = false;
  btVector3 across = p, along = d;
  across[up] = 0;
  along[up] = 0;
  const btScalar a = along.length2(), b = across.dot(along), k = across.length2() - r * r;
  if (a > 0 && k > 0 && b * b - a * k >= 0) {
    const btScalar side = (-b - btSqrt(b * b - a * k)) / a;
    if (side >= 0 && side <= 1 && btFabs(p[up] + d[up] * side) <= half) {
      t = side;
      n = (across + along * side) / r;
      hit = true;
    }
  }
  for (const btScalar end : {half, -half}) {
    btVector3 c(0, 0, 0);
    c[up] = end;
    btScalar te = 0;
    btVector3 ne;
    if (EnterSphere(p, d, c, r, te, ne) && (!hit || te < t)) {
      t = te;
      n = ne;
      hit = true;
    }
  }
  return hit;
}

// The shapes a ray meets in closed form: Bullet's own test walks towards any convex surface in steps.
bool ClosedForm(const btCollisionShape& shape) {
  const int type = shape.getShapeType();
  return type == SPHERE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

// Whether the segment from `from` to `to` enters the sphere, capsule or box `shape` standing at
// `frame` (see ClosedForm): where, as a fraction of the segment, and the outward normal there
// (world space). A segment that starts inside does not hit it.
bool EnterShape(const btCollisionShape& shape, const btTransform& frame, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal) {
  const btVector3 p = frame.invXform(from);
  const btVector3 d = frame.invXform(to) - p;
  btVector3 n(0, 0, 0);
  bool hit = false;
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      hit = EnterSphere(p, d, btVector3(0, 0, 0), static_cast<const btSphereShape&>(shape).getRadius(), fraction, n);
      break;
    case BOX_SHAPE_PROXYTYPE:
      hit = EnterBox(p, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), fraction, n);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      hit = EnterCapsule(p, d, capsule.getUpAxis(), capsule.getHalfHeight(), capsule.getRadius(), fraction, n);
      break;
    }
    default: break;
  }
  if (hit) normal = frame.getBasis() * n;
  return hit;
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
  struct Found {
    const ColliderProxy* proxy;
    float fraction;
    Vec3 normal;
  };

  RayCallback(const Impl& w, LayerMask m, bool t, bool a, const Vec3& o, const Vec3& d, bool s = false)
      : impl(w), mask(m), triggers(t), all(a), origin(o), direction(d), staticOnly(s) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    bool candidate = false;
    if (o->getUserIndex() == kColliderProxy) {
      const auto* p = static_cast<const ColliderProxy*>(o->getUserPointer());
      candidate = (triggers || !p->trigger) && InMask(mask, LayerOf(*p)) && !(staticOnly && p->body);
    } else if (o->getUserIndex() == kBodyProxy) {
      candidate = !staticOnly && !static_cast<const BodyProxy*>(o->getUserPointer())->children.empty();
    }
    // A ray that starts inside a convex shape does not hit it (see addSingleResult): a plain
    // shape that holds the start is passed over before the ray's own, dearer test, as a
    // person's feelers start inside the person.
    return candidate && !HoldsPoint(*o, ToBt(origin));
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const ColliderProxy* p = impl.ColliderAt(r.m_collisionObject, child);
    if (!p || (p->trigger && !triggers) || !InMask(mask, LayerOf(*p)) || (staticOnly && p->body)) return m_closestHitFraction;
    const Collider* c = p->collider.Get();
    if (!c) return m_closestHitFraction;
    // A ray that starts inside a convex shape does not hit it (a static mesh has no inside).
    const bool convex = p->geometry.kind != ColliderKind::Mesh || p->builtOnBody;
    if (convex && c->ClosestPoint(origin) == origin) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Vec3 normal = n.length2() > 0 ? FromBt(n.normalized()) : -direction;
    if (glm::dot(normal, direction) > 0.0f) normal = -normal;  // a back face: report the side the ray came from
    found.push_back({p, r.m_hitFraction, normal});
    m_collisionObject = r.m_collisionObject;
    if (all) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }

  const Impl& impl;
  LayerMask mask;
  bool triggers;
  bool all;
  Vec3 origin, direction;
  bool staticOnly;
  std::vector<Found> found;
};

// Bullet's walk of the broadphase along a ray, with the candidates' own tests: a sphere, capsule or
// box (alone, or every part of a compound) in closed form, any other shape by Bullet's own test.
struct RayWalk final : btBroadphaseRayCallback {
  RayWalk(Impl& w, RayCallback& c, const btVector3& from, const btVector3& to) : impl(w), cb(c) {
    fromAt.setIdentity();
    fromAt.setOrigin(from);
    toAt.setIdentity();
    toAt.setOrigin(to);
    const btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0) return false;  // nothing can come nearer
    Visit(*static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }

  // Whether the ray crosses the box around the candidate `proxy`, as the broadphase's own walk
  // asks of every box on its way.
  bool Crosses(const btBroadphaseProxy& proxy) const {
    const btVector3 bounds[2] = {proxy.m_aabbMin, proxy.m_aabbMax};
    btScalar enter = 0;
    return btRayAabb2(fromAt.getOrigin(), m_rayDirectionInverse, m_signs, bounds, enter, 0, m_lambda_max);
  }

  void Visit(btCollisionObject& candidate) {
    btCollisionObject* o = &candidate;
    if (!cb.needsCollision(o->getBroadphaseHandle())) return;
    const btCollisionShape& shape = *o->getCollisionShape();
    if (impl.bulletRaysOnly || !ClosedFormParts(shape)) {
      ++impl.bulletRayTests;
      btCollisionWorld::rayTestSingle(fromAt, toAt, o, &shape, o->getWorldTransform(), cb);
    } else if (!shape.isCompound()) {
      Enter(*o, shape, o->getWorldTransform(), nullptr);
    } else {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        btCollisionWorld::LocalShapeInfo part{-1, i};  // as Bullet names a compound's child
        Enter(*o, *compound.getChildShape(i), o->getWorldTransform() * compound.getChildTransform(i), &part);
      }
    }
  }

  static bool ClosedFormParts(const btCollisionShape& shape) {
    if (!shape.isCompound()) return ClosedForm(shape);
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
      if (!ClosedForm(*compound.getChildShape(i))) return false;
    return true;
  }

  // As Bullet reports a convex shape's hit: only one nearer than the nearest so far.
  void Enter(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& frame,
             btCollisionWorld::LocalShapeInfo* part) {
    btScalar fraction = 0;
    btVector3 normal;
    if (!EnterShape(shape, frame, fromAt.getOrigin(), toAt.getOrigin(), fraction, normal)) return;
    if (!(fraction < cb.m_closestHitFraction)) return;
    btCollisionWorld::LocalRayResult r(&o, part, normal, fraction);
    cb.addSingleResult(r, true);
  }

  Impl& impl;
  RayCallback& cb;
  btTransform fromAt, toAt;
};

void Walk(Impl& impl, RayCallback& cb, const btVector3& from, const btVector3& to) {
  RayWalk walk(impl, cb, from, to);
  impl.broadphase.rayTest(from, to, walk);
}

// The broadphase's objects whose boxes overlap a box, in the order its walk finds them.
struct BoxGather final : btBroadphaseAabbCallback {
  explicit BoxGather(std::vector<const btBroadphaseProxy*>& into) : found(into) { found.clear(); }
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(proxy);
    return true;
  }
  std::vector<const btBroadphaseProxy*>& found;
};

}  // namespace

namespace physics_internal {

RaycastHit Impl::HitRecord(const ColliderProxy& p, const Vec3& point, const Vec3& normal, float distance) const {
  RaycastHit h;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  h.collider = p.collider;
  if (const Collider* c = p.collider.Get()) h.object = Ref<Object>(&c->GetObject());
  if (p.body) h.rigidbody = p.body->rigidbody;
  return h;
}

std::vector<RaycastHit> Impl::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                                      QueryTriggers triggers, bool all) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f) return {};
  const float len = glm::length(direction);
  if (!(len > 1e-12f) || !std::isfinite(len)) return {};
  const Vec3 dir = direction / len;
  const float length = std::min(maxDistance, kLongRay);
  Flush();
  const bool hitTriggers = triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers);
  RayCallback cb(*this, mask, hitTriggers, all, origin, dir);
  Walk(*this, cb, ToBt(origin), ToBt(origin + dir * length));

  // Nearest first, one hit per collider.
  std::stable_sort(cb.found.begin(), cb.found.end(),
                   [](const RayCallback::Found& a, const RayCallback::Found& b) { return a.fraction < b.fraction; });
  std::vector<RaycastHit> out;
  std::vector<const ColliderProxy*> seen;
  for (const auto& f : cb.found) {
    if (std::find(seen.begin(), seen.end(), f.proxy) != seen.end()) continue;
    seen.push_back(f.proxy);
    const float distance = f.fraction * length;
    out.push_back(HitRecord(*f.proxy, origin + dir * distance, f.normal, distance));
    if (!all) break;
  }
  return out;
}

std::optional<std::size_t> Impl::FirstRayThatHits(const Vec3& origin, std::span<const Vec3> directions, float maxDistance,
                                                   LayerMask mask, QueryTriggers triggers) {
  if (!Finite(origin) || std::isnan(maxDistance) || maxDistance <= 0.0f) return std::nullopt;
  const float length = std::min(maxDistance, kLongRay);
  Flush();
  const bool hitTriggers = triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && queriesHitTriggers);
  // Every box a ray crosses overlaps the box around the ray, and so the box around them all: one
  // walk of the broadphase finds the candidates of every ray.
  fanDirections.clear();
  Vec3 lo = origin, hi = origin;
  for (const Vec3& d : directions) {
    const float len = glm::length(d);
    const bool usable = len > 1e-12f && std::isfinite(len);
    fanDirections.push_back(usable ? d / len : Vec3(0.0f));
    if (!usable) continue;
    lo = glm::min(lo, origin + fanDirections.back() * length);
    hi = glm::max(hi, origin + fanDirections.back() * length);
  }
  BoxGather near(fanCandidates);
  broadphase.aabbTest(ToBt(lo), ToBt(hi), near);
  for (std::size_t i = 0; i < fanDirections.size(); ++i) {
    const Vec3 dir = fanDirections[i];
    if (dir == Vec3(0.0f)) continue;  // a zero or not finite direction hits nothing
    RayCallback cb(*this, mask, hitTriggers, false, origin, dir);
    RayWalk walk(*this, cb, ToBt(origin), ToBt(origin + dir * length));
    for (const btBroadphaseProxy* proxy : fanCandidates) {
      if (cb.m_closestHitFraction == 0) break;
      if (walk.Crosses(*proxy)) walk.Visit(*static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    if (!cb.found.empty()) return i;
  }
  return std::nullopt;
}

std::optional<RaycastHit> Impl::StaticBelow(const Vec3& origin, float maxDistance) {
  if (!Finite(origin) || !(maxDistance > 0.0f)) return std::nullopt;
  const Vec3 down(0.0f, -1.0f, 0.0f);
  const float length = std::min(maxDistance, kLongRay);
  RayCallback cb(*this, kAllLayers, false, false, origin, down, true);
  const btVector3 from = ToBt(origin), to = ToBt(origin + down * length);
  if (bulletRaysOnly) {
    Walk(*this, cb, from, to);
  } else {
    RayWalk walk(*this, cb, from, to);
    struct Leaves final : btDbvt::ICollide {
      explicit Leaves(RayWalk& w) : walk(w) {}
      void Process(const btDbvtNode* leaf) override {
        if (walk.cb.m_closestHitFraction > 0) walk.Visit(*static_cast<ColliderProxy*>(leaf->data)->object);
      }
      RayWalk& walk;
    } leaves(walk);
    ground.rayTestInternal(ground.m_root, from, to, walk.m_rayDirectionInverse, walk.m_signs, walk.m_lambda_max,
                           btVector3(0, 0, 0), btVector3(0, 0, 0), groundStack, leaves);
  }
  const auto nearest = std::min_element(cb.found.begin(), cb.found.end(),
                                        [](const RayCallback::Found& a, const RayCallback::Found& b) { return a.fraction < b.fraction; });
  if (nearest == cb.found.end()) return std::nullopt;
  return HitRecord(*nearest->proxy, origin + down * (nearest->fraction * length), nearest->normal, nearest->fraction * length);
}

}  // namespace physics_internal

// ---------------------------------------------------------------- Physics

std::optional<RaycastHit> Physics::StaticGroundBelow(const Vec3& origin, float maxDistance) {
  Impl* w = FindImpl();
  return w ? w->StaticBelow(origin, maxDistance) : std::nullopt;
}

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                                           QueryTriggers triggers) {
  Impl* w = FindImpl();
  if (!w) return std::nullopt;
  auto hits = w->Raycast(origin, direction, maxDistance, mask, triggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::optional<std::size_t> Physics::FirstRayThatHits(const Vec3& origin, std::span<const Vec3> directions, float maxDistance,
                                                      LayerMask mask, QueryTriggers triggers) {
  Impl* w = FindImpl();
  return w ? w->FirstRayThatHits(origin, directions, maxDistance, mask, triggers) : std::nullopt;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                                            QueryTriggers triggers) {
  Impl* w = FindImpl();
  return w ? w->Raycast(origin, direction, maxDistance, mask, triggers, true) : std::vector<RaycastHit>{};
}

namespace {
Impl& Settings() {
  Impl* w = EnsureImpl();
  if (!w) throw Fault("physics settings need a running engine");
  return *w;
}
}  // namespace

bool Physics::QueriesHitTriggers() {
  Impl* w = EnsureImpl();
  return w ? w->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool on) { Settings().queriesHitTriggers = on; }

Vec3 Physics::Gravity() {
  Impl* w = EnsureImpl();
  return w ? w->gravity : Vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const Vec3& g) {
  if (!Finite(g)) return;
  Impl& w = Settings();
  w.gravity = g;
  w.world.setGravity(ToBt(g));
  for (auto& b : w.bodies)
    if (b->body && !b->kinematic && b->gravity) {
      b->body->setGravity(ToBt(g));
      b->body->activate(true);
    }
}

const LayerMatrix& Physics::Layers() {
  static const LayerMatrix defaults;
  Impl* w = EnsureImpl();
  return w ? w->layers : defaults;
}

void Physics::SetLayers(const LayerMatrix& layers) {
  Impl& w = Settings();
  w.layers = layers;
  w.refilter = w.dirty = true;
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
  Impl& w = Settings();
  w.layers.SetMeet(a, b, collide);
  w.refilter = w.dirty = true;
}

bool Physics::LayersCollide(int a, int b) { return Layers().Meet(a, b); }

void Physics::SyncTransforms() {
  if (Impl* w = FindImpl()) w->MoveToTransforms();
}

}  // namespace engine
