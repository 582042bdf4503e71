// What a player should hear and feel about a run, told by the gameplay code as it happens: a cue
// (a smash by material, a person knocked over, a horn picked up, rage starting or ending, a door
// broken, the end of a level, a button tapped) and where the points of a run came from. The
// presentation side (sounds, camera shake, combo text, the end tally) listens; nothing here ever
// changes game state, draws random numbers or reads the clock, so a run plays the same with or
// without listeners.
#pragma once
#include <array>
#include <functional>

#include "engine/scene/object.h"

namespace game::feedback {

enum class Cue {
  SmashWood,
  SmashMetal,
  SmashGlass,
  SmashCar,
  Person,
  Horn,
  RageOn,
  RageOff,
  Door,
  LevelComplete,
  LevelFailed,
  Tap,
  Shove,  // a heavy vehicle shoved; force grows with the push
};

struct Event {
  Cue cue;
  engine::Vec3 at{};  // where it happened (zero for cues without a place)
  float force = 1.0f; // how big it was, 0 to 1 (a horn pick-up: the rage counter's fraction)
};

// Calls every listener with the event, in the order they were added. A listener that throws is
// dropped from this call only.
void Emit(Cue cue, const engine::Vec3& at = {}, float force = 1.0f);

using Listener = std::function<void(const Event&)>;
int Listen(Listener listener);  // returns a token for Unlisten
void Unlisten(int token);

// Where the points of a run came from, by what scored them; `rage` holds the points scored while
// rage mode was on (they are also in their own kind), `doors` the doors broken.
enum class Kind { People, Props, Vehicles };
enum class Failure { None, Door, TargetMissed };
struct RunTally {
  Failure failure = Failure::None;  // why the run failed, for the failed panel
  std::array<int, 3> points{};  // by Kind
  std::array<int, 3> count{};
  int rage = 0;
  int doors = 0;
  int Total() const { return points[0] + points[1] + points[2]; }
};
RunTally& Tally();          // this scene load's tally
void ResetTally();          // a new run (the game scene loads)
void Scored(Kind kind, int points, bool inRage);

}  // namespace game::feedback
