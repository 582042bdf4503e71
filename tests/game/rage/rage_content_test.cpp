// The run's own content for horns, rage and themes: five growing stages each with its own mesh
// collider, rage mode on the rig wired to the bar, the text, the trails and the camera, and the
// background's eight themes; every animation answers the triggers the code sends.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/animator.h"
#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/trail.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"
#include "game/rage/background_manager.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"
#include "game/rage/rage_progression_bar_controller.h"
#include "tests/game/flow/shipped_run.h"

using namespace engine;

namespace {

bool Answers(const Animator& animator, const char* trigger) {
  const AnimController* c = animator.Controller();
  if (!c) return false;
  for (const AnimTransition& t : c->transitions)
    if (t.trigger == trigger) return true;
  return false;
}

TEST(RageContentTest, TheRunCarriesHornsRageAndThemesWiredAsTheCodeExpects) {
  Engine engine;
  ASSERT_NO_FATAL_FAILURE(run_test::LoadShippedRun(engine, 1));

  // Five stages, stage 0 shown, each larger than the last, each with a mesh collider of its own.
  game::Horns& horns = *game::Horns::instance;
  ASSERT_EQ(horns.hornsList.size(), 5u);
  EXPECT_EQ(horns.hornCount, 0);
  ASSERT_TRUE(horns.anim);
  EXPECT_TRUE(Answers(*horns.anim, "Flash"));
  std::set<const MeshCollider*> colliders;
  float lastWidth = 0.0f;
  for (std::size_t i = 0; i < horns.hornsList.size(); ++i) {
    Object& stage = *horns.hornsList[i];
    EXPECT_EQ(stage.ActiveSelf(), i == 0) << i;
    auto* collider = stage.GetComponent<MeshCollider>();
    ASSERT_NE(collider, nullptr) << i;
    colliders.insert(collider);
    float width = 0.0f;
    for (const Vec3& v : collider->vertices) width = std::max(width, v.x);
    EXPECT_GT(width, lastWidth) << "stage " << i << " is larger than the one before";
    lastWidth = width;
  }
  EXPECT_EQ(colliders.size(), 5u);

  // Rage mode on the rig, with its references.
  game::RageMode& rage = *game::RageMode::Instance();
  EXPECT_NE(rage.GetObject().GetComponent<PathFollower>(), nullptr) << "it sits on the running rig";
  EXPECT_FALSE(rage.isRageMode);
  EXPECT_EQ(rage.hornCount, 0);
  EXPECT_EQ(rage.maxProgress, 30.0f);
  EXPECT_EQ(rage.hornController.Get(), &horns);
  EXPECT_EQ(rage.cammain->GetComponent<Camera>(), Camera::Main());
  EXPECT_FALSE(rage.windTrails->ActiveSelf());
  EXPECT_GE(rage.windTrails->GetComponentsInChildren<Trail>(true).size(), 6u);
  // The bar and the text belong to the in-run display, created when the run shows it.
  Object* inRun = rage._animRageProgress->GetObject().Parent();
  ASSERT_NE(inRun, nullptr);
  EXPECT_EQ(inRun->Name(), "InGameHUD");
  EXPECT_EQ(rage._animRageMode->GetObject().Parent(), inRun);
  inRun->SetActive(true);
  engine.Frame();
  EXPECT_FALSE(rage._animRageProgress->Enabled()) << "the bar's animation runs only in rage";
  EXPECT_TRUE(Answers(*rage._animRageProgress, "RageBar"));
  EXPECT_TRUE(Answers(*rage._animRageMode, "RageOn"));
  EXPECT_TRUE(Answers(*rage._animRageMode, "RageOff"));
  auto* bar = rage._animRageProgress->GetObject().GetComponent<game::RageProgressionBarController>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->updateSpeedSeconds, 0.2f);
  EXPECT_EQ(bar->rageProgressionBarImage->FillAmount(), 0.0f);

  // The background: eight themes, the rage theme, the cubes' animation.
  game::BackgroundManager& background = *game::BackgroundManager::Instance();
  EXPECT_EQ(background.skyboxes.size(), 8u);
  EXPECT_EQ(background.fogColors.size(), 8u);
  std::set<std::string> skies;
  for (const MaterialKey& sky : background.skyboxes) {
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->GetShading(), Shading::Sky);
    skies.insert(sky->Name());
  }
  EXPECT_EQ(skies.size(), 8u) << "eight different skies";
  for (std::size_t i = 0; i < background.fogColors.size(); ++i)
    for (std::size_t j = i + 1; j < background.fogColors.size(); ++j) {
      const Color a = background.fogColors[i], b = background.fogColors[j];
      EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 0.1f) << i << " and " << j;
    }
  for (const Color& fog : background.fogColors) EXPECT_GT(fog.r + fog.g + fog.b, 2.0f) << "a bright day";
  EXPECT_GT(background.rageFog.r, 2 * background.rageFog.g) << "red";
  ASSERT_TRUE(background.rageSkyMaterial && background.cubeMaterial && background.verticalFogColor);
  EXPECT_TRUE(Answers(*background.backgroundCubes, "Rage"));
  EXPECT_TRUE(Answers(*background.backgroundCubes, "Relax"));
  EXPECT_GE(background.backgroundCubes->GetObject().Children().size(), 10u);
}

}  // namespace
