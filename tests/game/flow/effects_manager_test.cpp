// The feedback hub and the in-run bar: the score and its fraction, the floating "+$" text, the
// burnt car, effects through the spawner, and the bar that animates towards each fraction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/ui/graphic.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_progress_bar_controller.h"
#include "game/level/particle_spawner.h"
#include "game/smash/damage_text_procedural.h"
#include "tests/game/game_test_content.h"

using engine::Log;
using engine::Object;
using engine::Vec3;
using game::EffectsManager;
using game::GameProgressBarController;

namespace {

// One Frame(kStep) advances the clock by exactly one fixed step, so a call queued before Step()
// runs within that Step() and frame counts convert directly to seconds, 0.02 s each.
constexpr float kStep = engine::Time::kFixedStep;

// Runs a call inside the next fixed step, where the collision rules run.
struct InFixedStep : engine::Component {
  std::vector<std::function<void()>> calls;
  // The queue is moved out before it runs, so a call that queues another does not change the
  // vector being walked; the new one waits for the next fixed step. The clear() is needed because
  // a moved-from vector has no guaranteed contents.
  void OnFixedStep() override {
    auto now = std::move(calls);
    calls.clear();
    for (auto& call : now) call();
  }
};

struct FeedbackScene : ::testing::Test {
  game_test::ScopedGameContent content;
  engine::Engine engine;
  EffectsManager* effects = nullptr;
  GameProgressBarController* bar = nullptr;
  engine::Image* image = nullptr;
  engine::Label* label = nullptr;
  InFixedStep* physics = nullptr;
  std::vector<float> fractions;

  void SetUp() override {
    Log::ToStdout(false);
    Log::ClearCapture();
    Log::ResetCounts();
    // The scene holds just what the hub and the bar need, and the references an editor scene would
    // carry are wired by hand before the first frame.
    engine.RegisterScene("MainGame", [](engine::Scene& s) {
      Object& managers = s.CreateObject("Managers");
      auto& spawner = managers.AddComponent<game::ParticleSpawner>();
      spawner._particleReferencesParticleEffects = {engine::AssetReference("test/fx_burst"),
                                                    engine::AssetReference("test/fx_burst_child")};
      Object& hub = s.CreateObject("EffectsManager");
      auto& e = hub.AddComponent<EffectsManager>();
      e._particleSpawner = engine::Ref<game::ParticleSpawner>(&spawner);
      e._textPopUp = engine::TemplateRef("test/popup");
      e._carExplosionMat = engine::MaterialKey::Named("CarBurnt");
      // With a target of 100, points read as percent: 25 points report the fraction 0.25.
      e.maxProgress = 100;
      Object& hud = s.CreateObject("HUD");
      auto& b = hud.AddComponent<GameProgressBarController>();
      b.ProgressionBarImage = engine::Ref<engine::Image>(&s.CreateObject("Bar", &hud).AddComponent<engine::Image>());
      b.ProgressionBarImage->fillAmount = 0.0f;
      b._textprogressionBar = engine::Ref<engine::Label>(&s.CreateObject("Label", &hud).AddComponent<engine::Label>());
      s.CreateObject("Physics").AddComponent<InFixedStep>();
    });
    engine.LoadSceneNow("MainGame");
    // These raw pointers belong to the loaded scene and are valid only while it stays loaded; no
    // test here loads another.
    effects = EffectsManager::instance.Get();
    bar = engine.ActiveScene().Find("HUD")->GetComponent<GameProgressBarController>();
    image = bar->ProgressionBarImage.Get();
    label = bar->_textprogressionBar.Get();
    physics = engine.ActiveScene().Find("Physics")->GetComponent<InFixedStep>();
    // Records each reported fraction in order, so a test can check both how many reports came and
    // their values.
    effects->OnDamagedIncreased.Subscribe([this](float f) { fractions.push_back(f); });
    Step();  // the bar subscribes before its first frame
  }
  void TearDown() override {
    // The finder is static and outlives the scene, while one test installs a lambda that refers to
    // its own scene's Animator. Clearing it here keeps the next test from calling into a destroyed
    // object.
    EffectsManager::SetTargetFlashFinder({});
    Log::ToStdout(true);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kStep);
  }
  // Queues the call and runs the frame that executes it, so its effects are visible when Hit
  // returns. That frame also counts as 0.02 s for any timing that follows.
  void Hit(std::function<void()> call) {
    physics->calls.push_back(std::move(call));
    Step();
  }
  // Points go in as text, the way DoFloatingText takes them, so each score also passes through its
  // number parsing.
  void Score(int points) {
    Hit([this, points] { effects->DoFloatingText({0, 0, 10}, std::to_string(points), engine::Color::Green(), engine::kIdentity); });
  }
};

}  // namespace

