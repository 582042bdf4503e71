// The game on its real content, headless, from a fresh data folder: the lobby shows "Level 1", a
// scripted tap starts the run, the bull gets "Angry", the rig moves along the generated track
// 1.5 s later, and scripted drags steer the bull sideways, never past 5 units either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/animator.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_follower.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/scene_list.h"
#include "game/bull/player_move.h"
#include "game/flow/game_manager.h"
#include "game/flow/lobby_service.h"
#include "game/level/level_manager.h"
#include "tests/store/store_fixture.h"

using namespace engine;

namespace {

class RunEndToEnd : public store_test::StoreFixture {
 protected:
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(Store::Open(dir.string()));
    DeviceServices::UseRecording();
    Input::Reset();
    Input::SetScreenSize({540.0f, 960.0f});
    engine = std::make_unique<Engine>();
    ASSERT_TRUE(RegisterContentScenes(*engine));
  }
  void TearDown() override {
    engine.reset();
    Input::Reset();
    DeviceServices::Reset();
    StoreFixture::TearDown();
  }
  // Frames until `done` holds, at most `limit`; the number of frames run.
  template <class F>
  int RunUntil(F done, int limit) {
    int n = 0;
    while (!done() && n < limit) {
      engine->Frame();
      ++n;
    }
    return n;
  }
  void Script(const std::string& lines) { ASSERT_TRUE(Input::LoadScript(lines, "test script")); }
};

TEST_F(RunEndToEnd, TapToStartThenSteerAlongTheGeneratedTrack) {
  ASSERT_TRUE(engine->LoadSceneNow("MainGame"));
  engine->RunFrames(30);  // the level template arrives a few frames after the first
  ASSERT_EQ(engine->ActiveSceneName(), "MainGame");
  auto* lobby = game::LobbyService::Instance().Get();
  auto* manager = game::GameManager::Instance().Get();
  auto* move = game::PlayerMove::instance.Get();
  ASSERT_TRUE(lobby && manager && move);
  EXPECT_EQ(lobby->_LevelInfoText->text, "Level 1");
  EXPECT_TRUE(lobby->_mainHUD->ActiveInHierarchy());
  EXPECT_FALSE(lobby->_inGameHUD->ActiveInHierarchy());

  // The level's generated track: its path is the rig's.
  ASSERT_TRUE(game::LevelManager::instance);
  EXPECT_FALSE(game::LevelManager::instance->spawnedTiles.empty());
  PathFollower& follower = *manager->path;
  ASSERT_NE(follower.Path(), nullptr) << "the spawned level's path goes to the rig";
  EXPECT_TRUE(follower.Path()->GetObject().IsDescendantOf(game::LevelManager::instance->GetObject().Root()));
  EXPECT_GT(follower.Path()->Length(), 200.0f);
  EXPECT_FALSE(follower.Enabled()) << "the rig stands still in the lobby";
  const double parked = follower.distanceTravelled;

  Script(R"({"frame": 0, "tap": [270, 430]})");
  RunUntil([&] { return move->isGameStart; }, 10);
  ASSERT_TRUE(move->isGameStart) << "the tap started the run";
  ASSERT_FALSE(move->mAnimatior->SentTriggers().empty());
  EXPECT_EQ(move->mAnimatior->SentTriggers().front().name, "Angry");
  EXPECT_TRUE(lobby->_inGameHUD->ActiveInHierarchy());

  engine->RunFrames(84);  // 1.4 s at 60 frames a second
  EXPECT_EQ(follower.distanceTravelled, parked) << "still waiting";
  engine->RunFrames(18);  // 1.7 s
  EXPECT_GT(follower.distanceTravelled, parked) << "the rig runs 1.5 s after the tap";
  const Object& rig = follower.GetObject();
  const Vec3 onPath = follower.Path()->PointAtDistance(follower.DistanceOnCurrentPath());
  EXPECT_LT(glm::length(rig.Position() - onPath), 1e-3f) << "along the generated track";

  // A drag right, one far to the left, and one far to the right.
  Object& bull = move->GetObject();
  float minX = 0.0f, maxX = 0.0f;
  const auto watch = [&] {
    minX = std::min(minX, bull.LocalPosition().x);
    maxX = std::max(maxX, bull.LocalPosition().x);
    return false;
  };
  Script(R"({"frame": 0, "drag": {"from": [270, 300], "by": [120, 0], "frames": 20}})");
  RunUntil(watch, 30);
  const float afterRight = bull.LocalPosition().x;
  EXPECT_GT(afterRight, 0.5f) << "a drag to the right moves the bull right";
  Script(R"({"frame": 0, "drag": {"from": [500, 300], "by": [-480, 0], "frames": 8}}
{"frame": 12, "drag": {"from": [20, 300], "by": [500, 0], "frames": 8}})");
  RunUntil(watch, 30);
  EXPECT_LT(minX, afterRight - 1.0f) << "and one to the left moves it left";
  EXPECT_GE(minX, -5.0f);
  EXPECT_LE(maxX, 5.0f);
  EXPECT_TRUE(maxX == 5.0f || minX == -5.0f) << "hard drags reach the edge and stop there";
  EXPECT_EQ(Log::ErrorCount(), 0u) << ::testing::PrintToString(Log::Captured());
}

}  // namespace
