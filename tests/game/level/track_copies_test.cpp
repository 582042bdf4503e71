// The shipped tiles, copied the way a level lays them: a copy made after others of the same tile
// (its fields given from what the first copy read) is the copy a fresh read of the file makes:
// the same objects, components and fields, colliders included.
#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"

namespace {

const char* const kTiles[] = {"tiles/straight_trees", "tiles/straight_lamps", "tiles/straight_buildings",
                              "tiles/curve_up",       "tiles/curve_down",     "tiles/turn_right",
                              "tiles/turn_left",      "tiles/ramp",           "tiles/end",
                              "tiles/start_apron"};

TEST(TrackCopies, ATileCopiedAgainEqualsACopyOfAFreshRead) {
  engine::Log::ToStdout(false);
  engine::Catalogue::Reload();
  engine::Engine engine;
  engine.RegisterScene("Empty", [](engine::Scene&) {});
  engine.LoadSceneNow("Empty");
  engine::Scene& scene = engine.ActiveScene();
  for (const char* key : kTiles) {
    SCOPED_TRACE(key);
    const std::shared_ptr<const engine::Template> shared = engine::LoadTemplate(key);
    ASSERT_TRUE(shared);
    scene.Instantiate(*shared);
    engine::Object& again = scene.Instantiate(*shared);
    const engine::ReadResult fresh = engine::ReadTemplate(key);
    ASSERT_TRUE(fresh.Ok()) << fresh.error;
    const engine::JsonTemplate unread(key, fresh.description);
    engine::Object& firstOfFresh = scene.Instantiate(unread);
    EXPECT_EQ(engine::WriteObjects({&again}), engine::WriteObjects({&firstOfFresh}));
  }
  EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

}  // namespace
