// Scene-wide drawing settings: fog, skybox and ambient light. They belong to the scene that is
// loaded: every scene load puts them back to the defaults below, and a scene sets its own through
// a RenderEnvironment component. Gameplay changes them at run time through the static calls.
// Holding no GPU state, they work the same in a headless run.
#pragma once
#include <glm/vec2.hpp>

#include "engine/render/material.h"
#include "engine/runtime/engine.h"
#include "engine/scene/color.h"
#include "engine/scene/component.h"

namespace engine {

// What a graphics quality level buys (DeviceInfo::QualityLevel, 0 cheapest to 4 finest):
//
// | level | multisampling | particle budget | draw distance        | pixels drawn          |
// |-------|---------------|-----------------|----------------------|-----------------------|
// | 0     | none          | 25 %            | 120 units            | at most 1.1 million   |
// | 1     | 2x            | 50 %            | 250 units            | the screen's          |
// | 2     | 4x            | 100 %           | the camera's own far plane (the project's default) | the screen's |
// | 3     | 8x            | 100 %           | the camera's own     | the screen's          |
// | 4     | 16x           | 100 %           | the camera's own     | the screen's          |
//
// Multisampling is capped by the renderer's own `samples` and by the driver. The particle
// budget scales each system's `maxParticles` (at least one particle is left). The draw distance
// caps each camera's far plane, so nothing beyond it is drawn. A pixel cap draws the frame at a
// smaller size with the screen's shape and scales it up to the screen (a 1 GB phone's screen of
// three pixels to the point has nearly three million).
struct QualityValues {
  int samples = 4;
  float particleBudget = 1.0f;
  float drawDistance = 0.0f;  // 0: no cap
  int maxPixels = 0;          // 0: no cap
};
// The size a frame is drawn at for a screen of `screen` pixels under a cap of `maxPixels`
// (0: none): the screen's own size, or the largest of its shape within the cap, at least 1 x 1.
glm::ivec2 DrawnSize(glm::ivec2 screen, int maxPixels);
QualityValues QualityFor(int level);  // a level out of range reads as the nearest one
QualityValues CurrentQuality();       // the device's level now

struct EnvironmentValues {
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogStart = 20.0f;   // linear fog: no fog nearer than this to the camera
  float fogEnd = 150.0f;    // and only fog colour from here on
  MaterialKey skybox;       // empty: the camera clears to its background colour
  Color ambientLight{0.55f, 0.55f, 0.58f, 1.0f};  // added to the sun on every lit surface
};

class RenderSettings : public System {
 public:
  RenderSettings();
  // The running engine's settings, added to it when missing; a fault without an engine.
  static RenderSettings& Get();

  // ---- for gameplay ----
  static void SetFog(bool on) { Get().values.fog = on; }
  static bool Fog() { return Get().values.fog; }
  static void SetFogColor(const Color& c) { Get().values.fogColor = c; }
  static Color FogColor() { return Get().values.fogColor; }
  static void SetSkybox(MaterialKey sky) { Get().values.skybox = std::move(sky); }
  static MaterialKey Skybox() { return Get().values.skybox; }

  static EnvironmentValues Defaults();  // the skybox is "Default-Skybox"
  EnvironmentValues values;

  void SceneDiscarding(Scene&) override { values = Defaults(); }
};

// Sets the scene's fog, skybox and ambient light when the scene is created.
class RenderEnvironment : public Component {
 public:
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogStart = 20.0f;
  float fogEnd = 150.0f;
  MaterialKey skybox = MaterialKey::Named("Default-Skybox");
  Color ambientLight{0.55f, 0.55f, 0.58f, 1.0f};
  void OnCreate() override;
};

// The sun: a directional light shining along its object's forward axis (+z). The first active
// one lights the scene; without one a default sun shines down from behind the camera's shoulder.
class Light : public Component {
 public:
  Color color = Color::White();
  float intensity = 0.5f;
};

}  // namespace engine
