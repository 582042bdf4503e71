// Every track the shipped level templates can generate is runnable: over a thousand seeds per
// template, the level's path runs over the tiles the whole way (and the bull's steering width
// either side of it), apart from straight leaps over the gaps; it never turns back on itself; the
// tiles meet end to end except at the gaps; and the ramp vehicle stands across the road at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/path/bezier_path.h"
#include "engine/physics/physics.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/template_ref.h"
#include "game/level/level_manager.h"
#include "game/level/ramp.h"
#include "game/level/track_path.h"
#include "tests/support/sanitizers.h"

using engine::Log;
using engine::Object;
using engine::Vec3;

namespace {

// Under the memory checker the same code runs over a tenth of the tracks: the tracks are data, and
// the normal build walks them all.
constexpr int kTracksPerTemplate = STAMPEDO_MEMORY_CHECKED ? 100 : 1000;
constexpr float kSampleStep = 2.0f;
constexpr float kSteerWidth = 5.0f;      // the bull's reach either side of the rig's centre line
constexpr float kRayLift = 1.5f;         // rays start this far above the path, pointing down
constexpr float kRoadTolerance = 0.15f;  // the path lies this close to the road surface
const Vec3 kDown{0, -1, 0};

bool Under(const Object* o, const Object& ancestor) { return o && (o == &ancestor || o->IsDescendantOf(ancestor)); }

// The road's height under `p` when a tile of `level` is there, else nullopt.
std::optional<float> RoadUnder(const Vec3& p, const Object& level) {
  const auto hit = engine::Physics::Raycast(p + Vec3(0, kRayLift, 0), kDown, kRayLift * 2, engine::kAllLayers,
                                            engine::QueryTriggers::Ignore);
  if (!hit || !Under(hit->object.Get(), level)) return std::nullopt;
  return hit->point.y;
}

bool OnLeap(const Vec3& p, const std::vector<std::pair<Vec3, Vec3>>& leaps) {
  for (const auto& [a, b] : leaps) {
    const Vec3 ab = b - a;
    const float t = glm::dot(p - a, ab) / glm::dot(ab, ab);
    // A leap's ends are the edges of the tiles either side: a ray there may find no triangle.
    if (t > -0.01f && t < 1.01f && glm::distance(a + ab * t, p) < 0.05f) return true;
  }
  return false;
}

struct Runnable : ::testing::TestWithParam<int> {
  engine::Engine engine;
  Object* holder = nullptr;
  void SetUp() override {
    Log::ToStdout(false);
    Log::ResetCounts();
    engine::Catalogue::Reload();
    engine.RegisterScene("MainGame", [](engine::Scene& s) { s.CreateObject("LevelController"); });
    engine.LoadSceneNow("MainGame");
    holder = engine.ActiveScene().Find("LevelController");
  }
  void TearDown() override { Log::ToStdout(true); }

  void ClearLevel() {
    for (Object* root : std::vector<Object*>(engine.ActiveScene().Roots()))
      if (root != holder) engine::Destroy(*root);
    for (Object* child : std::vector<Object*>(holder->Children())) engine::Destroy(*child);
    engine.Frame();
  }
};

}  // namespace

