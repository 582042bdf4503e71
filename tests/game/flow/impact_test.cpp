// The weight of hits on screen: the view's shake grows with the hit and dies away, touches only
// the drawn view and stays off in the authoring view; the biggest hits flash; smashes close
// together count up a combo that resets once the window passes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/runtime/time.h"
#include "game/flow/feedback.h"
#include "game/flow/impact.h"
#include "tests/render/render_test_support.h"

using game::ComboState;
using game::Impact;
using game::ShakeState;
using game::feedback::Cue;
using game::feedback::Emit;

namespace {

struct ImpactTest : testing_support::SceneFixture {
  engine::Camera& cam;
  Impact& impact;
  ImpactTest() : cam(MakeCamera()), impact(scene().CreateObject("Feedback").AddComponent<Impact>()) {
    Impact::counts = {};
    engine.Frame();
  }
  engine::Camera& MakeCamera() {
    engine::Object& o = scene().CreateObject("Main Camera");
    o.SetTag("MainCamera");
    o.SetPosition({1, 6, -8});
    return o.AddComponent<engine::Camera>();
  }
  float Moved() const { return glm::length(cam.drawnOffset) + std::fabs(cam.drawnRoll); }
};

}  // namespace

TEST(ShakeStateTest, AHitRaisesItToItsStrengthAndItDiesAwayOverItsSeconds) {
  ShakeState s;
  s.Hit(0.5f);
  s.Hit(0.3f);  // a smaller hit in a burst does not add up
  EXPECT_FLOAT_EQ(s.amount, 0.5f);
  s.Hit(2.0f);
  EXPECT_FLOAT_EQ(s.amount, 1.0f) << "never past 1";
  s.Advance(0.1f, 0.4f);
  EXPECT_NEAR(s.amount, 0.75f, 1e-6f);
  s.Advance(1.0f, 0.4f);
  EXPECT_EQ(s.amount, 0.0f);
  EXPECT_EQ(s.Offset(1.23, 0.35f, 17.0f), glm::vec3(0.0f)) << "still once it has died away";

  // The view moves by the square of the amount, never beyond the largest move.
  float most[2] = {0.0f, 0.0f};
  const float amounts[2] = {0.5f, 1.0f};
  for (int i = 0; i < 2; ++i) {
    ShakeState at{amounts[i]};
    for (int k = 0; k < 400; ++k) {
      const glm::vec3 o = at.Offset(k * 0.005, 0.35f, 17.0f);
      most[i] = std::max(most[i], std::max(std::fabs(o.x), std::fabs(o.y)));
      EXPECT_LE(std::fabs(at.Roll(k * 0.005, 1.5f, 17.0f)), 1.5f * amounts[i] * amounts[i] + 1e-5f);
    }
    EXPECT_LE(most[i], 0.35f * amounts[i] * amounts[i] + 1e-5f);
  }
  EXPECT_GT(most[1], 0.2f);
  EXPECT_NEAR(most[0] / most[1], 0.25f, 0.05f);
}

TEST(ComboStateTest, SmashesWithinTheWindowCountUpAndAGapStartsAgain) {
  const struct {
    double at;
    int streak;
  } smashes[] = {{0.0, 1}, {0.4, 2}, {1.3, 3}, {2.3, 4}, {3.31, 1}, {3.5, 2}, {9.0, 1}};
  ComboState c;
  for (const auto& s : smashes) EXPECT_EQ(c.Hit(s.at, 1.0f), s.streak) << "at " << s.at;
  EXPECT_EQ(c.Current(9.9, 1.0f), 1);
  EXPECT_EQ(c.Current(10.01, 1.0f), 0);
}

