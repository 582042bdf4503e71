// Scene objects: a node with a transform, an active flag, a name, a tag, a layer and components.
// Objects belong to their scene and components to their object; keep Ref<> handles, not
// pointers, across frames.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/tag.h"
#include "engine/scene/type_test.h"

namespace engine {

using Vec3 = glm::vec3;
using Quat = glm::quat;

// Rotations are kept as unit quaternions with w >= 0. q and -q turn alike, but the heading value
// (the y component) only reads as documented in this form: 0 facing +z, about 0.71 turned 90
// degrees right (towards +x), about -0.71 turned 90 degrees left.
Quat Canonical(const Quat& q);
// Degrees about (x, y, z), applied z first, then x, then y.
Quat FromEuler(const Vec3& degrees);
Vec3 ToEuler(const Quat& q);  // the inverse of FromEuler, each angle in [0, 360)
// Angle-axis in degrees about a unit axis; a positive angle about +y turns +z towards +x.
Quat AngleAxis(float degrees, const Vec3& axis);
// The rotation whose +z is `forward` and whose +y is as near `up` as that allows. The identity
// when `forward` is zero or along `up`.
Quat LookRotation(const Vec3& forward, const Vec3& up);
inline constexpr Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};  // (w, x, y, z)

// Counts the objects that searches through the tree visit (child searches, finding by name) and
// the world matrices built (WorldMatrix) because a pose changed, or was never built before.
// Tests read it to prove that a frame's work does not grow with what merely exists.
struct TreeWalks {
  static inline std::uint64_t objectsVisited = 0;
};

class alignas(64) Object : public Identity {
 public:
  explicit Object(Scene& scene, std::string name);
  ~Object() override;
  // A level change makes and frees objects by the thousand: a plain allocation with room to align
  // in costs a fraction of the general aligned one, which searches for an aligned place each time.
  static void* operator new(std::size_t size, std::align_val_t align);
  static void operator delete(void* p, std::align_val_t align) noexcept;

