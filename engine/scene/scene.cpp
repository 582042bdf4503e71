#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
  discarding_ = true;
  for (Object* root : std::vector<Object*>(roots_)) Destroy(*root);
  RunDestruction();
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
}

Object& Scene::CreateObject(std::string name, Object* parent) {
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& o = *objects_.back();
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
    o.activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    roots_.push_back(&o);
  }
  return o;
}

void Scene::Build(const std::function<void()>& build) {
  const std::size_t firstLive = objects_.size();
  ++building_;
  try {
    build();
  } catch (...) {
    --building_;
    throw;
  }
  if (--building_ > 0) return;
  // Create, in creation order, every not-yet-created component of active objects made or touched
  // during the build. Objects are created parents first, so this is parents before children.
  std::vector<Ref<Object>> made;
  for (std::size_t i = firstLive; i < objects_.size(); ++i) made.emplace_back(objects_[i].get());
  for (auto& ref : made)
    if (Object* o = ref.Get(); o && o->ActiveInHierarchy())
      for (std::size_t k = 0; k < o->components_.size(); ++k) CreateComponent(*o->components_[k]);
  // Components added to older objects during the build.
  for (std::size_t i = 0; i < firstLive && i < objects_.size(); ++i) {
    Object* o = objects_[i].get();
    if (!o->ActiveInHierarchy()) continue;
    for (std::size_t k = 0; k < o->components_.size(); ++k)
      if (!o->components_[k]->created_) CreateComponent(*o->components_[k]);
  }
}

Object& Scene::Instantiate(const Template& source, const Vec3& position, const Quat& rotation, Object* parent) {
  Object* made = nullptr;
  Build([&] {
    made = &source.BuildInto(*this, parent);
    made->SetPosition(position);
    made->SetRotation(rotation);
  });
  return *made;
}

Object& Scene::Instantiate(const Template& source, Object* parent) {
  Object* made = nullptr;
  Build([&] { made = &source.BuildInto(*this, parent); });
  return *made;
}

void Scene::Destroy(Object& object, float delay) {
  if (object.destroying_) return;
  if (delay > 0.0f && !discarding_) {
    delayedDestroys_.push_back({Ref<Object>(&object), Time::time + delay});
    return;
  }
  std::vector<Object*> stack{&object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroying_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  pendingObjects_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
  if (component.destroying_) return;
  component.destroying_ = true;
  pendingComponents_.emplace_back(&component);
}

Object* Scene::Find(std::string_view nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  const std::string_view first = nameOrPath.substr(0, slash);
  for (Object* r : roots_) {
    if (r->Name() != first || r->destroying_) continue;
    if (slash == std::string_view::npos) return r;
    if (Object* o = r->Find(nameOrPath.substr(slash + 1))) return o;
  }
  if (slash != std::string_view::npos) return nullptr;
  // A plain name: any active object in the scene.
  for (const auto& o : objects_)
    if (o->Name() == nameOrPath && o->ActiveInHierarchy() && !o->destroying_) return o.get();
  return nullptr;
}

Object* Scene::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->CompareTag(tag) && o->ActiveInHierarchy() && !o->destroying_) return o.get();
  return nullptr;
}

std::vector<Object*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (const auto& o : objects_)
    if (o->CompareTag(tag) && o->ActiveInHierarchy() && !o->destroying_) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------- creation and taking part

void Scene::CreateTree(Object& root) {
  if (!root.ActiveInHierarchy() || root.destroying_) return;
  for (std::size_t k = 0; k < root.components_.size(); ++k) CreateComponent(*root.components_[k]);
  for (std::size_t i = 0; i < root.children_.size(); ++i) CreateTree(*root.children_[i]);
}

void Scene::CreateComponent(Component& c) {
  if (c.created_ || c.destroying_ || !c.object_->ActiveInHierarchy() || c.object_->destroying_) return;
  bool keep = true;
  Guard(c, "creation", [&] { keep = c.BeforeCreate(); });
  if (!keep || c.destroying_) return;
  c.created_ = true;
  live_.push_back(&c);
  Guard(c, "creation", [&] { c.OnCreate(); });
  UpdateTakingPart(c);
  if (!c.queuedForStart_) {
    c.queuedForStart_ = true;
    startQueue_.emplace_back(&c);
  }
}

void Scene::UpdateTakingPart(Component& c) {
  const bool now = c.created_ && c.enabled_ && !c.destroying_ && c.object_->ActiveInHierarchy() && !c.object_->destroying_;
  if (now == c.takingPart_) return;
  c.takingPart_ = now;
  if (now) Guard(c, "enable", [&] { c.OnEnable(); });
  else Guard(c, "disable", [&] { c.OnDisable(); });
}

