// The track generator's pure logic: which tile kind stands at each index, which template slot
// each index takes, and the running sums that give each tile its place. No scene is involved;
// LevelManager copies and places the tiles from what this decides.
//
// Track frame: the track starts along +z, x is sideways, y is up. A tile's place is the world
// position of its root; the root sits at the tile's far end (see the tile templates).
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <initializer_list>
#include <vector>

namespace game {

// An integer draw: `first` included, `second` excluded; with first > second it runs downwards.
using IntDraw = std::function<int(int first, int second)>;
// The engine-wide random source (seeded per run).
IntDraw EngineDraw();

enum class TileKind { Straight, CurveUp, CurveDown, RightTurn, LeftTurn, Gap };

// Where the template for an index comes from.
enum class TileSource {
  StraightTiles,
  CurveUpTiles,
  CurveDownTiles,
  RightTurnTiles,
  LeftTurnTiles,
  PreviousTile,  // a gap: the template of the index before
  RampTile,
  EndTile,
};

struct TileChoice {
  TileKind kind = TileKind::Straight;
  TileSource source = TileSource::StraightTiles;
  // For the list sources: the entry drawn, between 0 and the list's length (excluded). An empty
  // list still yields 0, which its owner must refuse. -1 for the other sources.
  int slot = -1;
};

enum class TileTurn { Keep, Right, Left };  // keep the template's orientation, +90 or -90 about y

struct TilePlacement {
  glm::vec3 position{0.0f};
  TileTurn turn = TileTurn::Keep;
};

// How many templates each kind's list holds.
struct TemplateListSizes {
  int straight = 0;
  int curveUp = 0;
  int curveDown = 0;
  int rightTurn = 0;
  int leftTurn = 0;
};

// Yaw in degrees about the vertical axis for a tile laid with that turn.
float TurnYaw(TileTurn turn);
// Yaw of the ramp vehicle: none once the track has turned, +90 otherwise, so that the vehicle's
// own z axis lies across the track's last stretch.
float RampVehicleYaw(float turnValue);

class TrackLayout {
 public:
  static constexpr float kGapSpace = 15.0f;       // extra space in front of a gap tile
  static constexpr float kHeightStep = 18.285f;   // climb of a curve-up tile, fall of a curve-down one
  static constexpr float kTurnedZExtra = 30.0f;   // z offset of every tile laid after a turn

  // ---- what the level's difficulty asks for (written by LevelDifficulty, gapsCount by the scene)
  int tileCount = 0;            // tiles, the ramp and the end tile included
  int curveUpTileCount = 0;     // draws, not tiles: a clashing draw adds nothing
  int curveDownTileCount = 0;
  int rightTurnTileCount = 0;
  int leftTurnTileCount = 0;
  int gapsCount = 0;

  // ---- the indices drawn for each kind; no index is in two lists
  std::vector<int> curveUpTileNumberList;
  std::vector<int> curveDownTileNumberList;
  std::vector<int> rightTrunTilesNumList;
  std::vector<int> leftTrunTilesNumList;
  std::vector<int> randomGapList;

  // ---- the running state of the lay; every value is kept after the build
  float lengthTile = 0.0f;   // running length along z, while the track runs along z
  float xLengthTile = 0.0f;  // running offset along x, once the track has turned
  int multiplyHeight = 0;    // height level in height steps
  float gapAmount = 0.0f;    // 15 at a gap, otherwise 0
  int pPos = 0;              // 1 after a curve-up, -1 after a curve-down, 0 before either; never reset
  float yPosition = 0.0f;    // height of the next tile
  float turnValue = 0.0f;    // 0 along z, 1 after a right turn, -1 after a left turn; never reset

  // ---- planning the kinds: each makes its count of draws and keeps the ones no list holds yet
  void PlanCurveUp(const IntDraw& draw);    // draws from 5 to tileCount - 2
  void PlanCurveDown(const IntDraw& draw);  // from 5; avoids curve-up
  void PlanRightTurns(const IntDraw& draw); // from 3; avoids left turns and curves
  void PlanLeftTurns(const IntDraw& draw);  // from 3; avoids curves and right turns
  void PlanGaps(const IntDraw& draw);       // from 3; avoids every other kind
  void PlanKinds(const IntDraw& draw);      // the five above, in this order

  // The kind at an index by the first list that holds it: curve-up, curve-down, right turn,
  // left turn, gap; straight when none does.
  TileKind KindAt(int index) const;

  // Decides index `index` and applies its kind to the running state. Makes one draw for the
  // template slot unless the index is a gap. The last two indices take the ramp and the end tile.
  TileChoice ChooseTile(int index, const TemplateListSizes& sizes, const IntDraw& draw);

  // Lays one tile of length `length` (its z size before any turn): updates the running sums,
  // returns where and how its root goes, then moves the height on after a climb or a fall.
  TilePlacement LayTile(float length);

  float ZTileExtra() const { return zTileExtra; }

 private:
  float zTileExtra = 0.0f;  // 0 until the first turned tile, then 30
};

}  // namespace game
