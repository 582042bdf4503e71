/*
 * Joins the centre-line anchors of the laid tiles into one Bezier path and records where it leaps
 * gaps. The builder takes each tile's anchors to world space, joins them in index order and
 * converts the result to the space of the path's object. The faults raised here come before the
 * path or the leap list is changed, so a failed build leaves both as they were.
 */
#include "game/level/track_path.h"

#include <string>

#include "engine/serialize/registry.h"
#include "game/level/level_manager.h"

namespace game {

static const auto regAnchors = engine::Register<TrackAnchors>("TrackAnchors").Field("anchors", &TrackAnchors::anchors);
static const auto regBuilder = engine::Register<TrackPathBuilder>("TrackPathBuilder")
                                   .Field("levelManager", &TrackPathBuilder::levelManager)
                                   .Field("path", &TrackPathBuilder::path);

TrackPathPoints JoinTileAnchors(const std::vector<std::vector<engine::Vec3>>& tiles) {
  TrackPathPoints out;
  for (const auto& tile : tiles) {
    for (std::size_t k = 0; k < tile.size(); ++k) {
      const engine::Vec3& p = tile[k];
      // The comparison is with the last point kept, so this drops a tile's entry that meets the
      // previous exit and also near-repeats inside one tile.
      if (!out.points.empty() && glm::distance(out.points.back(), p) <= kAnchorJoinTolerance) continue;
      // Reached with k at 0 only if the tile's entry did not meet the last point. With points 0 to
      // 2 laid, 2 is recorded: the stretch from point 2 to point 3.
      if (k == 0 && !out.points.empty()) out.leaps.push_back(out.points.size() - 1);
      out.points.push_back(p);
    }
  }
  return out;
}

void TrackPathBuilder::OnCreate() { Build(); }

void TrackPathBuilder::Build() {
  LevelManager* manager = levelManager.Get();
  if (!manager) manager = GetComponentInParent<LevelManager>();
  engine::BezierPath* target = path.Get();
  if (!target) target = GetComponent<engine::BezierPath>();
  if (!manager) throw engine::Fault("no LevelManager on this object or above it: no track to lay the path on");
  if (!target) throw engine::Fault("no BezierPath to lay the track's path into");
  if (!manager->IsCreated())
    throw engine::Fault("the LevelManager on " + manager->GetObject().Name() +
                        " has not built its track yet: put the path builder on a child of its object");

  std::vector<std::vector<engine::Vec3>> tiles;
  tiles.reserve(manager->spawnedTiles.size());
  for (std::size_t i = 0; i < manager->spawnedTiles.size(); ++i) {
    const engine::Object* tile = manager->spawnedTiles[i].Get();
    if (!tile) throw engine::Fault("tile " + std::to_string(i) + " is gone: no path through it");
    const auto* anchors = tile->GetComponent<TrackAnchors>();
    if (!anchors || anchors->anchors.empty())
      throw engine::Fault("tile " + tile->Name() + " carries no TrackAnchors: no path through it");
    auto& world = tiles.emplace_back();
    world.reserve(anchors->anchors.size());
    for (const engine::Vec3& p : anchors->anchors) world.push_back(tile->TransformPoint(p));
  }
  TrackPathPoints joined = JoinTileAnchors(tiles);
  const engine::Object& holder = target->GetObject();
  // Converted only after joining, so the join tolerance is in world units whatever the scale of
  // the path's object.
  for (engine::Vec3& p : joined.points) p = holder.InverseTransformPoint(p);
  target->SetAnchors(std::move(joined.points));
  leaps_ = std::move(joined.leaps);
}

}  // namespace game
