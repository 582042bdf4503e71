// The level's running path through its laid tiles.
//
// Every tile template carries a TrackAnchors: points along its centre line, at road height, in
// the tile's own space, from where the track enters it to where it leaves. TrackPathBuilder, on
// the level template, joins the anchors of the laid tiles in index order into the level's Bezier
// path. Where one tile's last anchor meets the next tile's first, the path runs on; where it
// does not (a gap), the path leaps straight across to the next tile.
//
// The builder needs the track to exist, and the track generator builds it at its own creation.
// Put the builder (with the BezierPath) on a child of the generator's object: a copy creates a
// parent's components before its children's, so the track is always there first. A builder
// created before its generator says so and builds nothing.
#pragma once
#include <vector>

#include "engine/path/bezier_path.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace game {

class LevelManager;

class TrackAnchors : public engine::Component {
 public:
  std::vector<engine::Vec3> anchors;  // local, in travel order, ending where the tile's root stands
};

// Pure logic: the path's points from each tile's anchors (world space), in index order.
struct TrackPathPoints {
  std::vector<engine::Vec3> points;
  std::vector<std::size_t> leaps;  // i: the stretch from points[i] to points[i + 1] leaps a gap
};
inline constexpr float kAnchorJoinTolerance = 0.05f;  // closer than this, two tiles' ends meet
TrackPathPoints JoinTileAnchors(const std::vector<std::vector<engine::Vec3>>& tiles);

class TrackPathBuilder : public engine::Component {
 public:
  engine::Ref<LevelManager> levelManager;  // empty: the one on this object or its nearest ancestor
  engine::Ref<engine::BezierPath> path;    // empty: the one on this object

  void OnCreate() override;

  // Lays the path through the generator's tiles now; a fault when there is no track or no path.
  void Build();
  // Where the built path leaps gaps, as in TrackPathPoints::leaps.
  const std::vector<std::size_t>& Leaps() const { return leaps_; }

 private:
  std::vector<std::size_t> leaps_;
};

}  // namespace game
