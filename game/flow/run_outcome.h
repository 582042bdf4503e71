// How the last level played in this process ended, for the run report and the balance tools:
// the failed panel (a missed target or a door) or the complete panel. It outlives scene loads, so
// after a "Retry" or "Next" it still tells how the level before ended.
#pragma once

namespace game {

struct RunOutcome {
  enum class End { None, Failed, Completed };
  static inline End last = End::None;

  static const char* Name(End end) {
    switch (end) {
      case End::Failed: return "failed";
      case End::Completed: return "completed";
      case End::None: break;
    }
    return "none";
  }
};

}  // namespace game
