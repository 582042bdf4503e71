// The lobby's first picture already stands the bull on the road: the level's tiles arrive a frame
// or more after the lobby shows, and the road drawn under and behind the start covers for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/bitmap.h"
#include "tests/app/run_folder.h"

namespace {

// The share of a band of rows (fractions of the height, from the top) in the road's grey: about as
// much red as green as blue, and darker than the pale sky.
float RoadShare(const engine::Bitmap& picture, float top, float bottom) {
  int grey = 0, all = 0;
  for (int y = static_cast<int>(picture.height * top); y < static_cast<int>(picture.height * bottom); ++y)
    for (int x = 0; x < picture.width; ++x, ++all) {
      const engine::Color c = picture.At(x, y);
      const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
      if (hi - lo < 0.1f && hi < 0.6f) ++grey;
    }
  return all ? static_cast<float>(grey) / static_cast<float>(all) : 0.0f;
}

using LobbyFirstFrameTest = app_test::RunFolderTest;

}  // namespace

TEST_F(LobbyFirstFrameTest, ShowsTheRoad) {
  const std::filesystem::path shots = dir / "shots";
  // The game draws through the system's GL driver here, which keeps allocations of its own to the
  // end of the process; in the sanitizer build the leak check would count them as the game's.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string before = asan ? asan : "";
  setenv("ASAN_OPTIONS", (before.empty() ? std::string("detect_leaks=0") : before + ":detect_leaks=0").c_str(), 1);
  Run("save", "--frames 90 --shots '" + shots.string() + "' --shot-every 100");
  if (asan) setenv("ASAN_OPTIONS", before.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  const auto first = engine::ReadPng((shots / "shot_001.png").string());  // drawn the frame the lobby showed
  ASSERT_TRUE(first.has_value()) << output;
  // Between the lobby's last line of text and the banner: nothing but what the camera sees there.
  EXPECT_GT(RoadShare(*first, 0.845f, 0.905f), 0.6f);
}