TEST_F(FeedbackScene, FourHitsOfAQuarterFillTheBarAndTheLastTurnsItGreen) {
  EXPECT_EQ(label->Text(), "0$/100$");
  const float want[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (int hit = 0; hit < 4; ++hit) {
    Score(25);
    ASSERT_EQ(fractions.size(), static_cast<std::size_t>(hit + 1));
    EXPECT_FLOAT_EQ(fractions.back(), want[hit]);
    Step(12);  // past the bar's 0.2 s
    EXPECT_FLOAT_EQ(image->FillAmount(), want[hit]);
    // Green must come with the fourth hit and not before: at 0.75 the bar still has its old
    // colour.
    EXPECT_EQ(image->color == engine::Color::Green(), hit == 3) << "hit " << hit;
    EXPECT_EQ(label->Text(), std::to_string(25 * (hit + 1)) + "$/100$");
  }
  // Past the target the bar stays full and green, and the label shows the higher score.
  Score(25);
  Step(12);
  // The reported fraction is not clamped, 125 / 100 = 1.25, while the image's fill stops at 1.
  EXPECT_FLOAT_EQ(fractions.back(), 1.25f);
  EXPECT_FLOAT_EQ(image->FillAmount(), 1.0f);
  EXPECT_EQ(image->color, engine::Color::Green());
  EXPECT_EQ(label->Text(), "125$/100$");
  EXPECT_EQ(effects->currentProgress, 125);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(FeedbackScene, TheBarBlendsOverItsDurationOneStepPerFrame) {
  // 0.1 s is five frames of 0.02 s, so each frame moves the bar by a fifth of the way to its goal.
  bar->updateSpeedSeconds = 0.1f;
  Hit([this] { effects->ModifyGameProgress(50); });
  // The first pass runs inside the hit: 0.02 of 0.1 s.
  EXPECT_NEAR(image->FillAmount(), 0.5f * 0.2f, 1e-5f);
  Step();
  // Two passes have run, 0.04 of 0.1 s, which puts the bar at 0.5 * 0.4 = 0.2.
  EXPECT_NEAR(image->FillAmount(), 0.5f * 0.4f, 1e-5f);
  EXPECT_EQ(label->Text(), "0$/100$");  // the label follows when the blend ends
  Step(5);
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
  EXPECT_EQ(label->Text(), "50$/100$");
}

TEST_F(FeedbackScene, OverlappingBarRoutinesEndAtTheLaterHitsFraction) {
  Score(25);
  // The first Score already used one frame, so four more make five, or 0.1 s: the second hit lands
  // halfway through the first 0.2 s blend and both routines are alive together.
  Step(4);  // 0.1 s later
  Score(25);
  float highest = 0.0f;
  for (int i = 0; i < 15; ++i) {
    Step();
    // The peak is kept because the final value alone would not show an overshoot caused by two
    // routines writing the same fill.
    highest = std::max(highest, image->FillAmount());
  }
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
  EXPECT_LE(highest, 0.5f + 1e-6f);
  EXPECT_EQ(label->Text(), "50$/100$");
}

TEST_F(FeedbackScene, FloatingTextShowsItsPointsFiveAboveTheHitRisesAtOnceAndScores) {
  engine::Object& lobby = engine.ActiveScene().CreateObject("Lobby target");
  auto& flash = lobby.AddComponent<engine::Animator>();
  EffectsManager::SetTargetFlashFinder([&flash] { return &flash; });
  // Starts at an impossible rise, so a callback that never ran fails the check below.
  float riseSeen = -1.0f;
  Hit([&] {
    effects->DoFloatingText({3, 1, 20}, "15", engine::Color::Red(), engine::AngleAxis(90.0f, {0, 1, 0}));
    // The newest child is the pop-up just made. Its hit height is 1 and it appears 5 higher, so 6
    // is subtracted to leave the rise alone.
    const Object* popUp = effects->GetObject().Children().back();
    riseSeen = popUp->Position().y - 6.0f;  // within the same call, no frame passing
  });
  EXPECT_NEAR(riseSeen, 0.167f, 0.002f);  // 167 steps of 0.001 at a 0.02 s step
  EXPECT_EQ(flash.TriggerCount("FlashText"), 1u);
  ASSERT_EQ(effects->GetObject().ChildCount(), 1u);
  const Object& popUp = *effects->GetObject().Child(0);
  EXPECT_EQ(popUp.GetComponent<engine::TextMesh>()->Text(), "+$15");
  EXPECT_EQ(popUp.GetComponent<engine::TextMesh>()->color, (engine::Color{0.2f, 0.9f, 0.2f, 1.0f}));  // not the caller's
  EXPECT_NEAR(popUp.Position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(popUp.Position().z, 20.0f, 1e-5f);
  // A turn of 90 degrees about y has the quaternion component y = sin(45 degrees) = 0.7071.
  EXPECT_NEAR(popUp.Rotation().y, 0.7071f, 1e-3f);
  EXPECT_EQ(effects->currentProgress, 15);
  EXPECT_EQ(fractions, (std::vector<float>{0.15f}));
  // Its own lifetime removes it later.
  Step(110);
  // The 110 frames are 2.2 s, longer than the pop-up lives.
  EXPECT_EQ(effects->GetObject().ChildCount(), 0u);
}

TEST_F(FeedbackScene, FloatingTextFaultsStopBeforeScoring) {
  // popUps is the number of pop-ups left behind. Text that is no number is noticed after the
  // pop-up was made, so one remains; an empty template fails before anything is made, so none
  // does.
  struct Case {
    const char* name;
    const char* text;
    const char* popUp;
    const char* logged;
    std::size_t popUps;
  } const cases[] = {
      {"NotANumber", "lots", "test/popup", "\"lots\" is not a decimal integer", 1},
      {"TrailingText", "15$", "test/popup", "\"15$\" is not a decimal integer", 1},
      {"PopUpWithoutText", "15", "test/popup_bare", "has no TextMesh on its root", 1},
      {"NoPopUp", "15", "", "reference to Template is empty", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::ResetCounts();
    // Pop-ups of the previous case would spoil the count, so they are destroyed and a frame is run
    // to let them go.
    for (Object* child : effects->GetObject().Children()) engine::Destroy(*child);
    Step();
    effects->_textPopUp = engine::TemplateRef(c.popUp);
    Hit([&] { effects->DoFloatingText({0, 0, 0}, c.text, engine::Color::Green(), engine::kIdentity); });
    // The fault is logged once and does not escape the frame, so the test can go on to check that
    // neither score nor fraction changed.
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_EQ(Log::CountContaining(c.logged), 1u) << c.logged;
    EXPECT_EQ(effects->currentProgress, 0);
    EXPECT_TRUE(fractions.empty());
    std::size_t made = 0;
    // An object marked for destruction can still be listed as a child, so only the others are
    // counted.
    for (Object* child : effects->GetObject().Children()) made += child->IsDestroying() ? 0 : 1;
    EXPECT_EQ(made, c.popUps);
  }
}

TEST_F(FeedbackScene, ANoTargetFractionReadsReached) {
  // Dividing 10 by a target of 0 would give infinity; the hub reports 1 instead, which the bar can
  // show as full.
  effects->maxProgress = 0;
  effects->ModifyGameProgress(10);
  EXPECT_EQ(fractions, (std::vector<float>{1.0f}));
}

TEST_F(FeedbackScene, ASmashedCarGetsTheBurntMaterial) {
  Object& car = engine.ActiveScene().CreateObject("Car");
  auto& renderer = car.AddComponent<engine::MeshRenderer>();
  renderer.SetMaterial(engine::MaterialLibrary::Create("Car"));
  effects->_carExplosionMat = engine::MaterialLibrary::Create("CarBurnt");
  effects->ChangeCarMaterial(car);
  EXPECT_EQ(renderer.SharedMaterial().Get()->Name(), "CarBurnt");
  Object& bare = engine.ActiveScene().CreateObject("Bare");
  // Called directly and not from within a frame, the fault for an object without a renderer
  // reaches the test as an exception.
  EXPECT_THROW(effects->ChangeCarMaterial(bare), engine::Fault);
}

TEST_F(FeedbackScene, AnEffectArrivesUnderTheHubDiesOutAndReleasesItsLoad) {
  auto& spawner = *game::ParticleSpawner::instance;
  const engine::AssetReference burst("test/fx_burst"), nested("test/fx_burst_child");
  // The number is an index into _particleReferencesParticleEffects: 0 is the burst, 1 the effect
  // with a child.
  effects->RequestSpawnParticle(0, {1, 2, 3});
  effects->RequestSpawnParticle(1, {4, 5, 6});
  Step(2);
  ASSERT_EQ(effects->GetObject().ChildCount(), 2u);
  Object& first = *effects->GetObject().Child(0);
  EXPECT_EQ(first.Position(), Vec3(1, 2, 3));
  // The burst lives 0.3 s; the other lives on through its child's 1 s particles.
  int frames = 0;
  // The handle's entry disappears when the load is released. The cap of 100 frames turns a handle
  // that is never released into a failed check instead of an endless loop.
  while (spawner._asyncOperationHandles.count(burst) && frames < 100) {
    Step();
    ++frames;
  }
  // 0.3 s is 15 frames; the range leaves room for the frames already run and for those the
  // clean-up takes.
  EXPECT_GE(frames, 13);
  EXPECT_LE(frames, 20);
  EXPECT_EQ(spawner._asyncOperationHandles.count(nested), 1u);
  EXPECT_EQ(effects->GetObject().ChildCount(), 1u);
  // Fifty frames add a full second, enough to outlast the child's particles.
  Step(50);
  EXPECT_EQ(spawner._asyncOperationHandles.count(nested), 0u);
  EXPECT_EQ(effects->GetObject().ChildCount(), 0u);
  EXPECT_EQ(Log::ErrorCount(), 0u);
}
