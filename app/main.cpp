// stampedo: the game's executable.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "engine/device/notifications.h"
#include "engine/render/renderer.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/store/store.h"
#include "game/game.h"

int main(int argc, char** argv) {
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
  engine::EngineSettings settings;
  settings.headless = options.headless;
  engine::Engine engine(settings);
  engine.SetAuthoringView(options.authoring);
  const bool screenshot = !options.screenshot.empty();
  engine::Renderer* renderer = nullptr;
  if (screenshot || !options.headless) {
    engine::RendererSettings rs;
    if (screenshot) {
      rs.window.offscreen = true;
      rs.window.width = 720;  // a phone held upright
      rs.window.height = 1280;
    }
    renderer = &engine::Renderer::Start(rs);
    if (!renderer->Ready()) {
      std::fprintf(stderr, "stampedo: %s%s\n", renderer->Error().c_str(), screenshot ? "" : " (--headless plays without a window)");
      return 1;
    }
  }
  if (!game::RegisterScenes(engine) || engine.BuildList().empty()) return 1;
  if (!engine.LoadSceneNow(engine.BuildList().front())) return 1;

  if (screenshot) {
    const int frames = options.frames > 0 ? options.frames : 30;
    for (int i = 0; i < frames && !engine.QuitRequested(); ++i) engine.Frame();
    std::string error;
    if (!engine::WritePng(options.screenshot, renderer->Capture(), &error)) {
      std::fprintf(stderr, "stampedo: %s\n", error.c_str());
      return 1;
    }
    engine::Log::Info("Screenshot written to " + options.screenshot);
    return 0;
  }
  if (renderer) {  // a window: real time, until it is closed
    engine.UseWallClock(true);
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; (options.frames <= 0 || i < options.frames) && !engine.QuitRequested(); ++i) {
      const auto now = std::chrono::steady_clock::now();
      const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
      last = now;
      engine.Frame(dt);
    }
    return 0;
  }
  const int frames = options.frames > 0 ? options.frames : 600;
  for (int i = 0; i < frames && !engine.QuitRequested(); ++i) engine.Frame();
  engine::Log::Info("Ran " + std::to_string(frames) + " frames");
  return 0;
}
