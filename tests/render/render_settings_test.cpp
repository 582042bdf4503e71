/*
 * Checks the values that drawing depends on: fog and sky settings that start over with each scene
 * load, the field names that drawing components offer through the registry, and the camera's
 * projection. Tests that need a scene register a builder callback on their own Engine and load it
 * before they read or change anything. The registry check needs no engine, because it looks up
 * types and fields by name alone.
 */
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

TEST(RenderSettingsTest, EachSceneStartsFromItsOwnEnvironment) {
  Engine engine;
  engine.RegisterScene("Plain", [](Scene&) {});
  engine.RegisterScene("Foggy", [](Scene& s) {
    auto& env = s.CreateObject("Environment").AddComponent<RenderEnvironment>();
    env.fog = true;
    env.fogColor = {0.2f, 0.3f, 0.4f, 1};
    env.skybox = MaterialLibrary::Find("Sky3");
  });
  engine.LoadSceneNow("Foggy");
  EXPECT_TRUE(RenderSettings::Fog());
  EXPECT_EQ(RenderSettings::FogColor(), (Color{0.2f, 0.3f, 0.4f, 1}));
  EXPECT_EQ(RenderSettings::Skybox(), MaterialLibrary::Find("Sky3"));

  // Plain creates no RenderEnvironment, so after its load the colour has to equal the defaults,
  // neither this red nor Foggy's {0.2, 0.3, 0.4}.
  RenderSettings::SetFogColor(Color::Red());  // gameplay changes it at run time
  engine.LoadSceneNow("Plain");
  EXPECT_FALSE(RenderSettings::Fog());
  EXPECT_EQ(RenderSettings::FogColor(), RenderSettings::Defaults().fogColor);
  EXPECT_EQ(RenderSettings::Skybox(), MaterialLibrary::Find("Default-Skybox"));
}

// Animation clips and scene files reach these through the registry by name.
TEST(RenderSettingsTest, DrawingComponentsRegisterTheirFields) {
  struct Case {
    const char* type;
    std::vector<const char*> fields;
  };
  const Case cases[] = {
      {"Camera", {"fieldOfView", "nearClipPlane", "farClipPlane", "depth", "backgroundColor"}},
      {"MeshRenderer", {"mesh", "material"}},
      {"RenderEnvironment", {"fog", "fogColor", "fogStart", "fogEnd", "skybox", "ambientLight"}},
      {"Light", {"color", "intensity"}},
      {"ParticleSystem", {"duration", "looping", "burst", "rate", "lifetime", "startColor", "endColor", "stopAction"}},
      {"TextMesh", {"text", "color", "size", "anchor"}},
      {"Trail", {"time", "startWidth", "endWidth", "startColor", "endColor", "emitting"}},
  };
  for (const Case& c : cases) {
    const auto* t = ComponentRegistry::Get().Find(c.type);
    // An unregistered type ends the test here, since the next line dereferences t. A missing field
    // only records a failure, so the remaining fields are still checked.
    ASSERT_TRUE(t) << c.type;
    for (const char* f : c.fields) EXPECT_TRUE(t->FindField(f)) << c.type << "." << f;
  }
}

TEST(RenderSettingsTest, FieldOfViewSetByNameMovesTheProjection) {
  Engine engine;
  engine.RegisterScene("S", [](Scene&) {});
  engine.LoadSceneNow("S");
  auto& cam = engine.ActiveScene().CreateObject("Cam").AddComponent<Camera>();
  const glm::mat4 before = cam.Projection(1.0f);
  testing_support::SetField(cam, "Camera", "fieldOfView", 70.0);
  EXPECT_FLOAT_EQ(cam.fieldOfView, 70.0f);
  // Element [1][1] of a perspective matrix is the vertical scale, 1 / tan(angle / 2). At 70
  // degrees that is about 1.43, and narrower angles give larger values.
  EXPECT_LT(cam.Projection(1.0f)[1][1], before[1][1]) << "a wider view shrinks the picture";
  cam.fieldOfView = -5;  // nonsense from data never breaks the projection
  EXPECT_TRUE(std::isfinite(cam.Projection(1.0f)[1][1]));
}
