// A scene owns its objects, their components, and the routines and delayed calls they started.
// Discarding a scene destroys all of it; nothing of it stays live.
//
// Nothing a frame does walks the scene: the scene keeps lists as components and objects come and
// go (the way groups are kept in other engines): one list per moment (fixed step, frame, after
// frame, guides, focus) of the components whose class uses it, one per concrete component type
// for finding by type, and one per tag for finding by tag. A frame's cost follows what moves.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();  // discards what is left (see Discard) and frees it
  // Discards every object: OnDisable/OnDestroy for created components, in the order a frame's
  // destruction gives them, every handle to them empty afterwards, every routine ended. The scene
  // is not stepped nor searched again; its objects' memory stays until FreeSome or the destructor.
  void Discard();
  bool Discarded() const { return discarding_; }
  // Frees discarded objects, the newest first, until about `share` objects and components went
  // (one object at least); true once none is left. Discards first if that was not done.
  bool FreeSome(std::size_t share);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }

  // A new object, active, at the top level or under `parent` (local pose identity).
  Object& CreateObject(std::string name, Object* parent = nullptr);
  // Runs `build` with creation deferred: components added inside are created together at the
  // end, parents before children, in the order they were added. Builds nest.
  void Build(const std::function<void()>& build);
  bool IsBuilding() const { return building_ > 0; }

  // Copies a template at a world pose, optionally under a parent; creation runs at once.
  Object& Instantiate(const Template& source, const Vec3& position, const Quat& rotation,
                      Object* parent = nullptr);
  Object& Instantiate(const Template& source, Object* parent = nullptr);

  // ---- copies built ahead ----
  // Builds a copy of `source` now and holds it: its objects and components exist, with their
  // fields set, but take no part in the scene: no list, find, step, physics or drawing sees them,
  // and nothing of them is created. The next Instantiate of `source` adopts a held copy in place
  // of building one, and comes out exactly as that build would have: the same serials, order of
  // siblings, tag and type lists, and creation, all stamped at adoption. Returns the objects the
  // copy holds (0 when the build failed: nothing is held then, and the error is logged).
  std::size_t Hold(const Template& source);
  std::size_t HeldCount(const Template& source) const;  // copies of it held
  const Object* LastHeld(const Template& source) const;  // the top of the newest held copy of it, or null
  std::size_t HeldCount() const;                         // of every template
  std::size_t AdoptedCount() const { return adopted_; }  // held copies adopted so far
  // Frees the held copies of `source` (of every template without one) unseen: they were never
  // created, so no callback runs. The scene frees those left when it goes.
  void DropHeld(const Template& source);
  void DropHeld();

  // Destroys at step 9 of this frame, or after `delay` seconds of scaled time.
  void Destroy(Object& object, float delay = 0.0f);
  void Destroy(Component& component);

  const std::vector<Object*>& Roots() const { return roots_; }
  std::size_t ObjectCount() const { return objects_.size() - deadObjects_; }
  // The first active object with that name (or path from a root, "Rig/Bull"), or nullptr. By a
  // plain name it searches the whole scene: not for per-frame use.
  Object* Find(std::string_view nameOrPath) const;

  // ---- finding by tag and by type, from registries kept as objects and components come and go ----
  // The first active object with that tag, in creation order, or nullptr.
  Object* FindWithTag(std::string_view tag) const;
  Object* FindWithTag(engine::Tag tag) const;
  std::vector<Object*> FindAllWithTag(std::string_view tag) const;
  std::vector<Object*> FindAllWithTag(engine::Tag tag) const;
  // Components that are a T (or derive from one), in hierarchy order (depth first, as a walk from
  // the roots would meet them); only on objects active in the hierarchy unless includeInactive.
  // The cost grows with the number of such components, not with the scene.
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    T* found = nullptr;
    Gather(TypeQuery::Of<T>(), includeInactive, [&](Component& c) {
      found = As<T>(&c);
      return false;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachComponent<T>([&](T& c) { out.push_back(&c); }, includeInactive);
    return out;
  }
  // Calls fn(T&) on the components FindComponents<T> would return, in the same order, without
  // copying the list. fn must not add or remove components, nor re-parent objects.
  template <class T, class F>
  void ForEachComponent(F&& fn, bool includeInactive = false) const {
    std::vector<Component*> merged;
    const std::vector<Component*>* members = Members(TypeQuery::Of<T>(), merged).members;
    if (!members) return;
    for (Component* c : *members) {
      if (!c || c->IsDestroying()) continue;
      if (!includeInactive && !c->object_->ActiveInHierarchy()) continue;
      fn(*Cast<T>(c));
    }
  }
  // The same for the components that take part (IsActiveAndEnabled), in hierarchy order. The list
  // keeps a byte per member beside it that says so: one that does not take part costs a byte
  // read, and the memory of those that do is fetched a few ahead of their turn. fn must not
  // change which components take part either.
  template <class T, class F>
  void ForEachTakingPart(F&& fn) const {
    std::vector<Component*> merged;
    const MemberView view = Members(TypeQuery::Of<T>(), merged);
    if (!view.members) return;
    std::vector<Component*> taking;
    const std::vector<Component*>& members = *view.members;
    if (view.state) {
      const std::vector<std::uint8_t>& state = *view.state;
      for (std::size_t i = 0; i < members.size(); ++i)
        if (state[i] & kTakingPart) taking.push_back(members[i]);
    } else {
      for (Component* c : members)
        if (c && c->IsActiveAndEnabled()) taking.push_back(c);
    }
    constexpr std::size_t kAhead = 8;  // the component is fetched this many turns ahead, its object half as many
    for (std::size_t k = 0; k < taking.size(); ++k) {
      if (k + kAhead < taking.size()) Prefetch(taking[k + kAhead], 2);
      if (k + kAhead / 2 < taking.size()) Prefetch(taking[k + kAhead / 2]->object_, 3);
      fn(*Cast<T>(taking[k]));
    }
  }

  // ---- the frame steps, driven by the Engine in the documented order ----
  void RunStarts();
  void RunFixedSteps();
  void RunFrames();
  void RunRoutinesAndDelayedCalls();
  void RunLateFrames();
  void RunEndOfFrameRoutines();
  void RunDestruction();
  void SendFocus(bool hasFocus);
  void SendDrawGuides();

  // Runs fn(component) with faults caught and logged as one line naming object, component and field.
  static void Guard(Component& component, const char* moment, const std::function<void()>& fn);
  static void ReportFault(Component* component, const char* moment, const std::exception& e);

  // Routines and delayed calls (used through Component).
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(Component& owner, RoutineId id);
  void StopAllRoutines(Component& owner);
  void Invoke(Component& owner, const std::string& name, float seconds, std::function<void()> fn);
  void CancelInvoke(Component& owner, const std::string& name);
  bool IsInvoking(const Component& owner, const std::string& name) const;
  std::size_t RoutineCount() const;  // routines that have not ended

  // Counts every change of an object's parent, in every scene (a destroyed tree leaving its
  // parent included): equal counts mean no object anywhere has been re-parented in between, so a
  // chain of parents read earlier still holds.
  static std::uint64_t Reparentings() { return reparentings_; }

  // Hooks for engine services that mirror scene state (physics world, renderer lists).
  struct Listener {
    virtual ~Listener() = default;
    virtual void ObjectDestroyed(Object&) {}
  };

 private:
  friend class Object;
  friend class Component;

  struct RoutineEntry {
    RoutineId id;
    Routine::Handle handle;
    Ref<Component> owner;
    std::uint64_t waitFrame;  // frame in which the current wait began
    double due;               // for timed waits
    bool stopped = false;     // stopped while its body runs: freed once it suspends
  };
  struct DelayedCall {
    Ref<Component> owner;
    std::string name;
    double due;
    std::function<void()> fn;
  };
  struct DelayedDestroy {
    Ref<Object> object;
    double due;
  };

  // A type query: how a template asks the registry for the components that are a T.
  struct TypeQuery {
    std::size_t slot;                       // a small number per asked-for type
    bool (*isA)(const Component&);
    template <class T>
    static TypeQuery Of() {
      static const std::size_t slot = NextSlot();
      return {slot, [](const Component& c) { return IsA<T>(c); }};
    }
    static std::size_t NextSlot();
  };
  // One list per concrete component type; kept in hierarchy order. Beside each member a byte
  // of its state (taking part, being destroyed), kept where the scene changes either, so that
  // walks and re-ordering need not read the components. Removals leave an empty place (closed up
  // once there are many) so that the others keep theirs; what was added since, and what sits below
  // an object re-parented since, is put in its place when the list is next asked for.
  enum : std::uint8_t { kTakingPart = 1, kDying = 2 };
  struct TypeList {
    const std::type_info* type;
    std::vector<Component*> members;        // null: an empty place
    std::vector<std::uint8_t> state;        // per member
    std::vector<std::int8_t> isA;           // per query slot: -1 not known yet, 0 no, 1 yes
    std::uint64_t sortedAt = 0;             // the hierarchy change count it was last ordered at
    std::uint64_t sortedSerial = 0;         // the newest object's serial then
    std::size_t sortedCount = 0;            // members before this one are in order; the rest were added
    std::size_t holes = 0;                  // empty places
    bool hasDead = false;                   // holds components that are about to be freed
  };
  // A query's members: one type's list with its states, or several merged (no states).
  struct MemberView {
    const std::vector<Component*>* members = nullptr;
    const std::vector<std::uint8_t>* state = nullptr;
  };
  // Taking part is IsActiveAndEnabled: OnEnable was sent last, and neither it nor its object is
  // being destroyed.
  static std::uint8_t StateOf(const Component& c) {
    const bool taking = c.enableSent_ && !c.IsDestroying() && !c.object_->destroying_;
    return static_cast<std::uint8_t>((taking ? kTakingPart : 0) | (c.IsDestroying() ? kDying : 0));
  }
  // Every member of a list a query answered with is a T: no test needed.
  template <class T>
  static T* Cast(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
    else return dynamic_cast<T*>(c);  // an interface: a cross-cast
  }
  // Asks for the cache lines of what `p` points at (`lines` of them) ahead of their use.
  static void Prefetch(const void* p, int lines) {
    for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
  }
  void NoteState(const Component& c);  // its byte in its type list, after its state changed
  // Calls visit(component) in hierarchy order until it returns false.
  void Gather(const TypeQuery& query, bool includeInactive, const std::function<bool(Component&)>& visit) const;
  // The components that answer the query, in hierarchy order, being destroyed and inactive ones
  // and empty places included: one type's own list, or `merged` when several concrete types
  // answer; null for none.
  MemberView Members(const TypeQuery& query, std::vector<Component*>& merged) const;
  void Register(Component& c);
  // Whether `a` comes before `b` in a depth-first walk from the roots (an object's own components,
  // in their order, before its children's).
  bool TreeBefore(const Component* a, const Component* b) const;
  void SortInTreeOrder(std::vector<Component*>& list) const;
  // Sorts places in `members` by the hierarchy order of the components there (none being destroyed).
  void SortInTreeOrder(std::vector<std::uint32_t>& places, const std::vector<Component*>& members) const;
  void Order(TypeList& list) const;  // puts what was added or moved since the last time in place
  bool OrderAddedAtTheEnd(TypeList& list, std::size_t sorted) const;  // Order's common case, or false
  void CloseUp(TypeList& list);      // drops what was freed and, when there are many, the empty places
  void TagChanged(Object& o, engine::Tag before);
  std::vector<Object*>* TagList(engine::Tag tag);
  void HierarchyChanged(Object& moved);

  // A held copy: every object of it in the order the build made them (those without a parent are
  // its top-level objects), and every object and component in the order they were made and
  // attached (a component's object, null for the object itself).
  struct HeldCopy {
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::pair<Object*, Component*>> made;
  };
  Object& Adopt(HeldCopy& held, Object* parent);  // joins a held copy to the scene, as CreateObject would
  // The bookkeeping of a new object: serial, place, sibling stamp, and its parent (`linked`: the
  // two are linked already, as in a held copy) or the top level.
  void Join(Object& o, Object* parent, bool linked);
  void CreateTree(Object& root);  // runs creation for components not yet created, parents first
  void CreateComponent(Component& c);
  void UpdateTakingPart(Component& c);
  void DestroyEveryRoot();
  void DestroyNow(Object& object);
  void DestroyComponentNow(Component& c);
  void MarkDestroying(Component& c);
  void Forget(Component& c);  // drops it from the lists before it is freed
  void NoteTouchedDuringBuild(Object& o);
  void ResumeRoutine(std::size_t index);
  void StopEntry(RoutineEntry& e);
  void DropRoutinesOf(const Component& c);
  void ScheduleAfterResume(RoutineEntry& e);
  void FreeDestroyed();

  std::string name_;
  // In creation order. A freed object leaves an empty slot (so freeing costs nothing per object
  // still there); the list closes up once half of it is empty.
  std::vector<std::unique_ptr<Object>> objects_;
  std::size_t deadObjects_ = 0;
  std::vector<Object*> roots_;
  // Created components that have a use for a moment, one list per moment, in creation order: a
  // component that does nothing each frame costs the frame nothing.
  enum Hook : std::uint8_t { kFixedHook, kFrameHook, kLateHook, kGuidesHook, kFocusHook, kHookCount };
  static std::uint8_t HooksOf(Component& c);  // a bit per moment it overrides
  std::array<std::vector<Component*>, kHookCount> hooks_;
  std::uint8_t hooksWithDead_ = 0;
  mutable std::vector<TypeList> types_;
  std::unordered_map<const std::type_info*, std::size_t> typeIndex_;
  std::vector<std::vector<Object*>> byTag_;  // by tag id, each in creation order; none for "Untagged"
  std::vector<std::uint32_t> tagsLosing_;    // scratch for FreeDestroyed
  std::uint64_t hierarchyChanges_ = 1;
  static inline std::uint64_t reparentings_ = 0;
  std::uint64_t poseChanges_ = 0;  // every object's pose change and re-parenting counts one
  std::uint64_t lastSiblingStamp_ = 0;
  // The latest re-parentings, one per hierarchy change count, oldest first: a list asked for
  // again looks only under what moved since, while these reach back far enough.
  std::deque<Ref<Object>> recentMoves_;
  static constexpr std::size_t kRecentMoves = 64;
  mutable std::vector<const Object*> chainA_, chainB_;  // scratch for TreeBefore
  // Scratch for Order: places in the list as it was.
  mutable std::vector<std::uint32_t> pulled_, marked_, inPlace_, tail_, order_;
  mutable std::vector<std::uint8_t> displaced_;  // per place, clear between calls
  struct Piece {
    std::uint32_t at;     // the first place of a run, or the one entry's place
    std::uint32_t count;  // places in the run; 0 for one entry
  };
  mutable std::vector<Piece> pieces_;
  mutable std::vector<Component*> oldMembers_;
  mutable std::vector<std::uint64_t> pathKeys_;
  mutable std::vector<std::pair<std::size_t, std::size_t>> paths_;
  mutable std::vector<std::uint32_t> sortOrder_, sorted_;
  mutable std::vector<std::uint8_t> oldState_;
  std::uint64_t lastSerial_ = 0;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Object>> pendingObjects_;
  std::vector<Ref<Component>> pendingComponents_;
  std::vector<Object*> doomed_;   // objects whose destruction callbacks ran this frame: freed at its end
  // In a discard, the handles of the objects and components whose callbacks ran: released at the
  // end of the pass, as those of the doomed are in a frame, and their memory freed much later.
  std::vector<HandleId> retiring_;
  std::vector<Object*> trimmed_;  // objects that lost components this frame
  std::vector<Ref<Object>> buildTouched_;    // older objects given components or activated in a build
  std::vector<Routine::Handle> running_;     // routines whose body is executing (they nest)
  std::vector<RoutineEntry> routines_;
  std::vector<DelayedCall> delayed_;
  std::vector<DelayedDestroy> delayedDestroys_;
  RoutineId lastRoutineId_ = 0;
  int building_ = 0;
  bool discarding_ = false;
  std::uint32_t buildSerial_ = 0;  // counts outermost builds; objects remember the one that made them
  std::size_t adopted_ = 0;
  HeldCopy* holding_ = nullptr;    // the held copy being built: new objects go there
  std::unordered_map<const Template*, std::deque<HeldCopy>> held_;  // oldest first
};

template <class F>
void Object::SendToComponents(const char* moment, F&& fn) {
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->IsActiveAndEnabled()) continue;
    try {
      fn(*c);
    } catch (const std::exception& e) {
      Scene::ReportFault(c, moment, e);
    } catch (...) {
      Scene::ReportFault(c, moment, Fault("unknown fault"));
    }
  }
}

}  // namespace engine
