// Graphics quality levels: what each one buys, and that particles and cameras follow the level
// the device holds.
#include <gtest/gtest.h>

#include <map>

#include "engine/device/device.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/runtime/engine.h"

using namespace engine;

namespace {

// A scene of one camera, loaded.
bool LoadCameraScene(Engine& engine) {
  engine.RegisterScene("S", [](Scene& s) { s.CreateObject("Camera").AddComponent<Camera>(); });
  return engine.LoadSceneNow("S");
}

Renderer& StartOffscreen(int width, int height) {
  RendererSettings rs;
  rs.window.offscreen = true;
  rs.window.width = width;
  rs.window.height = height;
  return Renderer::Start(rs);
}

TEST(QualityTest, FromCheapestToFinestNothingGetsCheaper) {
  for (int level = 1; level < DeviceInfo::kQualityLevels; ++level) {
    SCOPED_TRACE(level);
    const QualityValues lower = QualityFor(level - 1), upper = QualityFor(level);
    EXPECT_GE(upper.samples, lower.samples);
    EXPECT_GE(upper.particleBudget, lower.particleBudget);
    // A draw distance of 0 means the level sets no limit, so it ranks above any number: the upper
    // level may be 0 whatever the lower one is, but once the lower is 0 the upper must be 0 too.
    EXPECT_TRUE(upper.drawDistance == 0.0f || (lower.drawDistance != 0.0f && upper.drawDistance >= lower.drawDistance));
  }
  const QualityValues cheapest = QualityFor(0), finest = QualityFor(4);
  EXPECT_LT(cheapest.samples, finest.samples);
  EXPECT_LT(cheapest.particleBudget, finest.particleBudget);
  EXPECT_GT(cheapest.drawDistance, 0.0f);
  EXPECT_EQ(finest.drawDistance, 0.0f) << "the camera's own far plane";
  // Levels out of range act as the nearest end, so -5 gives the samples of level 0 and 99 those of
  // level 4.
  EXPECT_EQ(QualityFor(-5).samples, cheapest.samples);
  EXPECT_EQ(QualityFor(99).samples, finest.samples);
  EXPECT_EQ(QualityFor(DeviceInfo::kDefaultQuality).particleBudget, 1.0f) << "the project's own level draws every particle";
}

TEST(QualityTest, ParticlesAndTheViewFollowTheDevicesLevel) {
  auto device = DeviceServices::UseRecording();
  Engine engine;
  engine.RegisterScene("S", [](Scene&) {});
  ASSERT_TRUE(engine.LoadSceneNow("S"));
  auto& ps = engine.ActiveScene().CreateObject("Sparks").AddComponent<ParticleSystem>();
  ps.maxParticles = 100;
  auto& camera = engine.ActiveScene().CreateObject("Camera").AddComponent<Camera>();
  camera.farClipPlane = 600.0f;
  // The particles expected are maxParticles times the level's budget: 100 gives 25 at a quarter,
  // 50 at half and 100 in full, however many Emit asks for.
  const struct {
    int level, particles;
  } cases[] = {{0, 25}, {1, 50}, {4, 100}};
  // The comma operator sets level 4 before the projection is taken; that level leaves the camera's
  // far plane of 600 alone, so its matrix serves as the reference.
  glm::mat4 finest = (device.info.SetQualityLevel(4), camera.Projection(0.5f));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    device.info.SetQualityLevel(c.level);
    // Clearing first matters, as particles left from the previous level would count towards this
    // one.
    ps.Stop(true, true);
    ps.Play();
    ps.Emit(1000);
    EXPECT_EQ(ps.ParticleCount(), c.particles);
    const bool capped = QualityFor(c.level).drawDistance > 0.0f;
    EXPECT_EQ(camera.Projection(0.5f) != finest, capped) << "a nearer far plane, a different projection";
  }
  DeviceServices::Reset();
}

TEST(QualityTest, EachFrameIsDrawnWithTheLevelsMultisampling) {
  auto device = DeviceServices::UseRecording();
  Engine engine;
  ASSERT_TRUE(LoadCameraScene(engine));
  Renderer& renderer = StartOffscreen(32, 32);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  std::map<int, int> drawnWith;
  // Up and down again: a level above the driver's cap, and back to none at all.
  for (int level : {2, 4, 0, 3, 1, 4, 2, 0}) {
    SCOPED_TRACE(level);
    device.info.SetQualityLevel(level);
    engine.Frame();
    EXPECT_FALSE(renderer.Capture().Empty());
    EXPECT_LE(renderer.Samples(), QualityFor(level).samples);
    if (drawnWith.count(level)) {
      EXPECT_EQ(renderer.Samples(), drawnWith[level]) << "the same level draws the same way again";
    }
    drawnWith[level] = renderer.Samples();
  }
  EXPECT_EQ(drawnWith[0], 0) << "the cheapest level draws without multisampling";
  for (int level = 1; level < DeviceInfo::kQualityLevels; ++level) EXPECT_GE(drawnWith[level], drawnWith[level - 1]);
  EXPECT_GT(drawnWith[2], 0) << "the project's own level multisamples on this machine's driver";
  DeviceServices::Reset();
}

TEST(QualityTest, TheCheapestLevelDrawsABigScreenAtFewerPixelsOfTheSameShape) {
  struct Case {
    glm::ivec2 screen;
    int cap;
    glm::ivec2 drawn;
  };
  const Case cases[] = {
      {{1170, 2532}, 1'100'000, {712, 1542}},  // a phone of three pixels to the point
      {{4000, 4000}, 1'100'000, {1048, 1048}},
      {{720, 1520}, 1'100'000, {720, 1520}},    // under the cap: as it is
      {{1170, 2532}, 0, {1170, 2532}},          // no cap
      {{0, -4}, 1'100'000, {1, 1}},             // no screen yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " cap " << c.cap);
    EXPECT_EQ(DrawnSize(c.screen, c.cap), c.drawn);
  }
  EXPECT_GT(QualityFor(0).maxPixels, 0);
  for (int level = 1; level < DeviceInfo::kQualityLevels; ++level) EXPECT_EQ(QualityFor(level).maxPixels, 0) << level;

  // In the renderer: the capture is the frame as drawn, at the capped size on the cheapest level.
  auto device = DeviceServices::UseRecording();
  Engine engine;
  ASSERT_TRUE(LoadCameraScene(engine));
  Renderer& renderer = StartOffscreen(1170, 2532);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  for (int level : {0, 2, 0}) {
    SCOPED_TRACE(level);
    device.info.SetQualityLevel(level);
    engine.Frame();
    const Bitmap picture = renderer.Capture();
    const glm::ivec2 expected = level == 0 ? glm::ivec2(712, 1542) : glm::ivec2(1170, 2532);
    EXPECT_EQ(glm::ivec2(picture.width, picture.height), expected);
    EXPECT_EQ(renderer.Size(), glm::ivec2(1170, 2532)) << "the screen stays the screen";
  }
  DeviceServices::Reset();
}

}  // namespace
