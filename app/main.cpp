// stampedo: the game's executable.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "engine/device/notifications.h"
#include "engine/store/store.h"
#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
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
  game::RegisterScenes(engine);
  if (!engine.LoadSceneNow(engine.BuildList().front())) return 1;
  const int frames = options.frames > 0 ? options.frames : 600;
  for (int i = 0; i < frames && !engine.QuitRequested(); ++i) engine.Frame();
  engine::Log::Info("Ran " + std::to_string(frames) + " frames");
  return 0;
}
