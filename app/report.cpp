#include "app/report.h"

#include <cstdio>
#include <fstream>

#include "app/autopilot.h"
#include "app/locomotion_report.h"
#include "app/rig_watch.h"
#include "engine/device/device.h"
#include "engine/path/bezier_path.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime/log.h"
#include "engine/store/store.h"
#include "game/bull/player_move.h"
#include "engine/ui/graphic.h"
#include "game/flow/demo_mode.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/impact.h"
#include "game/flow/lobby_service.h"
#include "game/flow/sceneloader.h"
#include "game/flow/run_outcome.h"
#include "game/flow/stored_settings.h"
#include "game/level/level_manager.h"
#include "game/level/path_spawn_points.h"
#include "game/rage/background_manager.h"
#include "game/rage/horns.h"
#include "game/rage/rage_mode.h"
#include "game/smash/bull_collision.h"
#include "game/smash/popup_stack.h"
#include "game/smash/smash_tally.h"

namespace app {

using nlohmann::json;

namespace {

// Puts each parent's name in front while walking up to the root, giving for example
// "Root/Panel/Label". Siblings with equal names get equal paths.
std::string PathOf(const engine::Object& o) {
  std::string path = o.Name();
  for (const engine::Object* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

// A null object means the reference is empty, while a path with shown false means the panel exists
// but it or a parent is switched off.
json Panel(const engine::Ref<engine::Object>& panel) {
  if (!panel) return json{{"object", nullptr}, {"shown", false}};
  return json{{"object", PathOf(*panel)}, {"shown", panel->ActiveInHierarchy()}};
}

}  // namespace

json BuildReport(engine::Engine& engine, const RunFacts& facts) {
  json r;
  r["scene"] = engine.HasActiveScene() ? json(engine.ActiveSceneName()) : json(nullptr);
  r["frames"] = facts.frames;
  r["seed"] = facts.seed;
  r["faults"] = engine::Log::ErrorCount();
  r["quitBySignal"] = facts.quitBySignal;
  r["quality"] = engine::DeviceServices::GetInfo().QualityLevel();
  r["settingsSaved"] = facts.settingsSaved;
  r["settingsReadOnly"] = engine::Store::IsReadOnly();

  json panels = json::object();
  if (const game::LobbyService* lobby = game::LobbyService::Instance().Get()) {
    panels["lobby"] = Panel(lobby->_mainHUD);
    panels["inRun"] = Panel(lobby->_inGameHUD);
    panels["levelFailed"] = Panel(lobby->_levelFailed);
    panels["levelComplete"] = Panel(lobby->_levelCompleteHUD);
    panels["settings"] = Panel(lobby->_settingsHUD);
  }
  r["panels"] = panels;

  json labels = json::array();
  if (engine.HasActiveScene())
    for (const engine::Label* label : engine.ActiveScene().FindComponents<engine::Label>())
      if (label->IsActiveAndEnabled()) labels.push_back({{"object", PathOf(label->GetObject())}, {"text", label->text}});
  r["labels"] = labels;

  json settings = json::object();
  for (const char* key : {game::keys::mLevel, game::keys::CurrLevel, game::keys::HapticState, game::keys::SoundState,
                          game::keys::InterstitialAd, game::keys::IsDemoCompleted})
    settings[key] = engine::Store::GetInt(key);
  r["settings"] = settings;

  if (const game::EffectsManager* effects = game::EffectsManager::Instance().Get())
    r["damage"] = {{"score", effects->currentProgress}, {"target", effects->maxProgress}};
  else
    r["damage"] = nullptr;

  // Which group of people and props each tile copy switched on.
  json population = json::array();
  if (const game::LevelManager* level = game::LevelManager::instance.Get())
    for (const auto& tile : level->spawnedTiles) {
      const game::PathSingleSpawnPoints* points = tile ? tile->GetComponent<game::PathSingleSpawnPoints>() : nullptr;
      if (!points) continue;
      json group = nullptr;
      for (const auto& set : points->objectSets)
        if (set && set->ActiveSelf()) group = set->Name();
      population.push_back({{"tile", tile->Name()}, {"group", group}});
    }
  r["population"] = population;
  r["peopleFallen"] = game::SmashTally::peopleFallen;
  r["smashed"] = json(game::SmashTally::smashed);

  const game::GameManager* manager = game::GameManager::Instance().Get();
  if (const engine::PathFollower* rig = manager ? manager->path.Get() : nullptr) {
    const RigWatch* watch = engine.GetSystem<RigWatch>();
    r["rig"] = {{"distance", rig->distanceTravelled}, {"speed", rig->speed}, {"moving", watch && watch->Moving()}};
  } else {
    r["rig"] = nullptr;
  }

  const game::Horns* horns = game::Horns::instance.Get();
  r["horns"] = horns ? json{{"stage", horns->hornCount}} : json(nullptr);
  const game::RageMode* rage = game::RageMode::Instance().Get();
  r["rage"] = rage ? json{{"active", rage->isRageMode}, {"counter", rage->hornCount}} : json(nullptr);
  const game::BackgroundManager* background = game::BackgroundManager::Instance().Get();
  r["theme"] = background ? json(background->colorID) : json(nullptr);
  const engine::Camera* camera = engine.HasActiveScene() ? engine::Camera::Main() : nullptr;
  r["fieldOfView"] = camera ? json(camera->fieldOfView) : json(nullptr);
  r["locomotion"] = LocomotionReport();
  r["freeRun"] = FreeRunReport(engine);

  // The boot loader's slider while the boot scene shows.
  r["loading"] = nullptr;
  if (engine.HasActiveScene())
    for (const game::Sceneloader* loader : engine.ActiveScene().FindComponents<game::Sceneloader>())
      if (loader->slider) r["loading"] = loader->slider->Value();

  if (const game::DemoMode* demo = game::DemoMode::Instance().Get()) {
    json shown = nullptr;
    for (const auto& panel : demo->canvas)
      if (panel && panel->GetObject().ActiveInHierarchy()) shown = panel->GetObject().Name();
    const bool next = demo->_buttonNext && demo->_buttonNext->GetObject().ActiveInHierarchy();
    r["tutorial"] = {{"stops", demo->count}, {"waiting", demo->isDemoStarted}, {"panel", shown}, {"nextShown", next}};
  } else {
    r["tutorial"] = nullptr;
  }

  r["outcome"] = game::RunOutcome::Name(game::RunOutcome::last);
  const game::PlayerMove* bull = game::PlayerMove::instance.Get();
  r["bull"] = bull ? json{{"x", bull->GetObject().LocalPosition().x}} : json(nullptr);
  const game::BullCollision* rules = bull ? bull->GetObject().GetComponent<game::BullCollision>() : nullptr;
  const engine::Camera* secondary = rules ? rules->secondaryCam.Get() : nullptr;
  r["secondaryFieldOfView"] = secondary ? json(secondary->fieldOfView) : json(nullptr);

  // What the hits looked like on screen, since start-up.
  const game::PopupStack* popups = engine.HasActiveScene() ? engine.ActiveScene().FindComponent<game::PopupStack>() : nullptr;
  const game::ImpactCounts& impact = game::Impact::counts;
  r["impact"] = {{"shakes", impact.shakes},
                 {"flashes", impact.flashes},
                 {"combos", impact.combos},
                 {"bestCombo", impact.bestCombo},
                 {"popupsAtOnce", popups ? json(popups->MostAtOnce()) : json(nullptr)},
                 {"popupsMoved", popups ? json(popups->MostMoved()) : json(nullptr)}};

  if (facts.runsStarted >= 0)
    r["autopilot"] = {
        {"runsStarted", facts.runsStarted}, {"levelsCompleted", facts.levelsCompleted}, {"levelsFailed", facts.levelsFailed},
        {"rageModes", facts.rageModes}};
  r["profile"] = ProfileReport(engine.Profile());
  if (const engine::Renderer* renderer = engine::Renderer::Find()) r["profile"]["framesDrawn"] = renderer->FramesDrawn();
  return r;
}

// The loop casts 0 to kPhaseCount - 1 to Phase, so the enum's values must run from 0 without gaps.
// The whole frame is added last under "frame", a key no phase name may share.
json ProfileReport(const engine::FrameProfile& profile) {
  const auto figures = [](const engine::FrameProfile::Figures& f) { return json{{"meanMs", f.MeanMs()}, {"maxMs", f.maxMs}}; };
  json out = json::object();
  for (std::size_t i = 0; i < engine::kPhaseCount; ++i) {
    const auto phase = static_cast<engine::Phase>(i);
    out[engine::PhaseName(phase)] = figures(profile.Of(phase));
  }
  out["frame"] = figures(profile.Frame());
  return out;
}

// The score and the track position are appended only when their objects exist, so the line may end
// after the autopilot's counts.
std::string Summary(engine::Engine&, const Autopilot& autopilot) {
  std::string line = "Autopilot: " + std::to_string(autopilot.RunsStarted()) + " runs started, " +
                     std::to_string(autopilot.LevelsCompleted()) + " levels completed, " +
                     std::to_string(autopilot.LevelsFailed()) + " failed";
  if (const game::EffectsManager* effects = game::EffectsManager::Instance().Get())
    line += "; this run scored " + std::to_string(effects->currentProgress) + "$ of " + std::to_string(effects->maxProgress) + "$";
  const game::GameManager* manager = game::GameManager::Instance().Get();
  if (const engine::PathFollower* rig = manager ? manager->path.Get() : nullptr) {
    // With a path the text gives the place on it and its length, rounded: 123.6 of 400.2 reads
    // "124 of 400". Without one it gives the total distance. snprintf cuts the text off at 95
    // characters.
    char where[96];
    if (const engine::BezierPath* path = rig->Path())
      std::snprintf(where, sizeof where, "; the bull is %.0f of %.0f units down the track", rig->DistanceOnCurrentPath(),
                    path->Length());
    else
      std::snprintf(where, sizeof where, "; the bull has run %.0f units", rig->distanceTravelled);
    line += where;
  }
  return line;
}

// Replaces an existing file. The folder must already exist, as opening the stream does not create
// it.
bool WriteReport(const std::string& path, const json& report, std::string& error) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) {
    error = "cannot write the report to " + path;
    return false;
  }
  // Strings in the report must be valid UTF-8, because dump() throws on other bytes.
  out << report.dump(2) << "\n";
  // Output is buffered, so a full disk may show only at the flush; without it the test below could
  // pass and the error be lost when the stream closes.
  out.flush();
  if (!out) {
    error = "cannot write the report to " + path;
    return false;
  }
  return true;
}

}  // namespace app
