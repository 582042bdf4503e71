// What the content tests that play the shipped game share: a save and catalogue of their own, and
// the game's screens (the lobby, the HUD, the panels, each tutorial stop) as the objects shown for
// each, for a test that switches between them.
#pragma once
#include <string>
#include <vector>

#include "engine/runtime/log.h"
#include "engine/scene/object.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "game/flow/demo_mode.h"
#include "game/flow/lobby_service.h"
#include "tests/store/store_fixture.h"

namespace content_test {

struct ShippedGameFixture : store_test::StoreFixture {
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(engine::Store::Open(dir.string()));
    engine::Log::ToStdout(false);
    engine::Catalogue::Reload();
  }
  void TearDown() override {
    engine::Log::ToStdout(true);
    StoreFixture::TearDown();
  }
};

struct GameScreen {
  std::string name;
  std::vector<engine::Object*> shown;
};

inline std::vector<GameScreen> GameScreens(game::LobbyService& lobby, game::DemoMode& demo) {
  std::vector<GameScreen> screens = {
      {"lobby", {lobby._mainHUD.Get()}},
      {"hud", {lobby._inGameHUD.Get()}},
      {"failed", {lobby._inGameHUD.Get(), lobby._levelFailed.Get()}},
      {"complete", {lobby._levelCompleteHUD.Get()}},
      {"settings", {lobby._mainHUD.Get(), lobby._settingsHUD.Get()}},
  };
  for (auto& panel : demo.canvas)
    if (panel) screens.push_back({"tutorial " + panel->GetObject().Name(), {lobby._inGameHUD.Get(), &panel->GetObject()}});
  return screens;
}

// Shows `screen` alone of `screens`.
inline void Show(const std::vector<GameScreen>& screens, const GameScreen& screen) {
  for (const GameScreen& s : screens)
    for (engine::Object* o : s.shown) o->SetActive(false);
  for (engine::Object* o : screen.shown) o->SetActive(true);
}

}  // namespace content_test
