// A draw source for the pure level logic that hands out given values and records every request.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "game/level/track_layout.h"

namespace level_test {

struct ScriptedDraws {
  std::vector<int> values;                   // handed out in order; then each request gets its first bound
  std::vector<std::pair<int, int>> asked;    // the bounds of every request
  std::size_t next = 0;

  ScriptedDraws() = default;
  explicit ScriptedDraws(std::vector<int> given) : values(std::move(given)) {}

  game::IntDraw Draw() {
    return [this](int first, int second) {
      asked.emplace_back(first, second);
      return next < values.size() ? values[next++] : first;
    };
  }
};

}  // namespace level_test
