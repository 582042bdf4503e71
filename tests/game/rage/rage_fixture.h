// A small game scene built in code with what horns, rage mode and the themes touch: the game
// manager, the rig on a long straight path with its rage mode, the horns with six stages (each
// with its mesh collider), the main camera, the wind trails, the rage bar, the rage text and the
// background with eight themes of its own test materials. Frames are 0.01 s long.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "engine/ui/graphic.h"
#include "game/flow/game_manager.h"
#include "game/rage/background_manager.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"
#include "game/rage/rage_progression_bar_controller.h"
#include "tests/game/flow/run_parts.h"

namespace rage_test {

using namespace engine;

inline constexpr float kFrame = 0.01f;
inline constexpr int kStages = 6;

struct RageScene {
  game::GameManager* manager = nullptr;
  game::RageMode* rage = nullptr;
  game::Horns* horns = nullptr;
  game::BackgroundManager* background = nullptr;
  game::RageProgressionBarController* barController = nullptr;
  PathFollower* follower = nullptr;
  Animator *hornsAnim = nullptr, *barAnim = nullptr, *rageText = nullptr, *cubes = nullptr;
  std::vector<Object*> stages;
  Object *camera = nullptr, *trails = nullptr;
  Camera* mainCamera = nullptr;
  Image* bar = nullptr;
};

// The test's own materials, so a colour written in one test never shows in another's content.
inline MaterialKey TestMaterial(const std::string& name, Shading shading = Shading::Unlit) {
  MaterialKey m = MaterialLibrary::Create("RageTest" + name, shading);
  return m;
}

inline Color ThemeFog(int id) { return {0.1f * static_cast<float>(id), 0.5f, 0.9f, 1.0f}; }

inline void BuildRageScene(Scene& scene, RageScene& s) {
  Object& managers = scene.CreateObject("Managers");
  s.follower = &run_test::RigOnStraightTrack(scene, 2000.0f, 22.0f);
  Object& rig = s.follower->GetObject();

  Object& hornsObject = scene.CreateObject("Horns", &rig);
  s.hornsAnim = &hornsObject.AddComponent<Animator>();
  for (int i = 0; i < kStages; ++i) {
    Object& stage = scene.CreateObject("Stage" + std::to_string(i), &hornsObject);
    stage.SetActive(i == 0);
    stage.AddComponent<MeshCollider>().SetNamedMesh("box");
    s.stages.push_back(&stage);
  }
  s.horns = &hornsObject.AddComponent<game::Horns>();
  for (Object* stage : s.stages) s.horns->hornsList.emplace_back(stage);

  s.mainCamera = &run_test::AddMainCamera(scene, rig, {0, 7.5f, -14.5f});
  s.camera = &s.mainCamera->GetObject();
  s.trails = &scene.CreateObject("WindTrails", &rig);
  s.trails->SetActive(false);

  Object& bar = scene.CreateObject("RageBar");
  s.barAnim = &bar.AddComponent<Animator>();
  s.barAnim->SetEnabled(false);
  s.bar = &scene.CreateObject("RageFill", &bar).AddComponent<Image>();
  s.barController = &bar.AddComponent<game::RageProgressionBarController>();
  s.barController->rageProgressionBarImage = Ref<Image>(s.bar);
  s.rageText = &scene.CreateObject("RageText").AddComponent<Animator>();

  s.rage = &rig.AddComponent<game::RageMode>();
  s.rage->_animRageProgress = Ref<Animator>(s.barAnim);
  s.rage->_animRageMode = Ref<Animator>(s.rageText);
  s.rage->windTrails = Ref<Object>(s.trails);
  s.rage->maxProgress = 30.0f;
  s.rage->hornController = Ref<game::Horns>(s.horns);
  s.rage->cammain = Ref<Object>(s.camera);

  Object& background = scene.CreateObject("Background");
  s.cubes = &scene.CreateObject("Cubes", &background).AddComponent<Animator>();
  s.background = &background.AddComponent<game::BackgroundManager>();
  s.background->cubeMaterial = TestMaterial("Cube", Shading::Lit);
  s.background->cubeMaterial->SetColor({0.5f, 0.6f, 0.9f, 1.0f});
  s.background->verticalFogColor = TestMaterial("VerticalFog");
  for (int i = 0; i < game::BackgroundManager::kThemeCount; ++i) {
    s.background->skyboxes.push_back(TestMaterial("Sky" + std::to_string(i), Shading::Sky));
    s.background->fogColors.push_back(ThemeFog(i));
  }
  s.background->backgroundCubes = Ref<Animator>(s.cubes);
  s.background->rageFog = {0.7f, 0.1f, 0.05f, 1.0f};
  s.background->vertiNormalFog = {1.0f, 1.0f, 1.0f, 0.4f};
  s.background->verticalRageFog = {0.9f, 0.1f, 0.05f, 0.5f};
  s.background->rageSkyMaterial = TestMaterial("SkyRage", Shading::Sky);

  s.manager = &managers.AddComponent<game::GameManager>();
  s.manager->player = Ref<Object>(&rig);
  s.manager->hornController = Ref<game::Horns>(s.horns);
}

class RageFixture : public ::testing::Test {
 public:
  std::unique_ptr<Engine> engine;
  RageScene s;

  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    Random::SetSeed(7);
    engine = std::make_unique<Engine>();
    engine->RegisterScene("Rage", [this](Scene& scene) {
      s = RageScene{};
      BuildRageScene(scene, s);
    });
    ASSERT_TRUE(engine->LoadSceneNow("Rage"));
    engine->Frame(kFrame);
  }
  void TearDown() override {
    engine.reset();
    EXPECT_EQ(Log::ErrorCount(), 0u) << ::testing::PrintToString(Log::Captured());
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Frame(kFrame);
  }
  // Steps until `seconds` of game time have gone by (from now).
  void StepFor(double seconds) {
    const double until = Time::time + seconds - kFrame / 2;
    while (Time::time < until) engine->Frame(kFrame);
  }
  // One pick-up as the bull's body rule counts it.
  void PickUp(int times = 1) {
    for (int i = 0; i < times; ++i) {
      s.horns->IncreaseHorns();
      s.rage->IncreaseHornCount();
    }
  }
  int ShownStages() const {
    int shown = 0;
    for (const Object* stage : s.stages) shown += stage->ActiveSelf() ? 1 : 0;
    return shown;
  }
  // Shows stage `n` only, as the scene would set it up.
  void ShowStage(int n) {
    s.horns->hornCount = n;
    for (int i = 0; i < kStages; ++i) s.stages[static_cast<std::size_t>(i)]->SetActive(i == n);
  }
  std::size_t Routines() const { return engine->ActiveScene().RoutineCount(); }
};

}  // namespace rage_test