// ---------------------------------------------------------------- faults

void Scene::ReportFault(Component* component, const char* moment, const std::exception& e) {
  std::string line = "Fault";
  if (component) {
    const auto* type = ComponentRegistry::Get().TypeOf(*component);
    line += " in " + component->GetObject().Name() + "/" +
            (type ? type->name : std::string(ShortTypeName(typeid(*component))));
  }
  line += std::string(" (") + moment + "): ";
  if (const auto* missing = dynamic_cast<const MissingReference*>(&e)) {
    std::string field = component ? ComponentRegistry::Get().FieldAt(*component, missing->Where()) : "";
    line += field.empty() ? std::string(e.what()) : "field " + field + " is empty (" + e.what() + ")";
  } else {
    line += e.what();
  }
  Log::Error(line);
}

void Scene::Guard(Component& component, const char* moment, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ReportFault(&component, moment, e);
  }
}

// ---------------------------------------------------------------- frame steps

void Scene::RunStarts() {
  if (startQueue_.empty()) return;
  std::vector<Ref<Component>> queue;
  queue.swap(startQueue_);
  for (auto& ref : queue) {
    Component* c = ref.Get();
    if (!c || c->started_) continue;
    if (c->takingPart_) {
      c->started_ = true;
      Guard(*c, "start", [&] { c->OnStart(); });
    } else {
      startQueue_.push_back(ref);  // starts when it first takes part
    }
  }
}

#define STAMPEDO_RUN_STEP(method, moment)                                   \
  const std::size_t count = live_.size();                                   \
  for (std::size_t i = 0; i < count; ++i) {                                 \
    Component* c = live_[i];                                                \
    if (!c->started_ || !c->takingPart_) continue;                          \
    try {                                                                   \
      c->method();                                                          \
    } catch (const std::exception& e) {                                     \
      ReportFault(c, moment, e);                                            \
    }                                                                       \
  }

void Scene::RunFixedSteps() { STAMPEDO_RUN_STEP(OnFixedStep, "fixed step") }
void Scene::RunFrames() { STAMPEDO_RUN_STEP(OnFrame, "frame") }
void Scene::RunLateFrames() { STAMPEDO_RUN_STEP(OnLateFrame, "after frame") }
void Scene::SendDrawGuides() { STAMPEDO_RUN_STEP(OnDrawGuides, "guides") }
#undef STAMPEDO_RUN_STEP

void Scene::SendFocus(bool hasFocus) {
  const std::size_t count = live_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = live_[i];
    if (!c->takingPart_) continue;
    Guard(*c, "focus", [&] { c->OnFocus(hasFocus); });
  }
}

// ---------------------------------------------------------------- routines and delayed calls

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
  if (!routine.Valid()) return 0;
  if (owner.destroying_ || owner.object_->destroying_) return 0;  // Routine's destructor frees it
  RoutineEntry e{++lastRoutineId_, routine.Release(), Ref<Component>(&owner), Time::frameCount, 0.0};
  routines_.push_back(e);
  ResumeRoutine(routines_.size() - 1);
  return e.id;
}

void Scene::ResumeRoutine(std::size_t index) {
  Routine::Handle h = routines_[index].handle;
  const Ref<Component> owner = routines_[index].owner;
  h.resume();  // a throw inside is caught by the promise
  // The routine may have started others, so look the entry up again.
  auto it = std::find_if(routines_.begin(), routines_.end(), [h](const RoutineEntry& r) { return r.handle == h; });
  if (it == routines_.end()) return;  // stopped from inside
  if (h.done()) {
    if (auto err = h.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        ReportFault(owner.Get(), "routine", e);
      }
    }
    h.destroy();
    it->handle = {};
    return;
  }
  ScheduleAfterResume(*it);
}

void Scene::ScheduleAfterResume(RoutineEntry& e) {
  auto& p = e.handle.promise();
  e.waitFrame = Time::frameCount;
  if (p.wait == WaitKind::ScaledSeconds) e.due = Time::time + p.seconds;
  else if (p.wait == WaitKind::RealSeconds) e.due = Time::realtimeSinceStartup + p.seconds;
}

void Scene::DropRoutinesOf(const Component& c) {
  for (auto& r : routines_)
    if (r.handle && r.owner.Get() == &c) {
      r.handle.destroy();
      r.handle = {};
    }
  for (auto& d : delayed_)
    if (d.owner.Get() == &c) d.fn = nullptr;
}

