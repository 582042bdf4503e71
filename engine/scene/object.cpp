#include "engine/scene/object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/scene/lanes.h"
#include "engine/scene/scene.h"

namespace engine {

Quat Canonical(const Quat& q) {
  const Quat n = glm::normalize(q);
  return n.w < 0.0f ? -n : n;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  return Canonical(glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float fl = glm::length(forward);
  if (!(fl > 1e-6f) || !std::isfinite(fl)) return kIdentity;
  const Vec3 f = forward / fl;
  const Vec3 side = glm::cross(up, f);  // +y cross +z is +x
  const float sl = glm::length(side);
  if (!(sl > 1e-6f) || !std::isfinite(sl)) return kIdentity;
  const Vec3 r = side / sl;
  return Canonical(glm::normalize(glm::quat_cast(glm::mat3(r, glm::cross(f, r), f))));
}

Quat FromEuler(const Vec3& d) {
  // The turns about the three axes (AngleAxis about unit axes, without the normalising each
  // would do: they are unit quaternions already), every animated bone at every frame.
  const auto about = [](float degrees, int axis) {
    const float half = glm::radians(degrees) * 0.5f;
    Quat q(std::cos(half), 0.0f, 0.0f, 0.0f);
    q[axis] = std::sin(half);  // glm::quat's x, y, z are its elements 0, 1, 2
    return q;
  };
  return Canonical(about(d.y, 1) * about(d.x, 0) * about(d.z, 2));  // z first, then x, then y
}

namespace {
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 359.9999f) r = 0.0f;
  return r;
}
}  // namespace

Vec3 ToEuler(const Quat& qIn) {
  // For R = Ry * Rx * Rz: m[2][1] (row 1, column 2 in math terms) = -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // glm is column-major: m[col][row].
  const float sx = -m[2][1];
  float x, y, z;
  if (std::abs(sx) < 0.99999f) {
    x = std::asin(std::clamp(sx, -1.0f, 1.0f));
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: put everything into y
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

void* Object::operator new(std::size_t size, std::align_val_t align) {
  const auto a = static_cast<std::uintptr_t>(align);
  void* raw = std::malloc(size + a);
  if (!raw) throw std::bad_alloc();
  // The start of the block, kept just before the object: malloc aligns to at least 16 bytes, so
  // the aligned start lies at least that far in.
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + a) & ~(a - 1);
  reinterpret_cast<void**>(at)[-1] = raw;
  return reinterpret_cast<void*>(at);
}

void Object::operator delete(void* p, std::align_val_t) noexcept {
  if (p) std::free(static_cast<void**>(p)[-1]);
}

Object::Object(Scene& scene, std::string name) : scene_(&scene), poseClock_(&scene.poseChanges_), name_(std::move(name)) {}

Object::~Object() = default;

void Object::SetTag(engine::Tag tag) {
  if (tag == tag_) return;
  const engine::Tag before = tag_;
  tag_ = tag;
  scene_->TagChanged(*this, before);
}

void Object::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  if (!activeInHierarchy_ || held_) return;
  if (scene_->IsBuilding()) scene_->NoteTouchedDuringBuild(*this);
  else scene_->CreateTree(*this);
}

void Object::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  const bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed)
    for (auto& c : components_) scene_->UpdateTakingPart(*c);
  for (Object* child : children_) child->RefreshActive(now);
}

