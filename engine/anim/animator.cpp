#include "engine/anim/animator.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"

namespace engine {

static const auto registeredAnimator = Register<Animator>("Animator").Field("controller", &Animator::controller).Field("speed", &Animator::speed);

// Clearing first makes null mean no controller. The controller is loaded here to prove that it can
// be read; just the key is kept for OnCreate.
void Codec<AnimControllerKey>::Read(AnimControllerKey& v, const Json& j, ReadContext& ctx) {
  v.key.clear();
  if (j.is_null()) return;
  if (!j.is_string() || !AnimLibrary::IsValidKey(j.get<std::string>()))
    ctx.Fail("an animation controller key: a plain name of a file under content/anim, or null");
  if (!AnimLibrary::Controller(j.get<std::string>()))
    ctx.Fail("an animation controller key naming a readable controller (its error is above)");
  v.key = j.get<std::string>();
}

// ---------------------------------------------------------------- the animator

void Animator::OnCreate() {
  // A controller given through SetController before creation wins over the key from the scene
  // file.
  if (!controller_ && !controller.key.empty()) {
    if (auto c = AnimLibrary::Controller(controller.key)) SetController(std::move(c));
    else Report("Animator on " + GetObject().Name() + ": controller '" + controller.key + "' could not be loaded");
  }
}

void Animator::OnEnable() {
  if (auto* system = AnimationSystem::Ensure()) system->Add(*this);
}

void Animator::OnDisable() {
  if (Engine* engine = Engine::TryGet())
    if (auto* system = engine->GetSystem<AnimationSystem>()) system->Remove(*this);
}

// A null controller, or one without states, leaves state_ at -1, which Advance, SetTrigger and
// CurrentState take as not playing. The trigger record is kept across the change.
void Animator::SetController(std::shared_ptr<const AnimController> c) {
  controller_ = std::move(c);
  state_ = -1;
  bindings_.clear();
  resolvedAt_ = ~std::uint64_t{0};
  if (controller_ && !controller_->states.empty()) Enter(controller_->initial);
}

const std::string& Animator::CurrentState() const {
  static const std::string none;
  return controller_ && state_ >= 0 ? controller_->states[static_cast<std::size_t>(state_)].name : none;
}

// time_ is not wrapped for a looping clip, so the result goes past 1: 5 seconds into a clip of
// length 2 gives 2.5. With no clip, or one of zero length, the answer is 1, so an exitTime of 1 or
// less is met at the first update.
float Animator::NormalizedTime() const {
  if (!controller_ || state_ < 0) return 0.0f;
  const auto& clip = controller_->states[static_cast<std::size_t>(state_)].clip;
  if (!clip || clip->length <= 0.0f) return 1.0f;
  return time_ / clip->length;
}

void Animator::SetTrigger(std::string_view name) {
  // The state is copied before any transition runs, so the record names the state the trigger was
  // sent in, not the one it led to.
  SentTrigger record{std::string(name), CurrentState(), false, Time::frameCount};
  // Only an animator that is playing answers; one that is off, or on an inactive object, or
  // not yet created, ignores the trigger.
  if (controller_ && state_ >= 0 && IsActiveAndEnabled()) {
    for (const AnimTransition& t : controller_->transitions) {
      if (t.trigger.empty() || t.trigger != name || (t.from >= 0 && t.from != state_)) continue;
      Enter(t.to);
      record.accepted = true;
      break;
    }
  }
  ++counts_[record.name];
  // Only the list is bounded: the oldest entry goes, while counts_ still includes it.
  if (sent_.size() >= kMaxRecord) sent_.erase(sent_.begin());
  sent_.push_back(std::move(record));
}

bool Animator::Play(std::string_view stateName) {
  if (!controller_) return false;
  const int index = controller_->FindState(stateName);
  if (index < 0) return false;
  Enter(index);
  return true;
}

std::size_t Animator::TriggerCount(std::string_view name) const {
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

void Animator::ClearRecord() {
  sent_.clear();
  counts_.clear();
}

// Needs a controller and a state index within it. Entering the current state again restarts it.
// One binding is made per track, the pairing Write relies on, and the all-ones resolvedAt_ forces
// the next Write to bind them.
void Animator::Enter(int state) {
  state_ = state;
  time_ = 0.0f;
  fresh_ = true;
  bindings_.clear();
  resolvedAt_ = ~std::uint64_t{0};
  const auto& clip = controller_->states[static_cast<std::size_t>(state)].clip;
  if (clip) bindings_.resize(clip->tracks.size());
}

void Animator::Advance(float seconds) {
  if (!controller_ || state_ < 0) return;
  // The first update after Enter adds nothing; later ones scale the time twice, so 0.1 seconds at
  // speed 2 in a state of speed 3 adds 0.6.
  if (fresh_) fresh_ = false;
  else time_ += seconds * speed * controller_->states[static_cast<std::size_t>(state_)].speed;
  Write();
  // The state's last values are written before it is left; the next state shows its first keys
  // in the next update. One exit per update, so a ring of empty states cannot spin forever.
  for (const AnimTransition& t : controller_->transitions) {
    if (t.exitTime < 0.0f || t.from != state_ || NormalizedTime() < t.exitTime) continue;
    Enter(t.to);
    break;
  }
}

void Animator::Report(const std::string& line) {
  if (reported_.insert(line).second) Log::Error(line);
}

// Resolves a track's target into b and tells whether it can be written. A failure sticks to the
// binding until Enter makes new ones, so a child added later is found only once the state is
// entered again. Handles that are still good are kept.
bool Animator::Bind(const AnimTrack& track, Binding& b) {
  if (b.failed) return false;
  auto fail = [&](const std::string& why) {
    b.failed = true;
    Report("Animator on " + GetObject().Name() + ", state " + CurrentState() + ", track " + track.label + ": " + why);
    return false;
  };
  Object* object = b.object.Get();
  if (!object) {
    object = track.target.empty() ? &GetObject() : GetObject().Find(track.target);
    if (!object) return fail("no child object '" + track.target + "'");
    b.object = Ref<Object>(object);
    b.component.Reset();
    // Angles remembered from the previous object say nothing about the new one, whose pose version
    // could match by chance.
    b.eulerWrittenAt = ~std::uint64_t{0};
  }
  if (track.property != AnimTrack::Property::Field) return true;
  if (b.component) return true;
  const ComponentRegistry& registry = ComponentRegistry::Get();
  Component* found = nullptr;
  for (const auto& c : object->Components()) {
    if (c->IsDestroying()) continue;
    const ComponentType* type = registry.TypeOf(*c);
    if (type && type->name == track.typeName) {
      found = c.get();
      b.field = type->FindField(track.fieldName);
      break;
    }
  }
  if (!found) return fail("no " + track.typeName + " on " + object->Name());
  if (!b.field) return fail(track.typeName + " has no field '" + track.fieldName + "'");
  const FieldCodec* codec = b.field->codec.get();
  int width = 0;
  // The codec's type tells what the field's untyped address points at. Write casts by the kind
  // chosen here, so a new kind needs a case in both places.
  if (dynamic_cast<const TypedCodec<float>*>(codec)) b.kind = Binding::Kind::Float, width = 1;
  else if (dynamic_cast<const TypedCodec<double>*>(codec)) b.kind = Binding::Kind::Double, width = 1;
  else if (dynamic_cast<const TypedCodec<Color>*>(codec)) b.kind = Binding::Kind::Color, width = 4;
  else if (dynamic_cast<const TypedCodec<Vec3>*>(codec)) b.kind = Binding::Kind::Vec3, width = 3;
  else return fail("field '" + track.fieldName + "' is not a real, a colour or a 3-vector");
  // One channel needs single-number keys and must exist: .a is channel 3, which a 3-vector of
  // width 3 refuses. A whole value needs keys of the same width, except that three numbers may
  // drive a colour, leaving its alpha alone.
  const bool fits = track.channel >= 0 ? track.channel < width && track.width == 1
                                       : (track.width == width || (width == 4 && track.width == 3));
  if (!fits) return fail("its keys do not fit field '" + track.fieldName + "'");
  b.component = Ref<Component>(found);
  return true;
}

namespace {
bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void Apply(float* target, int count, const AnimTrack& t, const std::array<float, 4>& v) {
  if (t.channel >= 0) target[t.channel] = v[0];
  else
    for (int i = 0; i < std::min(count, t.width); ++i) target[i] = v[static_cast<std::size_t>(i)];
}
}  // namespace

void Animator::Write() {
  const auto& clip = controller_->states[static_cast<std::size_t>(state_)].clip;
  if (!clip) return;
  const float local = clip->LocalTime(time_);
  // With no handle released since the last binding, every target is the one kept, and a binding
  // that failed has failed again.
  const std::uint64_t releases = Handles::Releases();
  const bool resolved = resolvedAt_ == releases;
  resolvedAt_ = releases;
  for (std::size_t i = 0; i < clip->tracks.size(); ++i) {
    const AnimTrack& t = clip->tracks[i];
    Binding& b = bindings_[i];
    if (!resolved) {
      const bool bound = Bind(t, b);
      b.target = bound ? b.object.Get() : nullptr;
      b.owner = bound && t.property == AnimTrack::Property::Field ? b.component.Get() : nullptr;
    }
    Object* object = b.target;
    if (!object) continue;  // not bound, or went away since it was bound: bound again next time
    const std::array<float, 4> v = t.Sample(local);
    // Nothing has moved the object since this track last wrote it. A held key or a still part of
    // a clip then gives it the very pose it has: it is left as it is, unchanged (no pose change
    // for its world matrix and its children's to follow). Every other track on the object finds it
    // as a write would have left it: the same pose, and a version from before this track's write.
    const bool lastWriter = object->PoseVersion() == b.eulerWrittenAt;
    switch (t.property) {
      case AnimTrack::Property::LocalPosition: {
        Vec3 p = object->LocalPosition();
        Apply(&p.x, 3, t, v);
        if (lastWriter && SameBits(p, object->LocalPosition())) break;
        object->SetLocalPosition(p);
        b.eulerWrittenAt = object->PoseVersion();
        break;
      }
      case AnimTrack::Property::LocalEulerAngles: {
        Vec3 e{0.0f};
        if (t.channel >= 0) e = lastWriter ? b.eulerWritten : object->LocalEulerAngles();
        Apply(&e.x, 3, t, v);
        if (lastWriter && SameBits(e, b.eulerWritten)) break;  // the rotation is theirs already
        object->SetLocalEulerAngles(e);
        b.eulerWritten = e;
        b.eulerWrittenAt = object->PoseVersion();
        break;
      }
      case AnimTrack::Property::LocalScale: {
        Vec3 s = object->LocalScale();
        Apply(&s.x, 3, t, v);
        if (lastWriter && SameBits(s, object->LocalScale())) break;
        object->SetLocalScale(s);
        b.eulerWrittenAt = object->PoseVersion();
        break;
      }
      case AnimTrack::Property::Field: {
        Component* c = b.owner;
        if (!c) {
          b.component.Reset();
          continue;
        }
        void* field = b.field->address(*c);
        switch (b.kind) {
          case Binding::Kind::Float: *static_cast<float*>(field) = v[0]; break;
          case Binding::Kind::Double: *static_cast<double*>(field) = v[0]; break;
          case Binding::Kind::Color: Apply(&static_cast<Color*>(field)->r, 4, t, v); break;
          case Binding::Kind::Vec3: Apply(&static_cast<Vec3*>(field)->x, 3, t, v); break;
          case Binding::Kind::None: break;
        }
        break;
      }
    }
  }
}

// ---------------------------------------------------------------- the system

AnimationSystem* AnimationSystem::Ensure() {
  Engine* engine = Engine::TryGet();
  if (!engine) return nullptr;
  if (auto* s = engine->GetSystem<AnimationSystem>()) return s;
  return &engine->AddSystem<AnimationSystem>();
}

void AnimationSystem::Add(Animator& a) {
  // Refuses a second entry, which would advance the animator twice a frame.
  if (std::none_of(animators_.begin(), animators_.end(), [&](const Ref<Animator>& r) { return r.Get() == &a; }))
    animators_.emplace_back(&a);
}

void AnimationSystem::Remove(Animator& a) {
  std::erase_if(animators_, [&](const Ref<Animator>& r) { return r.Get() == &a || !r; });
}

void AnimationSystem::Animate(Scene&) {
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
  // The loop runs over a copy, so animators_ can change during the updates without upsetting it;
  // an animator added meanwhile waits for the next frame.
  live_.assign(animators_.begin(), animators_.end());
  for (const Ref<Animator>& ref : live_) {
    Animator* a = ref.Get();
    if (!a || !a->IsActiveAndEnabled()) continue;
    Scene::Guard(*a, "animation", [&] { a->Advance(Time::deltaTime); });
  }
}

}  // namespace engine
