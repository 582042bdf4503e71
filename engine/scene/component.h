// Components: behaviours attached to a scene object. The engine calls the virtual moments below;
// a component overrides the ones it needs. Frame order (one frame):
//   1. a requested scene load happens
//   2. new, enabled components get OnStart
//   3. zero or more fixed steps: OnFixedStep, then the physics step and its trigger/contact moments
//   4. OnFrame
//   5. routines waiting for the next frame or for seconds resume; due delayed calls run
//   6. OnLateFrame
//   7. drawing (and OnDrawGuides in the authoring view)
//   8. routines waiting for the end of the frame resume
//   9. objects destroyed this frame go: OnDisable, then OnDestroy
// From the Destroy call on, the object's (or the component's) steps, callbacks, routines and
// delayed calls stop; the object itself stays readable until step 9.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/routine.h"
#include "engine/scene/handle.h"

namespace engine {

class Object;
class Scene;
class Collider;   // engine/physics
struct Contact;   // engine/physics

using RoutineId = std::uint64_t;

// A component's life, in order. It never goes back a stage.
enum class Stage : std::uint8_t {
  Attached,    // on its object, not yet created (the object is inactive, or a build is under way)
  Created,     // OnCreate has run; OnStart comes before its first frame
  Started,     // OnStart has run: it takes its steps while enabled on an active object
  Destroying,  // Destroy was called on it; its callbacks run at the end of the frame
  Gone,        // its destruction callbacks have run (or it went before it was created)
};

class Component : public Identity {
 public:
  Component() = default;
  ~Component() override = default;

  Object& GetObject() const { return *object_; }
  Scene& GetScene() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Created, enabled, on an object active in the hierarchy, and not being destroyed.
  bool IsActiveAndEnabled() const;
  bool IsCreated() const { return stage_ >= Stage::Created && stage_ <= Stage::Destroying; }
  bool IsDestroying() const { return stage_ >= Stage::Destroying; }
  Stage GetStage() const { return stage_; }

  // ---- moments; every default does nothing ----
  virtual void OnCreate() {}                        // at creation (fields from data are already set)
  virtual void OnStart() {}                         // before its first frame
  virtual void OnFrame() {}                         // each frame
  virtual void OnLateFrame() {}                     // after all per-frame steps
  virtual void OnFixedStep() {}                     // each fixed step, before the physics step
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnContact(const Contact& /*contact*/) {}
  virtual void OnDestroy() {}                       // only for components that were created
  virtual void OnFocus(bool /*hasFocus*/) {}        // application gained or lost focus
  virtual void OnDrawGuides() {}                    // authoring view only
  virtual void OnEnable() {}                        // started taking part (after OnCreate when enabled)
  virtual void OnDisable() {}                       // stopped taking part (disabled, deactivated or destroyed)

  // ---- routines and delayed calls; both belong to this component ----
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  // Runs fn once after `seconds` of scaled time, even if the component is disabled meanwhile.
  void Invoke(const std::string& name, float seconds, std::function<void()> fn);
  void CancelInvoke(const std::string& name);  // every pending call of that name
  bool IsInvoking(const std::string& name) const;

  // Convenience lookups on the component's own object.
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Called by the singleton base before OnCreate; returning false means the component removed itself.
  virtual bool BeforeCreate() { return true; }

 private:
  friend class Object;
  friend class Scene;
  Object* object_ = nullptr;
  Stage stage_ = Stage::Attached;
  bool enabled_ = true;
  // Where the scene's list of its type holds it: the list's number and the place in it.
  std::uint32_t typeList_ = 0;
  std::uint32_t listSlot_ = 0;
  // Whether the last of OnEnable/OnDisable sent was OnEnable: the two always come in pairs, and
  // a component destroyed while taking part gets its OnDisable at the end of the frame.
  bool enableSent_ = false;
  std::uint8_t hooks_ = 0;  // the scene's moment lists it is in
};

}  // namespace engine
