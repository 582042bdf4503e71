/*
 * Plans a track and lays it tile by tile, in numbers alone. Planning fills the index lists;
 * ChooseTile then turns an index into a template choice and updates the height, gap and turn
 * state, which LayTile reads to place that tile. Call the two in turn, in rising index order,
 * because the sums and the turn carry over from tile to tile. Randomness comes in only through the
 * draw function, so a fixed one gives a repeatable track.
 */
#include "game/level/track_layout.h"

#include <algorithm>

#include "game/core/random_draws.h"

namespace game {
namespace {

bool Holds(const std::vector<int>& list, int index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}

// A clashing draw is spent, not repeated, so a list can end up shorter than its count.
void DrawIndices(int draws, int first, int second, std::vector<int>& own,
                 std::initializer_list<const std::vector<int>*> others, const IntDraw& draw) {
  // Three draws of 7, 7 and 9, with 9 held by another list, add only 7.
  for (int n = 0; n < draws; ++n) {
    const int index = draw(first, second);
    if (Holds(own, index)) continue;
    if (std::any_of(others.begin(), others.end(), [index](const std::vector<int>* l) { return Holds(*l, index); }))
      continue;
    own.push_back(index);
  }
}

}  // namespace

IntDraw EngineDraw() {
  return [](int first, int second) { return RandomRange(first, second); };
}

float TurnYaw(TileTurn turn) {
  switch (turn) {
    case TileTurn::Right: return 90.0f;
    case TileTurn::Left: return -90.0f;
    case TileTurn::Keep: break;
  }
  return 0.0f;
}

// Comparing floats with == works here because ChooseTile assigns exactly 1 or -1.
float RampVehicleYaw(float turnValue) { return turnValue == 1.0f || turnValue == -1.0f ? 0.0f : 90.0f; }

void TrackLayout::PlanCurveUp(const IntDraw& draw) {
  // With tileCount 20 the draws run from 5 to 17, which keeps curves off the ramp at 18 and the
  // end tile at 19.
  DrawIndices(curveUpTileCount, 5, tileCount - 2, curveUpTileNumberList, {}, draw);
}

void TrackLayout::PlanCurveDown(const IntDraw& draw) {
  DrawIndices(curveDownTileCount, 5, tileCount - 2, curveDownTileNumberList, {&curveUpTileNumberList}, draw);
}

void TrackLayout::PlanRightTurns(const IntDraw& draw) {
  DrawIndices(rightTurnTileCount, 3, tileCount - 2, rightTrunTilesNumList,
              {&leftTrunTilesNumList, &curveUpTileNumberList, &curveDownTileNumberList}, draw);
}

void TrackLayout::PlanLeftTurns(const IntDraw& draw) {
  DrawIndices(leftTurnTileCount, 3, tileCount - 2, leftTrunTilesNumList,
              {&curveUpTileNumberList, &curveDownTileNumberList, &rightTrunTilesNumList}, draw);
}

void TrackLayout::PlanGaps(const IntDraw& draw) {
  DrawIndices(gapsCount, 3, tileCount - 2, randomGapList,
              {&curveUpTileNumberList, &curveDownTileNumberList, &rightTrunTilesNumList, &leftTrunTilesNumList}, draw);
}

// The order sets the priority: an earlier kind claims its index and a later kind loses the
// clashing draw. The lists are not cleared, so a second call adds to the first plan.
void TrackLayout::PlanKinds(const IntDraw& draw) {
  PlanCurveUp(draw);
  PlanCurveDown(draw);
  PlanRightTurns(draw);
  PlanLeftTurns(draw);
  PlanGaps(draw);
}

TileKind TrackLayout::KindAt(int index) const {
  if (Holds(curveUpTileNumberList, index)) return TileKind::CurveUp;
  if (Holds(curveDownTileNumberList, index)) return TileKind::CurveDown;
  if (Holds(rightTrunTilesNumList, index)) return TileKind::RightTurn;
  if (Holds(leftTrunTilesNumList, index)) return TileKind::LeftTurn;
  if (Holds(randomGapList, index)) return TileKind::Gap;
  return TileKind::Straight;
}

TileChoice TrackLayout::ChooseTile(int index, const TemplateListSizes& sizes, const IntDraw& draw) {
  TileChoice choice;
  choice.kind = KindAt(index);
  int listSize = 0;
  switch (choice.kind) {
    case TileKind::CurveUp:
      gapAmount = 0.0f;
      pPos = 1;
      // Height is kept as a whole number of steps and multiplied out in LayTile, so a climb
      // followed by a fall returns to exactly 0 with no rounding left over.
      multiplyHeight += 1;
      choice.source = TileSource::CurveUpTiles;
      listSize = sizes.curveUp;
      break;
    case TileKind::CurveDown:
      gapAmount = 0.0f;
      pPos = -1;
      multiplyHeight -= 1;
      choice.source = TileSource::CurveDownTiles;
      listSize = sizes.curveDown;
      break;
    case TileKind::RightTurn:
      gapAmount = 0.0f;
      turnValue = 1.0f;
      choice.source = TileSource::RightTurnTiles;
      listSize = sizes.rightTurn;
      break;
    case TileKind::LeftTurn:
      gapAmount = 0.0f;
      turnValue = -1.0f;
      choice.source = TileSource::LeftTurnTiles;
      listSize = sizes.leftTurn;
      break;
    case TileKind::Gap:
      gapAmount = kGapSpace;
      choice.source = TileSource::PreviousTile;
      break;
    case TileKind::Straight:
      gapAmount = 0.0f;
      choice.source = TileSource::StraightTiles;
      listSize = sizes.straight;
      break;
  }
  // This also draws for the ramp and end indices, whose slot is dropped below; skipping it there
  // would shift the later numbers taken from the same source.
  if (choice.kind != TileKind::Gap) choice.slot = draw(0, listSize);
  // With tileCount 20, index 18 becomes the ramp. Index 19 passes through here as well, which
  // clears its slot, and the next test makes it the end tile.
  if (index >= tileCount - 2) {
    gapAmount = 0.0f;
    choice.source = TileSource::RampTile;
    choice.slot = -1;
  }
  if (index >= tileCount - 1) {
    gapAmount = 0.0f;
    choice.source = TileSource::EndTile;
  }
  return choice;
}

TilePlacement TrackLayout::LayTile(float length) {
  TilePlacement placement;
  // turnValue persists, so the tiles after a turn also come here: x moves by each length while
  // lengthTile stays frozen. If z had reached 200, two tiles of length 40 go to x 40 and 80, both
  // at z 230.
  if (turnValue == 1.0f) {
    gapAmount = 0.0f;
    zTileExtra = kTurnedZExtra;
    xLengthTile += length;
    placement.turn = TileTurn::Right;
  } else if (turnValue == -1.0f) {
    gapAmount = 0.0f;
    zTileExtra = kTurnedZExtra;
    xLengthTile -= length;
    placement.turn = TileTurn::Left;
  } else {
    // The length is added before the position is read because the root stands at the tile's far
    // end. Two tiles of length 40, the second a gap, get z 40 and then 95.
    lengthTile += length + gapAmount;
  }
  placement.position = {xLengthTile, yPosition, lengthTile + zTileExtra};
  // The climb or fall shows from the next tile on: a curve tile itself sits at the old height.
  if (pPos == 1 || pPos == -1) yPosition = kHeightStep * static_cast<float>(multiplyHeight);
  return placement;
}

}  // namespace game
