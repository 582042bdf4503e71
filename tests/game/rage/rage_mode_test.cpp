// Rage mode: the counter, the start on the pick-up past 30, five seconds of rage in the scene,
// the end at speed 30 (or none once the bull has reached the end point), and the rage push table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "game/flow/level_controller.h"
#include "tests/game/flow/push_bands.h"
#include "tests/game/rage/rage_fixture.h"
#include "tests/serialize/registered_fields.h"

namespace {

using namespace rage_test;

// Records each fraction the rage counter raises, in order, so a test can check the values and also
// that nothing was raised.
class RageModeTest : public RageFixture {
 public:
  std::vector<float> events;
  void SetUp() override {
    // The scene has to be built first, because the subscription below goes through s.rage.
    RageFixture::SetUp();
    s.rage->OnHornCountIncreased.Subscribe([this](float f) { events.push_back(f); });
  }
};

TEST_F(RageModeTest, TheThirtyFirstPickUpStartsTheFirstRageAndTheCounterDropsToOneSilently) {
  // Thirty counted pick-ups only reach the limit: the last fraction is 30/30 = 1, and rage waits
  // until the count goes past 30.
  PickUp(30);
  ASSERT_EQ(events.size(), 30u);
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_FLOAT_EQ(events[i], static_cast<float>(i + 1) / 30.0f);
  EXPECT_FALSE(s.rage->isRageMode);
  EXPECT_EQ(s.rage->hornCount, 30);
  EXPECT_FALSE(s.barAnim->Enabled());

  PickUp();
  ASSERT_EQ(events.size(), 31u) << "the starting pick-up is counted first, and only once";
  // The pick-up is counted and announced as 31/30 before the counter falls to 1, so this fraction
  // is above one and the fall itself adds no event.
  EXPECT_FLOAT_EQ(events.back(), 31.0f / 30.0f);
  EXPECT_TRUE(s.rage->isRageMode);
  EXPECT_EQ(s.rage->hornCount, 1);
  EXPECT_TRUE(s.barAnim->Enabled());
  EXPECT_TRUE(s.barAnim->WasTriggered("RageBar"));
  EXPECT_TRUE(s.rageText->WasTriggered("RageOn"));
  EXPECT_TRUE(s.trails->ActiveSelf());
  EXPECT_EQ(s.follower->speed, 40.0f);
  EXPECT_TRUE(s.cubes->WasTriggered("Rage"));
  EXPECT_EQ(RenderSettings::Skybox(), s.background->rageSkyMaterial);
  EXPECT_EQ(RenderSettings::FogColor(), s.background->rageFog);
  EXPECT_TRUE(s.rage->IsInvoking("EndRageMode"));
  EXPECT_EQ(s.camera->LocalPosition(), Vec3(0, 15, -25));
}

TEST_F(RageModeTest, PickUpsDuringRageCountNothingAndGrowNothing) {
  PickUp(31);
  StepFor(1.0);  // the horns have shrunk to stage 1 by now
  // Read after the horns have shrunk, so that a later difference could come only from the ten
  // pick-ups.
  const int stage = s.horns->hornCount;
  events.clear();
  PickUp(10);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(s.rage->hornCount, 1);
  EXPECT_EQ(s.horns->hornCount, stage);
}

TEST_F(RageModeTest, FiveSecondsLaterRageEndsAtSpeedThirtyAndTheThemeComesBack) {
  const MaterialKey sky = RenderSettings::Skybox();
  const Color fog = RenderSettings::FogColor();
  // The starting speed must differ from 30, or the check after rage could not tell a fixed speed
  // from a restored one.
  ASSERT_EQ(s.follower->speed, 22.0f);
  PickUp(31);
  // Waiting 4.9 s and then 0.2 s puts one check on each side of the five-second end, with a tenth
  // of a second to spare for whole frames.
  StepFor(4.9);
  EXPECT_TRUE(s.rage->isRageMode) << "still raging just before five seconds";
  EXPECT_EQ(s.follower->speed, 40.0f);
  StepFor(0.2);
  EXPECT_FALSE(s.rage->isRageMode);
  EXPECT_EQ(s.rage->hornCount, 1);
  EXPECT_EQ(s.follower->speed, 30.0f) << "a fixed speed, not the 22 from before";
  EXPECT_FALSE(s.trails->ActiveSelf());
  EXPECT_TRUE(s.rageText->WasTriggered("RageOff"));
  EXPECT_FALSE(s.barAnim->Enabled());
  EXPECT_TRUE(s.cubes->WasTriggered("Relax"));
  EXPECT_EQ(RenderSettings::Skybox(), sky);
  EXPECT_EQ(RenderSettings::FogColor(), fog);
  EXPECT_TRUE(RenderSettings::Fog());
  EXPECT_TRUE(events.size() == 31u) << "the end raises no event";
}

TEST_F(RageModeTest, TheViewWidensAboutTenDegreesOverTheFirstSecondAndNeverNarrows) {
  const float before = s.mainCamera->fieldOfView;
  PickUp(31);
  StepFor(0.5);
  // Ten degrees in one second makes five at the half; the tolerance takes up the frame steps.
  EXPECT_NEAR(s.mainCamera->fieldOfView, before + 5.0f, 0.3f);
  StepFor(0.6);
  const float wide = s.mainCamera->fieldOfView;
  EXPECT_NEAR(wide, before + 10.0f, 0.3f);
  // An arbitrary position, unlike the one rage sets, so that any later write to the camera would
  // show.
  s.camera->SetLocalPosition({1, 2, 3});
  StepFor(5.0);
  EXPECT_FALSE(s.rage->isRageMode);
  EXPECT_EQ(s.mainCamera->fieldOfView, wide) << "nothing narrows it";
  EXPECT_EQ(s.camera->LocalPosition(), Vec3(1, 2, 3)) << "nothing moves the camera back or again";
  // The next rage widens it ten degrees more.
  PickUp(30);
  // The counter stands at 1 after a rage, so thirty pick-ups make 31 and cross the limit.
  ASSERT_TRUE(s.rage->isRageMode);
  StepFor(1.1);
  EXPECT_NEAR(s.mainCamera->fieldOfView, wide + 10.0f, 0.3f);
}

TEST_F(RageModeTest, TheNextRageStartsOnTheThirtiethCountedPickUpAfterTheEnd) {
  PickUp(31);
  StepFor(5.1);
  ASSERT_FALSE(s.rage->isRageMode);
  events.clear();
  // 1 + 29 = 30 is still not past the limit; the single pick-up below makes it 31.
  PickUp(29);
  EXPECT_FALSE(s.rage->isRageMode);
  EXPECT_EQ(s.rage->hornCount, 30);
  EXPECT_FLOAT_EQ(events.front(), 2.0f / 30.0f) << "the counter went on from 1";
  PickUp();
  EXPECT_TRUE(s.rage->isRageMode);
  EXPECT_EQ(s.rage->hornCount, 1);
}

TEST_F(RageModeTest, TheEndComingAfterTheEndPointLeavesTheBullStuckInRage) {
  PickUp(31);
  StepFor(2.0);
  // Raised two seconds in, so the flag is already up when the delayed end falls due at five; the
  // next wait runs to six seconds, past that moment.
  s.manager->_isBullReachedEndPoint = true;
  StepFor(4.0);
  EXPECT_TRUE(s.rage->isRageMode);
  EXPECT_EQ(s.follower->speed, 40.0f);
  EXPECT_TRUE(s.trails->ActiveSelf());
  EXPECT_TRUE(s.barAnim->Enabled());
  EXPECT_EQ(RenderSettings::Skybox(), s.background->rageSkyMaterial);
  EXPECT_FALSE(s.rageText->WasTriggered("RageOff"));
}

TEST_F(RageModeTest, ARunThatFailedStaysStoppedWhenRageEnds) {
  struct Case {
    const char* name;
    bool failed;
    float speed;
  };
  const Case cases[] = {
      {"stopped by a failure", true, 0.0f},
      {"stopped otherwise", false, 30.0f},  // the fixed speed after rage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a newly loaded scene, since the row before has already used up its rage and
    // changed the speed.
    ASSERT_TRUE(engine->LoadSceneNow("Rage"));
    auto& levels = engine->ActiveScene().CreateObject("Levels").AddComponent<game::LevelController>();
    levels.SetEnabled(false);  // only its flag matters here, not its choice of level
    engine->Frame(kFrame);
    PickUp(31);
    StepFor(1.0);
    levels.levelFailed = c.failed;
    // Zeroed in both rows, so that levelFailed alone decides whether the speed ends at 0 or 30.
    s.follower->speed = 0.0f;  // as the failed end of the run stops the rig
    StepFor(4.2);
    EXPECT_FALSE(s.rage->isRageMode);
    EXPECT_TRUE(s.cubes->WasTriggered("Relax")) << "the theme still comes back";
    EXPECT_EQ(s.follower->speed, c.speed);
  }
}

TEST_F(RageModeTest, TheRageBarFollowsTheEventAndShowsAFractionAboveOneAsFull) {
  EXPECT_EQ(s.bar->FillAmount(), 0.0f) << "emptied before the first frame";
  PickUp(15);
  // Red is planted here so that white afterwards proves the fill routine ran to its end.
  s.bar->color = Color::Red();
  // Fifteen of thirty aims the bar at 0.5; 0.1 s is too short to get there, and 0.25 s in all is
  // enough.
  StepFor(0.1);
  EXPECT_GT(s.bar->FillAmount(), 0.0f);
  EXPECT_LT(s.bar->FillAmount(), 0.5f) << "on its way";
  StepFor(0.15);
  EXPECT_FLOAT_EQ(s.bar->FillAmount(), 0.5f);
  EXPECT_EQ(s.bar->color, Color::White()) << "the routine's end turns the bar white";
  // 15 + 16 = 31 raises 31/30, which the bar must hold at 1.
  PickUp(16);
  StepFor(0.3);
  EXPECT_FLOAT_EQ(s.bar->FillAmount(), 1.0f);
}

TEST_F(RageModeTest, WithoutAFullBarCountTheBarShowsFullInsteadOfDividingByZero) {
  // With a zero divisor the first pick-up would give 1/0, an infinite fraction; the event has to
  // carry 1 instead.
  s.rage->maxProgress = 0.0f;
  PickUp();
  EXPECT_EQ(events.back(), 1.0f);
}

TEST_F(RageModeTest, WithNoSubscriberCountingAndTheThresholdGoOn) {
  // This removes the fixture's own recorder too, so counting must work with an empty list of
  // subscribers.
  s.rage->OnHornCountIncreased.Clear();
  PickUp(31);
  EXPECT_TRUE(s.rage->isRageMode);
}

// ---- the push table ----

TEST(RageModeForcesTest, EveryHeadingBandDrawsItsRowWithItsOwnPrecision) {
  // The half-turned bands push to the side and forward; the turned ones to the side only.
  run_test::ExpectHeadingBands(&game::RageMode::RageForceFor, {.right = {35, 39, -4, 3},
                                                               .left = {-39, -35, -4, 3},
                                                               .halfRight = {25, 29, 35, 39},
                                                               .halfLeft = {-29, -25, 35, 39},
                                                               .ahead = {-4, 3, 35, 39}});
}

TEST(RageModeForcesTest, DrawsAreMadeInTheOrderXYZ) {
  Random::SetSeed(5);
  // Separate declarators are evaluated left to right, which fixes the draw order; the same calls
  // written as arguments of Vec3(...) could run in any order.
  const int x = Random::Range(-35, -40), y = Random::Range(10, 15), z = Random::Range(-4, 4);
  Random::SetSeed(5);
  EXPECT_EQ(game::RageMode::RageForceFor(-0.8f), Vec3(x, y, z));
}

TEST_F(RageModeTest, RageModeForcesPushesTheBodyByTheRigsHeading) {
  Object& prop = engine->ActiveScene().CreateObject("Prop");
  prop.SetPosition({0, 50, 50});
  auto& rb = prop.AddComponent<Rigidbody>();
  // Without gravity the body's velocity comes from the push alone.
  rb.useGravity = false;
  prop.AddComponent<BoxCollider>();
  Object& rig = s.rage->GetObject();
  // The heading is the y part of the rotation quaternion, not an angle: sin(90° / 2) = 0.707.
  rig.SetRotation(AngleAxis(90.0f, {0, 1, 0}));  // heading 0.707: the first band
  // The same seed is set before both calls, so they draw the same numbers; a draw slipped in
  // between seed and call would break the match.
  Random::SetSeed(3);
  const Vec3 expected = game::RageMode::RageForceFor(rig.Rotation().y);
  Random::SetSeed(3);
  s.rage->RageModeForces(rb, rig);
  const Vec3 v = rb.Velocity();  // a mass of 1: the impulse is the change of velocity
  EXPECT_NEAR(v.x, expected.x, 1e-3f);
  EXPECT_NEAR(v.y, expected.y, 1e-3f);
  EXPECT_NEAR(v.z, expected.z, 1e-3f);
  EXPECT_GE(v.x, 35.0f);
}

TEST(RageRegistry, EveryComponentRegistersItsFieldsByTheirNamesInOrder) {
  using V = std::vector<std::string>;
  const struct {
    const char* type;
    V fields;
  } cases[] = {
      {"Horns", {"hornsList", "hornsColliders", "hornCount", "mainCamera", "count"}},
      {"RageMode", {"isRageMode", "hornCount", "_animRageProgress", "_animRageMode", "windTrails", "maxProgress",
                    "hornController", "cammain"}},
      {"RageProgressionBarController", {"rageProgressionBarImage", "updateSpeedSeconds"}},
      {"BackgroundManager", {"colorID", "cubeMaterial", "verticalFogColor", "skyboxes", "fogColors", "backgroundCubes",
                             "rageFog", "vertiNormalFog", "verticalRageFog", "rageSkyMaterial"}},
  };
  // Whole lists are compared, so a missing, extra, renamed or reordered field fails the row.
  for (const auto& c : cases) EXPECT_EQ(registry_test::FieldsOf(c.type), c.fields) << c.type;
}

// Each change fills on from where the bar stands, not from empty, and ends at the new fraction.
TEST_F(RageModeTest, TheRageBarMovesOnFromWhereItStands) {
  const struct {
    float from, to;
  } cases[] = {{0.5f, 0.6f}, {0.8f, 0.3f}, {0.2f, 0.9f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    s.bar->SetFillAmount(c.from);
    s.rage->OnHornCountIncreased.Invoke(c.to);
    const float lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
    EXPECT_GT(std::abs(s.bar->FillAmount() - c.from), 0.0f) << "the first pass moves it";
    for (int i = 0; i < 25; ++i) {
      EXPECT_GE(s.bar->FillAmount(), lo - 1e-6f) << "frame " << i;
      EXPECT_LE(s.bar->FillAmount(), hi + 1e-6f) << "frame " << i;
      Step();
    }
    EXPECT_FLOAT_EQ(s.bar->FillAmount(), c.to);
  }
}

}  // namespace
