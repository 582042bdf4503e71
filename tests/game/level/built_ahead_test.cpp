// A shipped level copied through the asset loader: built ahead (the level with the tiles its
// track is forecast to lay, held over a few frames) it comes out as the plain build does, also
// when a draw after the forecast makes it forecast again.
#include <gtest/gtest.h>

#include "engine/assets/asset_loader.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"
#include "game/level/level_manager.h"

namespace {

struct Laid {
  std::size_t written = 0;  // a digest of the level copy with its track, as WriteObjects gives it
  int frames = 0;       // from the request to the copy
  std::size_t tiles = 0;
  std::size_t adopted = 0;  // held copies the copy took: the level and its tiles
};

// Copies `key` with a fixed seed. `drawAt` >= 0 makes one draw after that many frames (0: at
// once, before any boundary).
Laid Lay(const std::string& key, bool ahead, int drawAt) {
  engine::Engine engine;
  engine.RegisterScene("Level", [](engine::Scene& s) { s.CreateObject("LevelController"); });
  engine.LoadSceneNow("Level");
  engine::AssetLoader& loader = engine::AssetLoader::Get();
  loader.SetBuildAhead(ahead);
  engine::Random::SetSeed(7);
  engine::Object* holder = engine.ActiveScene().Find("LevelController");
  const engine::CopyHandle copy = loader.Instantiate(engine::AssetReference(key), {0, 0, 0}, engine::kIdentity, holder);
  Laid laid;
  // Read as it arrives, before anything steps or starts: the frame it comes in plays on the same.
  copy.OnCompleted([&laid](const engine::CopyHandle& h) {
    engine::Object* made = h.Result();
    if (!made) return;
    laid.written = std::hash<std::string>{}(engine::WriteObjects({made}).dump());
    laid.tiles = made->GetComponent<game::LevelManager>()->spawnedTiles.size();
  });
  for (; laid.frames < 40 && !copy.IsDone(); ++laid.frames) {
    if (laid.frames == drawAt) engine::Random::Range(0, 1000);
    engine.Frame();
  }
  EXPECT_NE(copy.Result(), nullptr) << key;
  EXPECT_EQ(engine.ActiveScene().HeldCount(), 0u) << "what was held and not asked for is freed";
  laid.adopted = engine.ActiveScene().AdoptedCount();
  return laid;
}

TEST(BuiltAhead, ALevelBuiltAheadIsThePlainBuild) {
  engine::Log::ToStdout(false);
  engine::Catalogue::Reload();
  struct Case {
    const char* key;
    int drawAt;  // in the plain build; built ahead, the draw comes after the forecast
  } const cases[] = {{"levels/level_0", -1}, {"levels/level_5", -1}, {"levels/level_8", -1}, {"levels/level_5", 0}};
  const Laid unmoved = Lay("levels/level_5", false, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.drawAt >= 0 ? ", a draw after the forecast" : ""));
    const Laid plain = Lay(c.key, false, c.drawAt);
    const Laid ahead = Lay(c.key, true, c.drawAt >= 0 ? 2 : -1);
    EXPECT_EQ(plain.tiles, 11u);
    EXPECT_GT(ahead.frames, plain.frames) << "the track was held over frames before the copy";
    EXPECT_EQ(ahead.written, plain.written);
    EXPECT_EQ(plain.adopted, 0u);
    EXPECT_EQ(ahead.adopted, 1u + plain.tiles) << "the forecast named every tile";
    if (c.drawAt >= 0) {
      EXPECT_NE(plain.written, unmoved.written) << "the draw changes the track";
    }
  }
  engine::Log::ToStdout(true);
}

}  // namespace