void Scene::StopRoutine(Component& owner, RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id && r.handle && r.owner.Get() == &owner) {
      r.handle.destroy();
      r.handle = {};
    }
}

void Scene::StopAllRoutines(Component& owner) {
  for (auto& r : routines_)
    if (r.handle && r.owner.Get() == &owner) {
      r.handle.destroy();
      r.handle = {};
    }
}

void Scene::Invoke(Component& owner, const std::string& name, float seconds, std::function<void()> fn) {
  if (owner.destroying_ || owner.object_->destroying_) return;
  delayed_.push_back({Ref<Component>(&owner), name, Time::time + seconds, std::move(fn)});
}

void Scene::CancelInvoke(Component& owner, const std::string& name) {
  for (auto& d : delayed_)
    if (d.owner.Get() == &owner && d.name == name) d.fn = nullptr;
}

bool Scene::IsInvoking(const Component& owner, const std::string& name) const {
  for (const auto& d : delayed_)
    if (d.fn && d.owner.Get() == &owner && d.name == name) return true;
  return false;
}

void Scene::RunRoutinesAndDelayedCalls() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.handle) continue;
    const auto& p = r.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::NextFrame: ready = r.waitFrame < Time::frameCount; break;
      case WaitKind::ScaledSeconds: ready = Time::time >= r.due; break;
      case WaitKind::RealSeconds: ready = Time::realtimeSinceStartup >= r.due; break;
      case WaitKind::Until: {
        bool met = false;
        if (Component* owner = r.owner.Get()) {
          try {
            met = p.condition && p.condition();
          } catch (const std::exception& e) {
            ReportFault(owner, "routine", e);
            r.handle.destroy();
            r.handle = {};
            continue;
          }
        }
        ready = met;
        break;
      }
      default: break;
    }
    if (ready) ResumeRoutine(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });

  const std::size_t calls = delayed_.size();
  for (std::size_t i = 0; i < calls && i < delayed_.size(); ++i) {
    if (!delayed_[i].fn || Time::time < delayed_[i].due) continue;
    auto fn = std::move(delayed_[i].fn);
    delayed_[i].fn = nullptr;
    if (Component* owner = delayed_[i].owner.Get()) Guard(*owner, "delayed call", fn);
  }
  std::erase_if(delayed_, [](const DelayedCall& d) { return !d.fn; });
}

void Scene::RunEndOfFrameRoutines() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (r.handle && r.handle.promise().wait == WaitKind::EndOfFrame) ResumeRoutine(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

// ---------------------------------------------------------------- destruction

void Scene::DestroyComponentNow(Component& c) {
  if (c.gone_) return;
  c.gone_ = true;
  UpdateTakingPart(c);  // sends OnDisable if it was taking part
  if (c.created_) Guard(c, "destruction", [&] { c.OnDestroy(); });
  DropRoutinesOf(c);
}

void Scene::DestroyNow(Object& root) {
  // Children before parents, each object's components in order.
  std::vector<Object*> order;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    for (Object* c : o->children_) stack.push_back(c);
  }
  std::reverse(order.begin(), order.end());
  for (Object* o : order) {
    if (o->removed_) continue;
    o->removed_ = true;
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
      Component& c = *o->components_[k];
      c.destroying_ = true;
      DestroyComponentNow(c);
    }
  }
  auto& list = root.parent_ ? root.parent_->children_ : roots_;
  list.erase(std::remove(list.begin(), list.end(), &root), list.end());
  root.parent_ = nullptr;
}

void Scene::RunDestruction() {
  for (auto& d : delayedDestroys_)
    if (Object* o = d.object.Get(); o && (Time::time >= d.due || discarding_)) {
      Destroy(*o);
      d.object.Reset();
    }
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

  if (pendingObjects_.empty() && pendingComponents_.empty()) return;
  bool any = false;
  // Destruction callbacks may destroy more; keep going until nothing is pending.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    std::vector<Ref<Object>> objects;
    objects.swap(pendingObjects_);
    std::vector<Ref<Component>> components;
    components.swap(pendingComponents_);
    for (auto& ref : components)
      if (Component* c = ref.Get(); c && !c->object_->destroying_) DestroyComponentNow(*c);
    for (auto& ref : objects)
      if (Object* o = ref.Get(); o && !o->removed_) DestroyNow(*o);
    any = true;
  }
  if (!any) return;
  // Free everything in one pass: first forget raw pointers, then release the owners.
  std::erase_if(live_, [](Component* c) { return c->destroying_ || c->object_->destroying_; });
  for (auto& o : objects_)
    if (!o->destroying_)
      std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroying_; });
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->destroying_; });
}

}  // namespace engine