TEST_P(Runnable, EveryTrackOfTheLevelTemplateKeepsToItsTiles) {
  const int k = GetParam();
  const engine::TemplateRef levelTemplate("levels/level_" + std::to_string(k));
  ASSERT_NE(levelTemplate.Get(), nullptr) << k;
  int gapsSeen = 0, turnsSeen = 0, climbsSeen = 0;
  for (int seed = 1; seed <= kTracksPerTemplate; ++seed) {
    const std::string where = "level " + std::to_string(k) + " seed " + std::to_string(seed);
    engine::Random::SetSeed(static_cast<std::uint32_t>(seed) * 7919u + static_cast<std::uint32_t>(k));
    Object& level = engine.ActiveScene().Instantiate(*levelTemplate, {0, 0, 0}, engine::kIdentity, holder);
    auto* manager = level.GetComponent<game::LevelManager>();
    auto* path = level.GetComponentInChildren<engine::BezierPath>();
    auto* builder = level.GetComponentInChildren<game::TrackPathBuilder>();
    ASSERT_TRUE(manager && path && builder) << where;
    ASSERT_EQ(manager->spawnedTiles.size(), 11u) << where;
    gapsSeen += static_cast<int>(manager->randomGapList.size());
    turnsSeen += manager->turnValue != 0.0f ? 1 : 0;
    climbsSeen += static_cast<int>(manager->curveUpTileNumberList.size() + manager->curveDownTileNumberList.size());

    // The tiles meet end to end: the path leaps only where a gap is, and only 15 across.
    ASSERT_EQ(builder->Leaps().size(), manager->randomGapList.size()) << where;
    std::vector<std::pair<Vec3, Vec3>> leaps;
    for (std::size_t i : builder->Leaps()) {
      const Vec3 a = level.Find("Path")->TransformPoint(path->anchors[i]);
      const Vec3 b = level.Find("Path")->TransformPoint(path->anchors[i + 1]);
      ASSERT_NEAR(glm::distance(a, b), 15.0f, 1e-3f) << where;
      leaps.emplace_back(a, b);
    }

    // What the first level stands in the middle of the road to smash is not road: off while the
    // road is measured.
    if (Object* props = level.Find("Tutorial Props")) props->SetActive(false);
    const engine::BezierCurve& curve = path->WorldCurve();
    const Vec3 start = manager->spawnedTiles[0]->TransformPoint(
        manager->spawnedTiles[0]->GetComponent<game::TrackAnchors>()->anchors.front());
    ASSERT_NEAR(glm::distance(curve.PointAt(0.0f), start), 0.0f, 1e-3f) << where;
    ASSERT_NEAR(glm::distance(curve.PointAt(curve.Length()), manager->spawnedTiles[10]->Position()), 0.0f, 1e-3f)
        << where;

    Vec3 lastDirection = curve.DirectionAt(0.0f);
    for (float d = 0.3f; d <= curve.Length(); d += kSampleStep) {  // off the tiles' joints
      const engine::PathPose pose = curve.PoseAt(d);
      const Vec3 direction = curve.DirectionAt(d);
      // Never back: forward or sideways in the direction of the turn, and no kinks.
      ASSERT_GE(direction.z, -0.02f) << where << " at " << d;
      ASSERT_GE(direction.x * manager->turnValue, -0.02f) << where << " at " << d;
      if (manager->turnValue == 0.0f) {
        ASSERT_NEAR(direction.x, 0.0f, 0.02f) << where << " at " << d;
      }
      ASSERT_GT(glm::dot(direction, lastDirection), 0.97f) << where << " at " << d;
      lastDirection = direction;
      if (OnLeap(pose.position, leaps)) continue;
      const std::optional<float> road = RoadUnder(pose.position, level);
      ASSERT_TRUE(road.has_value()) << where << ": no tile under the path at " << d;
      ASSERT_NEAR(*road, pose.position.y, kRoadTolerance) << where << " at " << d;
      // The bull's reach either side, every third sample.
      if (static_cast<int>(d / kSampleStep) % 3 == 0) {
        const Vec3 right = pose.rotation * Vec3(1, 0, 0);
        for (float side : {-kSteerWidth, kSteerWidth})
          ASSERT_TRUE(RoadUnder(pose.position + right * side, level).has_value())
              << where << ": no road " << side << " to the side at " << d;
      }
    }

    // Before its first frame the ramp vehicle takes its place on the ramp, across the road.
    engine.Frame();
    const Object* ramp = manager->spawnedTiles[9].Get();
    const Object* spot = ramp->GetComponent<game::Ramp>()->vehicleSpawnPoint.Get();
    Object* vehicle = nullptr;
    for (Object* root : engine.ActiveScene().Roots())
      if (root->CompareTag("Car") && !root->IsDestroying()) vehicle = root;
    ASSERT_NE(vehicle, nullptr) << where;
    ASSERT_NEAR(glm::distance(vehicle->Position(), spot->Position()), 0.0f, 1e-3f) << where;
    ASSERT_NEAR(glm::dot(vehicle->Forward(), manager->spawnedTiles[10]->Forward()), 0.0f, 1e-4f) << where;
    ClearLevel();
  }
  // The rows of each template show up in its tracks.
  if (k == 0) {
    EXPECT_GT(gapsSeen, kTracksPerTemplate);
  } else {
    EXPECT_EQ(gapsSeen, 0) << k;
  }
  if (k == 2 || k == 3) {
    EXPECT_EQ(turnsSeen, kTracksPerTemplate) << k;
  } else if (k >= 4 && k <= 7) {  // a turn draw that hits the curve's index is dropped
    EXPECT_GT(turnsSeen, kTracksPerTemplate / 2) << k;
    EXPECT_LT(turnsSeen, kTracksPerTemplate) << k;
  }
  if (k == 1 || k >= 4) {
    EXPECT_GT(climbsSeen, 0) << k;
  }
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(LevelTemplates, Runnable, ::testing::Range(0, 10),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });
