// A scene link that Escape follows also holds the platform's back gesture (a browser's back) for
// the game while it takes part, and lets go of it when disabled, deactivated or unloaded, so that
// the gesture leaves the page again wherever no link answers it.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/scene/object.h"
#include "game/flow/scene_link.h"

namespace {

TEST(SceneLinkTest, AnEscapeLinkHoldsTheBackGestureWhileItTakesPart) {
  engine::Engine engine;
  engine::Object* linked = nullptr;
  game::SceneLink* link = nullptr;
  engine.RegisterScene("Course", [&](engine::Scene& s) {
    engine::Object& back = s.CreateObject("Back");
    link = &back.AddComponent<game::SceneLink>();
    link->scene = "Lobby";
    link->onEscape = true;
    linked = &back;
    s.CreateObject("Plain").AddComponent<game::SceneLink>().scene = "Lobby";  // a button only
  });
  engine.RegisterScene("Lobby", [](engine::Scene& s) { s.CreateObject("Plain").AddComponent<game::SceneLink>(); });
  ASSERT_FALSE(engine::Input::BackGestureWanted());
  ASSERT_TRUE(engine.LoadSceneNow("Course"));
  engine.Frame();
  EXPECT_TRUE(engine::Input::BackGestureWanted());

  link->SetEnabled(false);
  EXPECT_FALSE(engine::Input::BackGestureWanted()) << "disabled";
  link->SetEnabled(true);
  EXPECT_TRUE(engine::Input::BackGestureWanted());
  linked->SetActive(false);
  EXPECT_FALSE(engine::Input::BackGestureWanted()) << "deactivated";
  linked->SetActive(true);
  EXPECT_TRUE(engine::Input::BackGestureWanted());

  ASSERT_TRUE(engine.LoadSceneNow("Lobby"));
  engine.Frame();
  EXPECT_FALSE(engine::Input::BackGestureWanted()) << "a scene with links that Escape does not follow";
  ASSERT_TRUE(engine.LoadSceneNow("Course"));
  engine.Frame();
  EXPECT_TRUE(engine::Input::BackGestureWanted()) << "held once again, not twice";
  ASSERT_TRUE(engine.LoadSceneNow("Lobby"));
  EXPECT_FALSE(engine::Input::BackGestureWanted());
}

}  // namespace
