// The game manager: the random push table with its single- and double-precision bands, the door
// death (components off, ragdoll loose, horns without a push, the failed panel), the failed stop,
// the run start, the finish recentring, and the unused tap routine of the finale.
#include "game/flow/game_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/runtime/random.h"
#include "tests/game/flow/push_bands.h"
#include "tests/game/flow/run_fixture.h"

using namespace engine;
using game::GameManager;

namespace game {
// Hands out the finale's routine object so that the test can start it itself with StartRoutine.
struct GameManagerProbe {
  static Routine LevelEndAction(GameManager& m) { return m.LevelEndAction(); }
};
}  // namespace game

namespace {

// Each band lists the lowest and highest x, then the lowest and highest z. Integer draws leave out
// their second bound, so Range(25, 30) yields 25 to 29 and Range(-25, -30) yields -29 to -25.
TEST(NormalForcesTest, TheHeadingBandsChooseTheDrawsWithTheirOwnPrecision) {
  run_test::ExpectHeadingBands(&GameManager::NormalForceFor, {.right = {25, 29, -4, 3},
                                                              .left = {-29, -25, -4, 3},
                                                              .halfRight = {25, 29, 25, 29},
                                                              .halfLeft = {-29, -25, 25, 29},
                                                              .ahead = {-4, 3, 25, 29}});
}

TEST(NormalForcesTest, DrawsAreMadeInTheOrderXYZ) {
  Random::SetSeed(5);
  // Declarators in one declaration are evaluated from left to right, so x is drawn first, then y,
  // then z. As arguments of a single function call their order would be unspecified. The heading
  // -0.45 falls in the half-left band, hence these ranges.
  const int x = Random::Range(-25, -30), y = Random::Range(10, 15), z = Random::Range(25, 30);
  Random::SetSeed(5);
  EXPECT_EQ(GameManager::NormalForceFor(-0.45f), Vec3(x, y, z));
}

class GameManagerTest : public run_test::RunFixture {};

TEST_F(GameManagerTest, BeforeTheFirstFrameItFindsTheFollowerAndTheSteering) {
  Load();
  EXPECT_EQ(s.manager->path.Get(), s.follower);
  EXPECT_EQ(s.manager->playerController.Get(), s.move);
  EXPECT_FALSE(s.manager->_isBullReachedEndPoint);
  EXPECT_EQ(game::FindRigFollower(), s.follower) << "a spawned level's path goes to the manager's follower";
}

TEST_F(GameManagerTest, NormalForcesPushesTheBodyByTheRigsHeading) {
  Load();
  Object& prop = engine->ActiveScene().CreateObject("Prop");
  prop.SetPosition({0, 50, 50});
  auto& rb = prop.AddComponent<Rigidbody>();
  // Without gravity the body's velocity comes from the push alone.
  rb.useGravity = false;
  prop.AddComponent<BoxCollider>();
  s.rig->SetRotation(AngleAxis(90.0f, {0, 1, 0}));  // heading 0.707: the first band
  // The generator is seeded twice with the same value, because working out the expected force uses
  // up the draws that NormalForces must then repeat.
  Random::SetSeed(3);
  const Vec3 expected = GameManager::NormalForceFor(s.rig->Rotation().y);
  Random::SetSeed(3);
  s.manager->NormalForces(rb, *s.rig);
  const Vec3 v = rb.Velocity();  // a mass of 1: the impulse is the change of velocity
  EXPECT_NEAR(v.x, expected.x, 1e-3f);
  EXPECT_NEAR(v.y, expected.y, 1e-3f);
  EXPECT_NEAR(v.z, expected.z, 1e-3f);
  // Only the bands to the right give an x of 25 or more, so this confirms that the rig's heading
  // was used.
  EXPECT_GE(v.x, 25.0f);
}

TEST_F(GameManagerTest, DisableComponentsSwitchesOffTheBullInItsSevenSteps) {
  Load();
  // Switched on first, so that finding it off afterwards shows that the call did it.
  s.smoke->SetActive(true);
  GameManager::DisableComponents(*s.bull);
  EXPECT_FALSE(s.follower->Enabled());
  EXPECT_FALSE(s.bullAnimator->Enabled());
  EXPECT_FALSE(s.smoke->ActiveSelf());
  EXPECT_FALSE(s.bull->GetComponent<game::BullCollision>()->Enabled());
  EXPECT_FALSE(s.move->Enabled());
  EXPECT_FALSE(s.bull->GetComponent<BoxCollider>()->Enabled());
  EXPECT_FALSE(s.bull->GetComponent<SphereCollider>()->Enabled());
}

TEST_F(GameManagerTest, WhenTheSphereIsTheFirstColliderTheSolidOneStaysOn) {
  Load();
  // A body whose first collider is the sphere: steps 6 and 7 both reach the sphere.
  Object& other = engine->ActiveScene().CreateObject("OtherBull", s.rig);
  // The order of these two lines is the point of the test: the sphere must be added before the box
  // to be the first collider found.
  auto& sphere = other.AddComponent<SphereCollider>();
  auto& box = other.AddComponent<BoxCollider>();
  // DisableComponents switches these off as well, so the body has to carry them just as the real
  // bull does.
  other.AddComponent<Animator>();
  other.AddComponent<game::BullCollision>();
  auto& move = other.AddComponent<game::PlayerMove>();
  move.parent = Ref<Object>(s.rig);
  move.smokeEffect = Ref<Object>(s.smoke);
  GameManager::DisableComponents(other);
  EXPECT_FALSE(sphere.Enabled());
  EXPECT_TRUE(box.Enabled());
}

TEST_F(GameManagerTest, RagdollDeathLetsEveryActiveBoneFallAndPushesAllButTheHorns) {
  Load();
  // The door is placed 3 ahead on +z, so a blast centred there must drive the bones towards -z.
  const Vec3 door = s.bull->Position() + Vec3(0, 0, 3);
  s.manager->ActivateRagdollDeath(door);

  // No frame is stepped between the call and these checks, so the velocities show the push itself,
  // before gravity changes them.
  auto& body = *s.bone->GetComponent<Rigidbody>();
  auto& horn = *s.horn->GetComponent<Rigidbody>();
  auto& spare = *s.hiddenBone->GetComponent<Rigidbody>();
  EXPECT_TRUE(s.bone->GetComponent<BoxCollider>()->Enabled());
  EXPECT_TRUE(s.horn->GetComponent<SphereCollider>()->Enabled());
  EXPECT_FALSE(body.isKinematic);
  EXPECT_FALSE(horn.isKinematic) << "the horns fall loose";
  EXPECT_TRUE(spare.isKinematic) << "inactive bones are skipped";
  EXPECT_FALSE(s.hiddenBone->GetComponent<BoxCollider>()->Enabled());

  EXPECT_LT(body.Velocity().z, -0.1f) << "blown away from the door, which stands ahead";
  EXPECT_GT(body.Velocity().y, 0.0f) << "and lifted by the upward modifier";
  EXPECT_EQ(horn.Velocity(), Vec3(0.0f)) << "but the horns get no push";
}

TEST_F(GameManagerTest, EndGameKillsTheBullAndShowsTheFailedPanel) {
  Load();
  s.manager->EndGame(*s.bull, s.bull->Position() + Vec3(0, 0, 2));
  EXPECT_FALSE(s.move->Enabled());
  EXPECT_FALSE(s.follower->Enabled());
  EXPECT_FALSE(s.bone->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(s.failed->ActiveSelf());
  EXPECT_TRUE(s.levels->levelFailed);
  // 150 frames are 3 s of falling.
  Step(150);
  EXPECT_LT(s.bone->Position().y, 0.0f) << "the loose body falls";
}

TEST_F(GameManagerTest, StopBullHaltsTheRigAndSendsIdle) {
  Load();
  s.manager->StopBull();
  EXPECT_EQ(s.follower->speed, 0.0f);
  EXPECT_TRUE(s.follower->Enabled()) << "speed 0 halts it; the follower stays on";
  // The last trigger is checked and not merely a count, since Idle must be what the animator is
  // left with.
  EXPECT_EQ(s.bullAnimator->SentTriggers().back().name, "Idle");
}

TEST_F(GameManagerTest, StartGameStartsTheCameraAndTheMusic) {
  Load();
  s.manager->StartGame();
  EXPECT_EQ(s.cameraAnimator->TriggerCount("Start"), 1u);
  EXPECT_TRUE(s.audio->soundEffect->IsPlaying());
  EXPECT_EQ(s.audio->soundEffect->clip, s.audio->bgClip);
}

TEST_F(GameManagerTest, DeactivatingTheControllerGlidesTheBullHomeAndEndsSteering) {
  Load();
  s.bull->SetLocalPosition({4, 0, 0});
  s.manager->DeactivatePlayerController();
  EXPECT_FALSE(s.move->Enabled());
  // The first pass of the glide runs inside the call and covers a tenth of the way: 4 becomes 3.6
  // before any frame.
  EXPECT_NEAR(s.bull->LocalPosition().x, 3.6f, 1e-5f);
  Step(200);
  EXPECT_NEAR(s.bull->LocalPosition().x, 0.0f, 1e-4f);
}

TEST_F(GameManagerTest, TheFinaleTapRoutineSpeedsTheRigUpToFiftyAndPulses) {
  Load();
  s.follower->speed = 48.0f;
  s.move->isGameStart = true;  // no tap starts a run meanwhile
  s.manager->StartRoutine(game::GameManagerProbe::LevelEndAction(*s.manager));
  // A tap adds 5 while the speed is at most 50 and otherwise sets it back to 50: 48 gives 53, 53
  // gives 50, 50 gives 55, 55 gives 50.
  const float expected[] = {53.0f, 50.0f, 55.0f, 50.0f};
  for (float speed : expected) {
    // The touch is lifted and two frames pass before the next round, so each round counts as one
    // new tap.
    Input::PushTouchDown(0, run_test::kOpenView);
    Step();
    Input::PushTouchUp(0);
    Step(2);
    EXPECT_EQ(s.follower->speed, speed);
  }
  EXPECT_EQ(haptics->pulses.size(), 2u + 4u) << "two from the audio service's start, one per tap";
  EXPECT_FALSE(Log::Contains("Finished Game"));
}

}  // namespace
