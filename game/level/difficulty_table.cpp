#include "game/level/difficulty_table.h"

#include <algorithm>
#include <array>

namespace game {
namespace {

//                                                      tiles  up  down  right  left
constexpr std::array<DifficultyRow, kDifficultyRowCount> kRows{{
    {11, 0, 0, 0, 0},
    {11, 1, 1, 0, 0},
    {11, 0, 0, 1, 0},
    {11, 0, 0, 0, 1},
    {11, 0, 1, 1, 0},
    {11, 0, 1, 0, 1},
    {11, 1, 0, 1, 0},
    {11, 1, 0, 0, 1},
}};

constexpr int kRandomRowFirst = 0;
constexpr int kRandomRowEnd = 3;  // excluded

}  // namespace

DifficultyRow DifficultyRowFor(int level, const IntDraw& draw) {
  if (level >= 0 && level < kDifficultyRowCount) return kRows[static_cast<std::size_t>(level)];
  // A draw source that broke its bounds must still not read past the table.
  const int drawn = std::clamp(draw(kRandomRowFirst, kRandomRowEnd), kRandomRowFirst, kRandomRowEnd - 1);
  return kRows[static_cast<std::size_t>(drawn)];
}

void TakeRow(const DifficultyRow& row, TrackLayout& layout) {
  layout.tileCount = row.tileCount;
  layout.curveUpTileCount = row.curveUpTileCount;
  layout.curveDownTileCount = row.curveDownTileCount;
  layout.rightTurnTileCount = row.rightTurnTileCount;
  layout.leftTurnTileCount = row.leftTurnTileCount;
}

}  // namespace game
