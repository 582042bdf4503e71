// The difficulty table: for a level number, the tile count and the number of curve and turn
// draws of its track. Pure logic; LevelDifficulty writes a row into the track generator.
#pragma once
#include "game/level/track_layout.h"

namespace game {

struct DifficultyRow {
  int tileCount = 0;
  int curveUpTileCount = 0;
  int curveDownTileCount = 0;
  int rightTurnTileCount = 0;
  int leftTurnTileCount = 0;
  bool operator==(const DifficultyRow&) const = default;
};

inline constexpr int kDifficultyRowCount = 8;  // levels 0 to 7 have a row of their own

// Levels 0 to 7 take their own row. Any other level, negative ones included, takes the row of a
// level drawn from 0, 1 and 2, with one draw per call.
DifficultyRow DifficultyRowFor(int level, const IntDraw& draw);
// Writes a row into a track's plan: its tile count and its draws of each kind.
void TakeRow(const DifficultyRow& row, TrackLayout& layout);

}  // namespace game