bool Object::IsDescendantOf(const Object& ancestor) const {
  for (const Object* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

void Object::SetParent(Object* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  if (parent == this || (parent && parent->IsDescendantOf(*this))) return;  // would make a cycle
  if (removed_ || (parent && parent->removed_)) return;  // already destroyed, about to be freed
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  parent_ = parent;
  PoseChanged();
  (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
  siblingStamp_ = ++scene_->lastSiblingStamp_;
  scene_->HierarchyChanged(*this);
  if (keepWorldPose) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->LossyScale() : Vec3(1.0f);
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                   ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
    PoseChanged();
  }
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  // A dying object moved out of its tree still goes at the frame's end, on its own.
  if (destroying_ && !removed_) scene_->pendingObjects_.emplace_back(this);
  if (!activeInHierarchy_) return;
  if (scene_->IsBuilding()) scene_->NoteTouchedDuringBuild(*this);
  else scene_->CreateTree(*this);
}

Object* Object::Find(std::string_view path) const {
  const Object* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* c : current->children_)
      if (c->name_ == part && !c->destroying_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(current);
}

Object& Object::Root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

std::size_t Object::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

Vec3 Object::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Object::SetPosition(const Vec3& world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  PoseChanged();
}

Quat Object::Rotation() const { return parent_ ? Canonical(parent_->Rotation() * localRotation_) : localRotation_; }

void Object::SetRotation(const Quat& world) {
  localRotation_ = Canonical(parent_ ? glm::inverse(parent_->Rotation()) * world : world);
  PoseChanged();
}

void Object::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Object::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

Vec3 Object::Forward() const { return Rotation() * Vec3(0, 0, 1); }
Vec3 Object::Right() const { return Rotation() * Vec3(1, 0, 0); }
Vec3 Object::Up() const { return Rotation() * Vec3(0, 1, 0); }

Vec3 Object::TransformPoint(const Vec3& local) const {
  const Vec3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Object::InverseTransformPoint(const Vec3& world) const {
  const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safe = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
  return {safe(unrotated.x, localScale_.x), safe(unrotated.y, localScale_.y), safe(unrotated.z, localScale_.z)};
}

Vec3 Object::TransformDirection(const Vec3& local) const { return Rotation() * local; }
Vec3 Object::InverseTransformDirection(const Vec3& world) const { return glm::inverse(Rotation()) * world; }

glm::mat4 Object::LocalMatrix() const {
  glm::mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.0f);
  return m;
}

glm::mat4 Object::LocalToWorld() const {
  const glm::mat4 m = LocalMatrix();
  return parent_ ? parent_->LocalToWorld() * m : m;
}

namespace {
// a * b for two matrices whose last row is 0 0 0 1 (a pose's: rotation and scale, then the
// position). Only the upper three rows are worked out, with the same sums in the same order as the
// full product less the terms that multiply by 0 or by 1, so the result is the full product's.
// Each column is worked out four lanes at a time; the last lane, whatever it came to, is then set.
glm::mat4 AffineProduct(const glm::mat4& a, const glm::mat4& b) {
  const Lanes a0 = Load(a[0]), a1 = Load(a[1]), a2 = Load(a[2]), a3 = Load(a[3]);
  glm::mat4 r;
  for (int c = 0; c < 4; ++c) {
    const Lanes x = a0 * b[c][0], y = a1 * b[c][1], z = a2 * b[c][2];
    const Lanes xy = x + y;
    Lanes sum = xy + z;
    if (c == 3) sum = sum + a3;
    r[c] = Store(sum);
    r[c][3] = c == 3 ? 1.0f : 0.0f;
  }
  return r;
}
}  // namespace

const glm::mat4& Object::ConfirmWorld() const {
  std::uint64_t parentBuild = 0;
  if (parent_) {
    parent_->WorldMatrix();
    parentBuild = parent_->worldBuilds_;
  }
  if (worldVersion_ != poseVersion_ || worldParentBuild_ != parentBuild) {
    // A root's is its local matrix: the identity times it, as a walk down from the roots builds it.
    if (!parent_) {
      world_ = LocalMatrix();
    } else {
      if (worldVersion_ != poseVersion_) local_ = LocalMatrix();  // else the one of the last build
      world_ = AffineProduct(parent_->world_, local_);
    }
    worldVersion_ = poseVersion_;
    worldParentBuild_ = parentBuild;
    ++worldBuilds_;
    ++TreeWalks::objectsVisited;
  }
  worldConfirmedAt_ = *poseClock_;
  return world_;
}

void Object::Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * FromEuler(eulerDegrees)); }

Component& Object::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  if (held_) {  // it joins the scene's lists when its copy is adopted
    if (scene_->holding_) scene_->holding_->made.emplace_back(this, &c);
    return c;
  }
  scene_->Register(c);
  if (destroying_) {
    c.stage_ = Stage::Gone;  // too late to take part; it goes with its object
    scene_->NoteState(c);
    if (removed_ && scene_->discarding_) scene_->retiring_.push_back(c.Handle());  // noted with it otherwise
  } else if (activeInHierarchy_) {
    if (scene_->IsBuilding()) scene_->NoteTouchedDuringBuild(*this);
    else scene_->CreateComponent(c);
  }
  return c;
}

Scene& Component::GetScene() const { return object_->GetScene(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  object_->GetScene().UpdateTakingPart(*this);
}

bool Component::IsActiveAndEnabled() const {
  return IsCreated() && stage_ != Stage::Destroying && enabled_ && object_->ActiveInHierarchy() && !object_->IsDestroying();
}

RoutineId Component::StartRoutine(Routine routine) { return GetScene().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { GetScene().StopRoutine(*this, id); }
void Component::StopAllRoutines() { GetScene().StopAllRoutines(*this); }
void Component::Invoke(const std::string& name, float seconds, std::function<void()> fn) {
  GetScene().Invoke(*this, name, seconds, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { GetScene().CancelInvoke(*this, name); }
bool Component::IsInvoking(const std::string& name) const { return GetScene().IsInvoking(*this, name); }

}  // namespace engine
