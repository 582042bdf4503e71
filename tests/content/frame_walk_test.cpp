// Nothing on a per-frame path walks the scene: a frame of the shipped game visits as many objects
// through tree searches (child searches, finding by name, untagged searches) and while gathering
// what to draw with 10,000 inert objects added as without them. Visits are counted, not timed.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/autopilot.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "game/bull/player_move.h"
#include "game/game.h"
#include "tests/store/store_fixture.h"

namespace {

struct FrameWalk : store_test::StoreFixture {
  std::unique_ptr<engine::Engine> engine;
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(engine::Store::Open(dir.string()));
    engine::Log::ToStdout(false);
    engine::Catalogue::Reload();
    engine::Random::SetSeed(3);
    engine = std::make_unique<engine::Engine>();
    ASSERT_TRUE(game::RegisterScenes(*engine));
    engine->AddSystem<app::Autopilot>();  // taps to play and steers, as a player would
    ASSERT_TRUE(engine->LoadSceneNow(engine->BuildList().front()));
    for (int i = 0; i < 10 && engine->ActiveSceneName() != "MainGame"; ++i) engine->Frame();
    ASSERT_EQ(engine->ActiveSceneName(), "MainGame");
    engine->RunFrames(10);
  }
  void TearDown() override {
    engine.reset();
    engine::Log::ToStdout(true);
    StoreFixture::TearDown();
  }
  // Objects visited by tree searches over `frames` frames.
  std::uint64_t Visits(int frames) {
    const std::uint64_t before = engine::TreeWalks::objectsVisited;
    engine->RunFrames(frames);
    return engine::TreeWalks::objectsVisited - before;
  }
  // Props nobody moves: top-level objects, nested ones, tagged ones and ones inactive (those with
  // a mesh renderer that would draw if they were switched on).
  void AddInertObjects(int count) {
    engine::Scene& scene = engine->ActiveScene();
    engine::Object* group = nullptr;
    for (int i = 0; i < count; ++i) {
      if (i % 100 == 0) group = &scene.CreateObject("InertGroup");
      engine::Object& o = scene.CreateObject("Inert", i % 2 ? group : nullptr);
      if (i % 3 == 0) o.SetTag("Scenery");
      if (i % 7 == 0) {
        o.SetActive(false);
        o.AddComponent<engine::MeshRenderer>();
      }
    }
  }
};

// With a walk of the scene anywhere in a frame, the 10,000 objects would show up tens of
// thousands of times over 30 frames; small searches of a few objects' children may stay.
TEST_F(FrameWalk, ALobbyFrameVisitsNoMoreObjectsWithTenThousandInertOnesAdded) {
  const std::uint64_t plain = Visits(30);
  AddInertObjects(10000);
  const std::uint64_t populated = Visits(30);
  EXPECT_LE(populated, plain + 30) << "a frame's searches grew with objects that do nothing";
}

TEST_F(FrameWalk, ARunFrameVisitsNoMoreObjectsWithTenThousandInertOnesAdded) {
  engine->RunFrames(90);
  ASSERT_TRUE(game::PlayerMove::instance && game::PlayerMove::instance->isGameStart) << "the autopilot started a run";
  const std::uint64_t plain = Visits(30);
  AddInertObjects(10000);
  const std::uint64_t populated = Visits(30);
  EXPECT_LE(populated, plain + 30) << "a frame's searches grew with objects that do nothing";
}

// Drawing off-screen: gathering the frame follows the renderers that draw, so 10,000 objects
// that draw nothing add no visits. What a run draws changes as the track goes by, hence a margin
// far below the 250,000 visits a walk of the scene would add over these frames.
TEST_F(FrameWalk, DrawingAFrameVisitsNoMoreObjectsWithTenThousandInertOnesAdded) {
  engine::RendererSettings rs;
  rs.window.offscreen = true;
  rs.window.width = 90;
  rs.window.height = 160;
  rs.samples = 0;
  engine::Renderer& renderer = engine::Renderer::Start(rs);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  engine->RunFrames(90);
  ASSERT_TRUE(game::PlayerMove::instance && game::PlayerMove::instance->isGameStart) << "the autopilot started a run";
  const std::uint64_t plain = Visits(30);
  ASSERT_GT(renderer.Stats().meshBatches, 0) << "the run was drawn";
  AddInertObjects(10000);
  const std::uint64_t populated = Visits(30);
  EXPECT_LE(populated, plain + plain / 10 + 30) << "drawing a frame grew with objects that draw nothing";
  std::printf("visits over 30 drawn frames: %llu, with 10,000 inert objects: %llu\n", static_cast<unsigned long long>(plain),
              static_cast<unsigned long long>(populated));
}

}  // namespace
