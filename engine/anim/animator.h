// The Animator: a component that plays an animation state machine (engine/anim/anim_data.h) on
// its object and the object's children. Gameplay sends named one-shot triggers; a trigger that
// no transition of the current state accepts is ignored. Every trigger sent is recorded, so
// tests can see what gameplay asked for whether or not a state machine answered.
//
// Each frame, after routines and delayed calls and before the after-frame steps, every enabled
// animator on an active object advances its state's clip by the scaled frame time and writes
// the clip's values, so an animated value overrides what per-frame steps wrote to it. A state
// entered by a trigger shows its clip's first keys in the next of these updates. A disabled
// animator keeps its state and writes nothing; triggers sent to it are recorded and ignored.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_data.h"
#include "engine/runtime/engine.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/serialize/codec.h"

namespace engine {

struct FieldInfo;

// A controller named by its key under content/anim/; what a scene file sets on an Animator.
struct AnimControllerKey {
  std::string key;
  bool operator==(const AnimControllerKey&) const = default;
};

template <>
struct Codec<AnimControllerKey> {
  static void Read(AnimControllerKey& v, const Json& j, ReadContext& ctx);
  static Json Write(const AnimControllerKey& v, WriteContext&) { return v.key.empty() ? Json(nullptr) : Json(v.key); }
};

class Animator : public Component {
 public:
  AnimControllerKey controller;  // scene field "controller"
  float speed = 1.0f;            // scene field "speed": playback rate of every state

  struct SentTrigger {
    std::string name;
    std::string state;     // the state it was sent in ("" without a controller)
    bool accepted = false; // a transition took it
    std::uint64_t frame = 0;
  };

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  // Sends a one-shot trigger: the first transition from the current state (or from any state)
  // that names it fires now. Recorded in every case.
  void SetTrigger(std::string_view name);
  // Jumps to a state by name without a transition; false when there is no such state.
  bool Play(std::string_view stateName);
  // Uses a controller directly (tests, code-built animators); enters its initial state.
  void SetController(std::shared_ptr<const AnimController> c);
  const AnimController* Controller() const { return controller_.get(); }

  const std::string& CurrentState() const;  // "" without a controller
  float StateTime() const { return time_; } // seconds since the state was entered, by its speed
  float NormalizedTime() const;             // StateTime over the clip's length; 1 for no clip

  // The record: the last kMaxRecord triggers in order, and a count per name for all of them.
  static constexpr std::size_t kMaxRecord = 1024;
  const std::vector<SentTrigger>& SentTriggers() const { return sent_; }
  std::size_t TriggerCount(std::string_view name) const;
  bool WasTriggered(std::string_view name) const { return TriggerCount(name) > 0; }
  void ClearRecord();

  // Moves the current state on by `seconds` of game time and writes its values; the
  // AnimationSystem calls it once a frame.
  void Advance(float seconds);

 private:
  // What a track writes to. The targets it resolved come first, read at every update: they are
  // good while no handle has been released since they were resolved (see resolvedAt_). One cache
  // line a binding.
  struct alignas(64) Binding {
    Object* target = nullptr;    // null: not bound
    Component* owner = nullptr;  // the component of a field track
    const FieldInfo* field = nullptr;
    // The object's pose version just after this track last wrote it, and the angles an angle
    // track wrote: while nothing else has moved the object, they are its angles, without reading
    // them back from its rotation; and a value that comes again is not written again.
    std::uint64_t eulerWrittenAt = ~std::uint64_t{0};
    Vec3 eulerWritten{0.0f};
    enum class Kind : std::uint8_t { None, Float, Double, Color, Vec3 } kind = Kind::None;
    bool failed = false;
    Ref<Object> object;
    Ref<Component> component;
  };
  static_assert(sizeof(Binding) == 64);
  void Enter(int state);
  void Write();
  bool Bind(const AnimTrack& track, Binding& b);
  void Report(const std::string& line);

  std::shared_ptr<const AnimController> controller_;
  int state_ = -1;
  float time_ = 0.0f;
  bool fresh_ = false;  // entered since the last update: show time 0 before moving on
  std::vector<Binding> bindings_;
  // Handles::Releases() when every binding last resolved its target: while it stands, each
  // resolves as it did then, and the update reads the targets it kept.
  std::uint64_t resolvedAt_ = ~std::uint64_t{0};
  std::vector<SentTrigger> sent_;
  std::map<std::string, std::size_t, std::less<>> counts_;
  std::set<std::string> reported_;
};

// Runs every live animator once a frame (see above). Added to the engine by the first animator.
class AnimationSystem : public System {
 public:
  static AnimationSystem* Ensure();  // nullptr without an engine
  void Add(Animator& a);
  void Remove(Animator& a);
  void Animate(Scene& scene) override;
  void SceneDiscarding(Scene&) override { animators_.clear(); }
  std::size_t Count() const { return animators_.size(); }

 private:
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<Animator>> live_;  // the frame's animators, taken before any runs
};

}  // namespace engine