TEST_F(ImpactTest, BigHitsShakeTheDrawnViewAsHardAsTheyHitAndLeaveTheCameraWhereItIs) {
  const struct {
    Cue cue;
    float force;
    float strength;  // with the shipped strengths
  } hits[] = {
      {Cue::SmashCar, 1.0f, 0.45f}, {Cue::Shove, 0.5f, 0.35f}, {Cue::Shove, 1.0f, 0.7f}, {Cue::Door, 1.0f, 1.0f},
      {Cue::RageOn, 1.0f, 1.0f},    {Cue::SmashWood, 1.0f, 0.0f}, {Cue::Person, 1.0f, 0.0f}, {Cue::Horn, 1.0f, 0.0f},
  };
  for (const auto& h : hits) EXPECT_FLOAT_EQ(impact.StrengthOf({h.cue, {}, h.force}), h.strength);

  const glm::vec3 where = cam.GetObject().Position();
  const glm::quat turned = cam.GetObject().Rotation();
  const glm::mat4 view = cam.View();
  Emit(Cue::SmashCar, {}, 1.0f);
  EXPECT_FLOAT_EQ(impact.Shake().amount, 0.45f);
  engine.Frame();
  EXPECT_GT(Moved(), 0.0f);
  EXPECT_EQ(cam.GetObject().Position(), where);
  EXPECT_EQ(cam.GetObject().Rotation(), turned);
  EXPECT_EQ(cam.View(), view) << "what the game reads of the camera stays as it is";
  EXPECT_NE(cam.DrawnView(), view);
  engine::DrawList list;
  engine::BuildDrawList(scene(), {540, 960}, engine::Font::Default(), list);
  EXPECT_EQ(list.view, cam.DrawnView()) << "the renderer draws through the nudged view";

  engine.RunFrames(30);  // half a second: longer than the shake lasts
  EXPECT_EQ(impact.Shake().amount, 0.0f);
  EXPECT_EQ(Moved(), 0.0f);
  EXPECT_EQ(cam.DrawnView(), view);
  Emit(Cue::SmashWood, {}, 1.0f);
  EXPECT_EQ(impact.Shake().amount, 0.0f) << "a small smash does not shake";
  EXPECT_EQ(Impact::counts.shakes, 1);
}

TEST_F(ImpactTest, TheAuthoringViewIsNeverShaken) {
  Emit(Cue::Door, {}, 1.0f);
  engine.Frame();
  ASSERT_GT(Moved(), 0.0f);
  engine.SetAuthoringView(true);
  engine.Frame();
  EXPECT_EQ(Moved(), 0.0f) << "a shake under way stops";
  Emit(Cue::RageOn, {}, 1.0f);
  engine.Frame();
  EXPECT_EQ(Moved(), 0.0f);
  EXPECT_EQ(Impact::counts.shakes, 1);
  EXPECT_EQ(Impact::counts.flashes, 1);
  engine.SetAuthoringView(false);
}

TEST_F(ImpactTest, OnlyTheBiggestHitsFlashAndTheFlashPassesInRealTime) {
  Emit(Cue::SmashCar, {}, 1.0f);
  Emit(Cue::Shove, {}, 0.5f);
  EXPECT_EQ(impact.Flash(), 0.0f);
  const double gameTime = engine::Time::time;
  Emit(Cue::Door, {}, 1.0f);
  EXPECT_EQ(impact.Flash(), 1.0f);
  EXPECT_EQ(engine::Time::time, gameTime) << "no game time passes for it";
  engine::Overlay overlay({540, 960});
  impact.Paint(overlay);
  EXPECT_EQ(overlay.QuadCount(), 1u) << "one quad over the whole view";
  engine.RunFrames(10);
  EXPECT_EQ(impact.Flash(), 0.0f);
  EXPECT_EQ(Impact::counts.flashes, 1);
  EXPECT_EQ(Impact::counts.shakes, 3);
}

TEST_F(ImpactTest, AComboTextShowsFromTheThirdSmashInTheWindowInsideTheScreen) {
  Emit(Cue::SmashWood);
  Emit(Cue::Person);
  EXPECT_EQ(impact.ComboText(), "");
  Emit(Cue::SmashCar);
  EXPECT_EQ(impact.ComboText(), "COMBO x3");
  engine.RunFrames(30);
  Emit(Cue::SmashGlass);
  EXPECT_EQ(impact.ComboText(), "COMBO x4");
  Emit(Cue::Horn);  // a pick-up is not a smash
  EXPECT_EQ(impact.ComboText(), "COMBO x4");

  // Drawn outlined (eight rings and the text), within the screen however narrow.
  for (glm::vec2 screen : {glm::vec2{540, 960}, glm::vec2{320, 960}, glm::vec2{1440, 2560}}) {
    engine::Overlay overlay(screen);
    impact.Paint(overlay);
    ASSERT_GE(overlay.QuadCount(), 9u * 7u);
    for (const auto& v : overlay.Vertices()) {
      EXPECT_GE(v.position.x, 0.0f);
      EXPECT_LE(v.position.x, screen.x);
      EXPECT_GE(v.position.y, 0.0f);
      EXPECT_LE(v.position.y, screen.y);
    }
  }

  engine.RunFrames(120);  // two seconds without a smash
  EXPECT_EQ(impact.ComboText(), "");
  Emit(Cue::SmashWood);
  Emit(Cue::SmashWood);
  EXPECT_EQ(impact.ComboText(), "") << "the streak started again";
  EXPECT_EQ(Impact::counts.combos, 1);
  EXPECT_EQ(Impact::counts.bestCombo, 4);
}
