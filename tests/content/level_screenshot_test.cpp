// Levels 3 and 6 as the game spawns them, drawn off-screen from a camera high above the track
// and from one above its end, written to PNG for a person to look at. The pictures are checked
// only lightly: road under the start and the ramp vehicle at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/anim/animator.h"
#include "engine/path/bezier_curve.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "game/flow/level_controller.h"
#include "game/flow/stored_settings.h"
#include "game/game.h"
#include "game/level/level_manager.h"
#include "game/level/ramp.h"
#include "tests/content/game_screens.h"

using engine::Object;
using engine::Vec3;

namespace {

constexpr int kWidth = 720, kHeight = 1280;

struct LevelPictures : content_test::ShippedGameFixture {};

struct Shot {
  engine::Bitmap image;
  glm::vec3 start, vehicle;  // screen points of the first tile's middle and of the ramp vehicle
};

// A camera looking straight down, `up` (a direction on the ground) at the top of the picture.
void LookDown(Object& camera, const Vec3& centre, float height, const Vec3& up = {0, 0, 1}) {
  camera.SetPosition(centre + Vec3(0, height, 0));
  camera.SetEulerAngles({90, glm::degrees(std::atan2(up.x, up.z)), 0});
}

std::string Write(const engine::Bitmap& image, const std::string& name) {
  const std::string path = ::testing::TempDir() + name;
  std::string error;
  EXPECT_TRUE(engine::WritePng(path, image, &error)) << error;
  std::printf("%s\n", path.c_str());
  return path;
}

void Picture(int level) {
  engine::Random::SetSeed(3);
  engine::Store::SetInt(game::keys::mLevel, level);
  engine::Engine engine;
  engine::RendererSettings rs;
  rs.window.offscreen = true;
  rs.window.width = kWidth;
  rs.window.height = kHeight;
  engine::Renderer& renderer = engine::Renderer::Start(rs);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  ASSERT_TRUE(game::RegisterScenes(engine));
  ASSERT_TRUE(engine.LoadSceneNow(engine.BuildList().front()));
  for (int i = 0; i < 12; ++i) engine.Frame(0.02f);
  ASSERT_EQ(engine.ActiveSceneName(), "MainGame");
  const auto* manager = engine.ActiveScene().FindComponent<game::LevelManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->spawnedTiles.size(), 11u);

  // The whole track: the box around the tiles' ends.
  Vec3 lo(1e9f), hi(-1e9f);
  for (const auto& tile : manager->spawnedTiles) {
    const Vec3 far = tile->Position();
    const Vec3 near = tile->TransformPoint({0, 0, -40});
    lo = glm::min(lo, glm::min(far, near));
    hi = glm::max(hi, glm::max(far, near));
  }
  Object& camera = *engine::Camera::Main()->GetObject().GetScene().FindWithTag("MainCamera");
  auto& cam = *camera.GetComponent<engine::Camera>();
  cam.farClipPlane = 2000;
  // The rig's camera animates its own pose, and the lobby's panels would cover the track.
  if (auto* animator = camera.GetComponent<engine::Animator>()) animator->SetEnabled(false);
  for (engine::Canvas* canvas : engine.ActiveScene().FindComponents<engine::Canvas>()) canvas->GetObject().SetActive(false);
  // From this high up the theme's fog would tint the whole track.
  engine::RenderSettings::SetFog(false);
  const Vec3 size = hi - lo + Vec3(40);
  const float tanHalf = std::tan(glm::radians(cam.fieldOfView / 2));
  const float aspect = static_cast<float>(kWidth) / kHeight;
  const float height = std::max(size.z / (2 * tanHalf), size.x / (2 * tanHalf * aspect));
  LookDown(camera, (lo + hi) * 0.5f, height);
  engine.Frame(0.02f);
  const glm::vec2 screen(kWidth, kHeight);
  const engine::Bitmap overview = renderer.Capture();
  Write(overview, "stampedo_level_" + std::to_string(level) + "_track.png");
  // Road (grey, as dark as it is bright in each channel) under the middle of the first tile.
  const glm::vec3 start = *cam.WorldToScreenPoint(manager->spawnedTiles[0]->TransformPoint({0, 0, -20}), screen);
  const engine::Color road = overview.At(static_cast<int>(start.x), kHeight - 1 - static_cast<int>(start.y));
  EXPECT_NEAR(road.r, road.b, 0.12f);
  EXPECT_NEAR(road.r, road.g, 0.12f);

  // The end of the track from above: the ramp, its vehicle and the finish.
  const Object* ramp = manager->spawnedTiles[9].Get();
  const Object* end = manager->spawnedTiles[10].Get();
  LookDown(camera, (ramp->TransformPoint({0, 0, -40}) + end->Position()) * 0.5f, 70.0f, end->Forward());
  engine.Frame(0.02f);
  const engine::Bitmap close = renderer.Capture();
  Write(close, "stampedo_level_" + std::to_string(level) + "_end.png");
  Object* vehicle = nullptr;
  for (Object* root : engine.ActiveScene().Roots())
    if (root->CompareTag("Car")) vehicle = root;
  ASSERT_NE(vehicle, nullptr);
  const Vec3 spot = ramp->GetComponent<game::Ramp>()->vehicleSpawnPoint->Position();
  EXPECT_NEAR(glm::distance(vehicle->Position(), spot), 0.0f, 1e-3f);
  const glm::vec3 at = *cam.WorldToScreenPoint(vehicle->Position() + Vec3(0, 1.0f, 0), screen);
  const engine::Color paint = close.At(static_cast<int>(at.x), kHeight - 1 - static_cast<int>(at.y));
  // Not the road's grey: the vehicle's body or glass covers its own spot.
  EXPECT_GT(std::max({std::abs(paint.r - paint.g), std::abs(paint.g - paint.b), std::abs(paint.r - paint.b)}), 0.1f)
      << paint.r << " " << paint.g << " " << paint.b;

  // A climb or a fall, from the side: the tiles before and after meet it at its two heights.
  std::vector<int> curves = manager->curveUpTileNumberList;
  curves.insert(curves.end(), manager->curveDownTileNumberList.begin(), manager->curveDownTileNumberList.end());
  for (int k : curves) {
    const Object* curve = manager->spawnedTiles[static_cast<std::size_t>(k)].Get();
    const Vec3 middle = curve->TransformPoint({0, 0, -30}) + Vec3(0, 0, 0);
    const Vec3 side = curve->Right();
    camera.SetPosition(middle + side * 90.0f + Vec3(0, 12, 0));
    camera.SetRotation(engine::LookRotation(middle - camera.Position()));
    engine.Frame(0.02f);
    Write(renderer.Capture(), "stampedo_level_" + std::to_string(level) + "_curve_" + std::to_string(k) + ".png");
  }
  EXPECT_EQ(engine::Log::ErrorCount(), 0u);
}

}  // namespace

TEST_F(LevelPictures, LevelThree) { Picture(3); }
TEST_F(LevelPictures, LevelSix) { Picture(6); }
