// What the bull's body and horn rule books share: the score text, the effect and the haptic pulse
// every rule row is made of, the fly-off of a prop's bodies and the pipe burst.
#pragma once
#include <functional>
#include <string_view>

#include "engine/scene/object.h"
#include "game/flow/feedback.h"

namespace game::smash {

// A floating "+$N" text at `at`, facing the running rig; it also adds N to the damage score and
// to the run's tally under `kind`.
void Text(const engine::Vec3& at, const char* n, feedback::Kind kind);
// The sound and impact cue of a hit (presentation only).
void Cue(feedback::Cue cue, const engine::Vec3& at, float force = 1.0f);
// Particle effect `index` of the spawner's effect list at `at`.
void Effect(int index, const engine::Vec3& at);
// A 1 ms pulse, only while the stored "HapticState" reads 1.
void Haptic();
// Switches off the box collider of `object`; a fault when it has none.
void DisableBoxCollider(engine::Object& object);

// Tests and tools may follow the feedback as it is given: "text N", "effect K" and "haptic" (a
// pulse that was sent), in order. Returns the listener it replaces.
using FeedbackListener = std::function<void(std::string_view)>;
FeedbackListener SetFeedbackListener(FeedbackListener listener);

inline constexpr float kPieceLifetime = 2.0f;  // seconds a flying piece lives
inline constexpr float kPipeLifetime = 3.0f;   // seconds a burst pipe lives

// Every body of `touched` and below gets a drag of 3.5 to 5 and the push of rage mode or of the
// normal run, banded by the heading of the running rig found from `from` upwards, and goes 2 s
// later, with the object touched when it has a body of its own.
void FlyOff(engine::Object& touched, const engine::Object& from);

// The pipe object's collider and renderer go, its first child (the loose pieces) shows, and each
// piece gets a drag of 2 to 4, an explosion of 150 from `centre` (radius 3, upward modifier 1) and
// one shared torque; it scores 10, pulses when `withHaptic`, and the pipe goes 3 s later.
void PipeBurst(engine::Object& pipe, const engine::Vec3& centre, bool withHaptic);

}  // namespace game::smash
