// stampedo: the game's executable. Four parts, in order: set-up (options, save folder, window or
// off-screen surface, scenes, the player's fingers), the frame loop, and the shutdown (last
// screenshot, report, save).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/balance.h"
#include "app/options.h"
#include "app/report.h"
#include "app/rig_watch.h"
#include "engine/device/notifications.h"
#include "engine/input/input.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "engine/store/store.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStarted = Clock::now();  // as early as the process lets us

volatile std::sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int signal) { g_stopSignal = signal; }

double MillisecondsSinceStart() { return std::chrono::duration<double, std::milli>(Clock::now() - kStarted).count(); }

bool LobbyShown() {
  const game::LobbyService* lobby = game::LobbyService::Instance().Get();
  return lobby && lobby->_mainHUD && lobby->_mainHUD->ActiveInHierarchy();
}

bool Screenshot(engine::Renderer& renderer, const std::string& path) {
  std::string error;
  if (!engine::WritePng(path, renderer.Capture(), &error)) {
    engine::Log::Error("the screenshot was not written: " + error);
    return false;
  }
  engine::Log::Info("Screenshot written to " + path);
  return true;
}

// SDL can open a window here: an X or Wayland display, or a video driver named by hand.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "stampedo: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // ---- set-up ----
  app::Options options;
  std::string error;
  if (!app::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "stampedo: %s\n%s", error.c_str(), app::HelpText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(app::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.balanceRuns > 0) return app::RunBalance(options);
  engine::Random::SetSeed(options.seed);
  if (!options.dataDir.empty()) engine::SetDataDir(options.dataDir);
  if (options.listNotifications) {
    // Read the save without creating one.
    const std::string db = engine::DataDir() + "/" + engine::Store::kFileName;
    const auto reminders = std::filesystem::exists(db) ? engine::DesktopNotificationScheduler(db).Scheduled()
                                                       : std::vector<engine::ScheduledNotification>{};
    if (reminders.empty()) std::puts("No reminders are scheduled");
    for (const auto& r : reminders) std::puts(engine::DescribeNotification(r).c_str());
    return 0;
  }
  // Our handlers, not SDL's: a stop saves the game and ends the run like a closed window.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  const bool wantsPictures = !options.screenshot.empty() || !options.shotsDir.empty();
  if (!options.shotsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.shotsDir, ec);
    if (ec) return Fail("cannot make " + options.shotsDir + ": " + ec.message());
  }

  // The text's glyph atlas takes a while to bake; a worker bakes it while the window opens and
  // the scenes load, and the first frame with text waits for it only if it is not done yet.
  std::jthread fontBaker;
  if (!options.headless || wantsPictures) fontBaker = std::jthread([] { engine::Font::Default(); });

  engine::EngineSettings settings;
  settings.headless = options.headless;
  engine::Engine engine(settings);
  engine.SetAuthoringView(options.authoring);
  engine::Renderer* renderer = nullptr;
  bool window = false;
  if (!options.headless || wantsPictures) {
    engine::RendererSettings rs;
    rs.window.width = options.width;
    rs.window.height = options.height;
    rs.window.offscreen = options.headless;
    if (!rs.window.offscreen && wantsPictures && !HasDisplay()) {
      engine::Log::Warning("no display to open a window on: drawing off-screen");
      rs.window.offscreen = true;
    }
    renderer = &engine::Renderer::Start(rs);
    if (!renderer->Ready())
      return Fail(renderer->Error() + (options.headless ? "" : " (--headless plays without a window)"));
    window = !rs.window.offscreen;
    const engine::Window* w = renderer->GetWindow();
    engine::Log::Info(std::string("Drawing ") + (window ? "in a window" : "off-screen") + " of " + std::to_string(options.width) +
                      "x" + std::to_string(options.height) + (w && !w->Driver().empty() ? " (video driver " + w->Driver() + ")" : ""));
  }
  if (!renderer) engine::Input::SetScreenSize({static_cast<float>(options.width), static_cast<float>(options.height)});

  if (!game::RegisterScenes(engine) || engine.BuildList().empty())
    return Fail("the scene list in " + engine::ContentRoot() + " cannot be read (the reason is above)");
  if (!options.input.empty() && !engine::Input::LoadScriptFile(options.input))
    return Fail("the input script " + options.input + " was refused (the reason is above)");
  app::Autopilot* autopilot = options.autopilot ? &engine.AddSystem<app::Autopilot>() : nullptr;
  if (autopilot) autopilot->StopAfterLevels(options.levels);
  if (autopilot) autopilot->SetSteering(options.steer);
  engine.AddSystem<app::RigWatch>();  // what the report's "rig": {"moving"} says
  // The boot scene, build index 0, brings up the game scene; --scene starts another one.
  const std::vector<std::string>& list = engine.BuildList();
  const std::string first = options.scene.empty() ? list.front() : options.scene;
  if (std::find(list.begin(), list.end(), first) == list.end()) {
    std::string names;
    for (const std::string& n : list) names += (names.empty() ? "" : ", ") + n;
    return Fail("--scene: no scene '" + first + "' in the scene list (" + names + ")");
  }
  if (!engine.LoadSceneNow(first)) return Fail("the scene " + first + " cannot be loaded (the reason is above)");

  // ---- the frame loop ----
  if (window) engine.UseWallClock(true);
  const int frames = options.frames > 0 ? options.frames : (window ? 0 : 600);
  auto last = Clock::now();
  double nextShot = 0.0;
  int shots = 0;
  bool lobbyDrawn = false;
  int ran = 0;
  while ((frames == 0 || ran < frames) && !engine.QuitRequested()) {
    if (g_stopSignal) break;
    if (window) {
      const auto now = Clock::now();
      const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
      last = now;
      engine.Frame(dt);
    } else {
      engine.Frame();
    }
    ++ran;
    if (!lobbyDrawn && LobbyShown()) {
      lobbyDrawn = true;
      char line[96];
      std::snprintf(line, sizeof line, "First frame of the lobby %s %.1f ms after start", renderer ? "drawn" : "run",
                    MillisecondsSinceStart());
      engine::Log::Info(line);
    }
    // Pictures start with the lobby, or at once in a scene of our own without one (FreeRun).
    const bool picturesReady = lobbyDrawn || (!game::LobbyService::Instance() && engine.ActiveSceneName() != list.front());
    if (renderer && !options.shotsDir.empty() && picturesReady && engine::Time::unscaledTime >= nextShot) {
      char name[32];
      std::snprintf(name, sizeof name, "/shot_%03d.png", ++shots);
      Screenshot(*renderer, options.shotsDir + name);
      nextShot = engine::Time::unscaledTime + options.shotEvery;
    }
  }

  // ---- shutdown ----
  const bool stoppedBySignal = g_stopSignal != 0;
  if (stoppedBySignal) engine::Log::Info("Stopped by a signal: saving and quitting");
  int status = 0;
  if (renderer && !options.screenshot.empty() && !Screenshot(*renderer, options.screenshot)) status = 1;
  if (!options.report.empty()) {
    app::RunFacts facts;
    facts.frames = static_cast<std::uint64_t>(ran);
    facts.seed = options.seed;
    facts.quitBySignal = stoppedBySignal;
    if (autopilot) {
      facts.runsStarted = autopilot->RunsStarted();
      facts.levelsCompleted = autopilot->LevelsCompleted();
      facts.levelsFailed = autopilot->LevelsFailed();
      facts.rageModes = autopilot->RageModes();
    }
    if (!app::WriteReport(options.report, app::BuildReport(engine, facts), error)) {
      std::fprintf(stderr, "stampedo: %s\n", error.c_str());
      status = 1;
    }
  }
  if (autopilot) engine::Log::Info(app::Summary(engine, *autopilot));
  engine::Store::Save();
  engine::Log::Info("Ran " + std::to_string(ran) + " frames");
  return status;
}
