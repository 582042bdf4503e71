// The shipped tile templates have the shape the track generator's arithmetic needs: the root at
// the far end with no turn and no scale, the root's collider exactly [-L, 0] along z, and the
// centre line entering where the kind says and ending at the root, on the road.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/template_ref.h"
#include "game/level/ramp.h"
#include "game/level/track_layout.h"
#include "game/level/track_path.h"

using engine::Object;
using engine::Vec3;

namespace {
constexpr float H = game::TrackLayout::kHeightStep;
}

TEST(LevelContent, EveryTileKindStartsAndEndsWhereTheGeneratorLaysIt) {
  engine::Log::ToStdout(false);
  engine::Log::ResetCounts();
  engine::Catalogue::Reload();
  engine::Engine engine;
  engine.RegisterScene("Stage", [](engine::Scene&) {});
  engine.LoadSceneNow("Stage");
  struct Case {
    const char* key;
    float length;
    Vec3 entry;  // the centre line's first point, local
    Vec3 exit;   // and its last, where the next tile's entry must be
  } const cases[] = {
      {"tiles/straight_trees", 40, {0, 0, -40}, {0, 0, 0}},
      {"tiles/straight_lamps", 40, {0, 0, -40}, {0, 0, 0}},
      {"tiles/straight_buildings", 40, {0, 0, -40}, {0, 0, 0}},
      {"tiles/curve_up", 60, {0, 0, -60}, {0, H, 0}},
      {"tiles/curve_down", 60, {0, 0, -60}, {0, -H, 0}},
      {"tiles/turn_right", 30, {30, 0, -30}, {0, 0, 0}},
      {"tiles/turn_left", 30, {-30, 0, -30}, {0, 0, 0}},
      {"tiles/ramp", 40, {0, 0, -40}, {0, 0, 0}},
      {"tiles/end", 30, {0, 0, -30}, {0, 0, 0}},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const engine::TemplateRef ref(c.key);
    ASSERT_NE(ref.Get(), nullptr);
    Object& tile = engine::Instantiate(*ref, {x, 0, 0}, engine::kIdentity);  // each apart from the others
    x += 200.0f;
    EXPECT_EQ(tile.LocalRotation(), engine::kIdentity);
    EXPECT_EQ(tile.LocalScale(), Vec3(1.0f));
    const auto* collider = tile.GetComponent<engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    const engine::Bounds bounds = collider->WorldBounds();
    EXPECT_NEAR(bounds.Min().z, -c.length, 1e-4f);
    EXPECT_NEAR(bounds.Max().z, 0.0f, 1e-4f);
    const auto* line = tile.GetComponent<game::TrackAnchors>();
    ASSERT_NE(line, nullptr);
    ASSERT_GE(line->anchors.size(), 2u);
    EXPECT_NEAR(glm::distance(line->anchors.front(), c.entry), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(line->anchors.back(), c.exit), 0.0f, 1e-3f);
    // Each anchor lies on the tile's own road (the end ones a little inside its edge).
    const auto& a = line->anchors;
    for (std::size_t i = 0; i < a.size(); ++i) {
      Vec3 p = a[i];
      if (i == 0) p += glm::normalize(a[1] - a[0]) * 0.2f;
      if (i + 1 == a.size()) p += glm::normalize(a[i - 1] - a[i]) * 0.2f;
      const Vec3 at = tile.TransformPoint(p) + Vec3(0.0f, 1.0f, 0.0f);
      const auto hit = engine::Physics::Raycast(at, {0, -1, 0}, 2.0f, engine::kAllLayers, engine::QueryTriggers::Ignore);
      ASSERT_TRUE(hit.has_value()) << p.x << " " << p.y << " " << p.z;
      EXPECT_TRUE(hit->object.Get() == &tile || hit->object->IsDescendantOf(tile));
      EXPECT_NEAR(hit->point.y, at.y - 1.0f, 0.02f);
    }
    if (std::string(c.key) == "tiles/ramp") {
      const auto* ramp = tile.GetComponent<game::Ramp>();
      ASSERT_NE(ramp, nullptr);
      ASSERT_TRUE(ramp->vehicleSpawnPoint);
      EXPECT_TRUE(ramp->vehicleSpawnPoint->IsDescendantOf(tile));
    }
  }
  EXPECT_EQ(engine::Log::ErrorCount(), 0u);
  engine::Log::ToStdout(true);
}
