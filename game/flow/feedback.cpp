#include "game/flow/feedback.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/runtime/log.h"

namespace game::feedback {

namespace {

struct Entry {
  int token;
  Listener listener;
};

std::vector<Entry>& Listeners() {
  static std::vector<Entry> listeners;
  return listeners;
}

}  // namespace

void Emit(Cue cue, const engine::Vec3& at, float force) {
  const Event event{cue, at, force};
  // A copy: a listener may add or remove listeners while it runs.
  const std::vector<Entry> now = Listeners();
  for (const Entry& entry : now) {
    try {
      entry.listener(event);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("feedback listener: ") + e.what());
    }
  }
}

int Listen(Listener listener) {
  static int last = 0;
  Listeners().push_back({++last, std::move(listener)});
  return last;
}

void Unlisten(int token) {
  auto& all = Listeners();
  std::erase_if(all, [token](const Entry& e) { return e.token == token; });
}

RunTally& Tally() {
  static RunTally tally;
  return tally;
}

void ResetTally() { Tally() = RunTally{}; }

void Scored(Kind kind, int points, bool inRage) {
  RunTally& t = Tally();
  const auto k = static_cast<std::size_t>(kind);
  t.points[k] += points;
  ++t.count[k];
  if (inRage) t.rage += points;
}

}  // namespace game::feedback
