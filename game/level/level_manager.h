// The track generator. At creation it reads its difficulty row, plans which kind of tile stands
// at each index, and lays the whole track as copies of the tile templates, children of its own
// object. Before its first frame it places one ramp vehicle on the ramp. The arithmetic lives in
// TrackLayout; this class does the copying and placing.
#pragma once
#include <vector>

#include "engine/scene/object.h"
#include "game/level/template_slot.h"
#include "game/level/track_layout.h"

namespace game {

class LevelManager : public engine::Component, public TrackLayout {
 public:
  // The generator created last; the last one wins: a level template may bring a generator of its
  // own, and that one builds the track the run is on.
  static inline engine::Ref<LevelManager> instance;

  int currentLevel = 0;  // the difficulty row this track uses; not the stored level number

  std::vector<TemplateSlot> straightTiles;  // never empty: the last two indices draw from it too
  std::vector<TemplateSlot> curveUpTiles;
  std::vector<TemplateSlot> curveDownTiles;
  std::vector<TemplateSlot> rightTurnTiles;
  std::vector<TemplateSlot> leftTurnTiles;
  TemplateSlot endtile;
  TemplateSlot rampTile;  // carries a Ramp, so its copy registers one

  std::vector<engine::Ref<engine::Object>> spawnedTiles;  // the tile copies, in index order

  void OnCreate() override;  // the whole build
  // The templates the build would copy, index by index, were it made now with the draws `draw`
  // gives: the same row, plan and choices, worked out on a copy of the layout.
  std::vector<TemplateSlot> TilesToLay(const IntDraw& draw) const;
  void OnStart() override;   // the ramp vehicle

  void AddcurveUpTilesCount();
  void AddcurveDownTilesCount();
  void AddRightTurnTiles();
  void AddLeftTurnTiles();
  void AddRandomGaps();

  // Lays tile `mCount` as a copy of `tile`.
  void SpawnTile(int mCount, TemplateSlot tile);
  // Copies `mObject` at the top level of the scene, at `mTransform`'s world position.
  engine::Object& SpawnObject(TemplateSlot mObject, const engine::Object& mTransform, const engine::Quat& rotation);

 private:
  void SpawnRampVehicles();
  // Chooses index `index` on `layout` (one draw unless a gap) and gives its template; a gap
  // repeats `previous`.
  TemplateSlot NextTile(TrackLayout& layout, int index, const IntDraw& draw, const TemplateSlot& previous) const;

  TemplateSlot mainTile;  // the template of the index being laid; a gap keeps the one before
};

}  // namespace game