  // ---- identity ----
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_.Text(); }
  engine::Tag GetTag() const { return tag_; }
  void SetTag(std::string_view tag) { SetTag(engine::Tag(tag)); }
  void SetTag(engine::Tag tag);
  bool CompareTag(engine::Tag tag) const { return tag_ == tag; }  // one integer compare
  bool CompareTag(std::string_view tag) const { return tag_.Text() == tag; }
  bool CompareTag(const char* tag) const { return tag_.Text() == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);  // 0 to 31; others are clamped
  Scene& GetScene() const { return *scene_; }
  bool IsDestroying() const { return destroying_; }

  // ---- activation ----
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // ---- hierarchy ----
  Object* Parent() const { return parent_; }
  const std::vector<Object*>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  Object* Child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  // Keeps the world pose by default.
  void SetParent(Object* parent, bool keepWorldPose = true);
  bool IsDescendantOf(const Object& ancestor) const;
  // A descendant by slash-separated names ("Body/Horns"), or nullptr.
  Object* Find(std::string_view path) const;
  Object& Root();
  std::size_t SiblingIndex() const;

  // ---- transform ----
  const Vec3& LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    PoseChanged();
  }
  const Quat& LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q) {
    localRotation_ = Canonical(q);
    PoseChanged();
  }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    PoseChanged();
  }
  Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vec3& degrees) {
    localRotation_ = FromEuler(degrees);
    PoseChanged();
  }
  // The local pose as a matrix: rotation and scale, then the position.
  glm::mat4 LocalMatrix() const;
  // Changes with every change of the local pose and every re-parenting: the scene's pose change
  // count at the last one. Equal values mean the local pose (and the parent) stayed as they were.
  std::uint64_t PoseVersion() const { return poseVersion_; }
  // How many times the kept world matrix has been built (WorldMatrix): equal counts, read after
  // WorldMatrix, mean the world matrix is the one that count was read with. Main thread only.
  std::uint64_t WorldBuilds() const { return worldBuilds_; }

  Vec3 Position() const;
  void SetPosition(const Vec3& world);
  Quat Rotation() const;
  void SetRotation(const Quat& world);
  Vec3 EulerAngles() const { return ToEuler(Rotation()); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(FromEuler(degrees)); }
  Vec3 LossyScale() const;
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 Forward() const;  // world +z of this object
  Vec3 Right() const;    // world +x
  Vec3 Up() const;       // world +y
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;
  Vec3 InverseTransformDirection(const Vec3& world) const;
  glm::mat4 LocalToWorld() const;
  // The world matrix built from the root down (the parent's world matrix times the local one),
  // kept until this object's or an ancestor's pose changes or it is re-parented: asking again in
  // a frame where nothing moved costs a comparison (made here, without a call). Main thread only.
  const glm::mat4& WorldMatrix() const {
    if (worldConfirmedAt_ == *poseClock_) return world_;  // nothing in the scene moved since
    return ConfirmWorld();
  }
  // Moves by `delta` in world space.
  void Translate(const Vec3& delta) { SetPosition(Position() + delta); }
  void Rotate(const Vec3& eulerDegrees);  // local rotation about its own axes

  // ---- components ----
  // Adds a component. On an active object outside a scene build it is created at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->IsDestroying())
        if (T* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (!c->IsDestroying())
        if (T* t = As<T>(c.get())) out.push_back(t);
  }
  // Depth first from this object; inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    ++TreeWalks::objectsVisited;
    if (T* t = GetComponent<T>()) return t;
    for (Object* child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // This object first, then each ancestor.
  template <class T>
  T* GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // Room for this many components and children in all, ahead of adding them: a copy of a
  // template knows both counts, and its objects then take one allocation each for either.
  void Reserve(std::size_t components, std::size_t children) {
    components_.reserve(components);
    children_.reserve(children);
  }

  // Calls fn on every created, enabled component of this object, with faults caught per call.
  template <class F>
  void SendToComponents(const char* moment, F&& fn);

 private:
  friend class Scene;
  friend class Component;
  Component& Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    ++TreeWalks::objectsVisited;
    GetComponents(out);
    for (Object* child : children_) child->CollectInChildren(out, includeInactive);
  }
  void RefreshActive(bool parentActive);
  void PoseChanged() { poseVersion_ = ++*poseClock_; }
  // WorldMatrix once something moved since the last confirmation: the parent's first, then this
  // one's built again if its pose or the parent's build changed.
  const glm::mat4& ConfirmWorld() const;

  // What gathering a frame reads of every object it draws comes first, in the first two cache
  // lines: the scene, the parent, the activation and the kept world matrix, then the local pose.
  Scene* scene_;
  Object* parent_ = nullptr;
  // Pose changes: the scene's count of them, and this object's version from it.
  std::uint64_t* poseClock_;
  std::uint64_t poseVersion_ = 0;
  // The kept world matrix: the scene's pose count when last confirmed, the pose version and the
  // parent's build it was made from, and a count of its builds (what children compare against).
  mutable std::uint64_t worldConfirmedAt_ = ~std::uint64_t{0};
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool removed_ = false;  // destruction callbacks have run
  mutable glm::mat4 world_{1.0f};
  mutable std::uint64_t worldVersion_ = ~std::uint64_t{0};
  mutable std::uint64_t worldParentBuild_ = 0;
  mutable std::uint64_t worldBuilds_ = 0;
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = kIdentity;
  Vec3 localScale_{1.0f};
  // The local matrix the kept world matrix was last built from (a child's only: a root's world
  // matrix is its local one). Most builds follow a parent that moved while the child's own pose
  // stayed: they take it from here instead of working it out again.
  mutable glm::mat4 local_{1.0f};
  std::string name_;
  engine::Tag tag_;
  std::uint64_t serial_ = 0;
  // When it joined its parent's children (or the roots): siblings only ever join at the end, so
  // among siblings a smaller stamp is the earlier one.
  std::uint64_t siblingStamp_ = 0;
  std::uint64_t movedAt_ = 0;  // the scene's hierarchy change count after its last re-parenting
  std::size_t slot_ = 0;  // its place in the scene's object list  // creation order within its scene: the order of the tag lists
  std::uint32_t buildSerial_ = 0;  // the scene build that made it (0: made outside a build)
  bool held_ = false;  // part of a copy built ahead and held (Scene::Hold): not in the scene yet
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const { return object_->GetComponentInChildren<T>(includeInactive); }
template <class T>
T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }

}  // namespace engine
