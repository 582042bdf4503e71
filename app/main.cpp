// stampedo: the game's executable, in the three parts of a small game program: set up (options
// and the jobs that end before a game starts, the save folder, signals, the renderer, scenes, the
// player's fingers), the frame loop, and shut down (last screenshot, save, report). Play() below
// reads as those three calls; main() adds what must hold for all of them.
#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/autopilot.h"
#include "app/content_check.h"
#include "app/launch_seed.h"
#include "app/memory_trim.h"
#include "app/balance.h"
#include "app/options.h"
#include "app/recording.h"
#include "app/replay.h"
#include "app/report.h"
#include "app/rig_watch.h"
#include "engine/assets/asset_loader.h"
#include "engine/device/notifications.h"
#include "engine/input/input.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/runtime/content.h"
#include "engine/serialize/scene_list.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/runtime/time.h"
#include "engine/store/store.h"
#include "engine/device/device.h"
#include "engine/platform/platform.h"
#include "game/flow/fps_counter.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStarted = Clock::now();  // as early as the process lets us

volatile std::sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int signal) { g_stopSignal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Our handlers, not SDL's: SIGINT, SIGTERM and SIGHUP (the terminal closed) end the run like a
// closed window, saved and reported. A closed standard output (`| head`) must not end a run:
// SIGPIPE is ignored and the lost lines are only lost lines. A stop signal the parent left
// blocked is let through. Only system calls: this runs before the shared libraries are set up.
void InstallSignalHandlers() {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  sigset_t unblock;
  sigemptyset(&unblock);
  for (int signal : kStopSignals) {
    sigaction(signal, &stop, nullptr);
    sigaddset(&unblock, signal);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

// The handlers are the first code of ours the loader runs: an executable's pre-initialisers come
// before the initialisers of every shared library (SDL, the sound server's client, the C++
// library) and before our own static ones. So a stop signal in the first milliseconds is a stop
// like any other; only while the loader maps and links the libraries, when nothing of ours has
// run or been opened, does one still end the process by the signal itself.
[[gnu::used, gnu::section(".preinit_array")]] void (*g_installFirst)() = InstallSignalHandlers;

// The jobs that end before a game starts (--balance, --check-content, ...) have nothing to save:
// the signals do what they usually do, also one that came while the options were read.
void LeaveSignalsToTheSystem() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
  if (g_stopSignal) std::raise(g_stopSignal);
}

// Running out of memory ends the run with a line that says so and status 1, on any thread and
// also where the unwinding cannot go on (a library that allocates while it cleans up). Any other
// uncaught exception keeps the usual report and abort.
std::terminate_handler g_usualTerminate = nullptr;

[[noreturn]] void OnTerminate() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type && *type == typeid(std::bad_alloc)) {
    static const char line[] = "stampedo: out of memory; the run ends here, unsaved\n";
    const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);  // nothing to allocate
    (void)written;
    _exit(1);
  }
  if (g_usualTerminate) g_usualTerminate();
  std::abort();
}

void InstallOutOfMemoryHandler() { g_usualTerminate = std::set_terminate(OnTerminate); }

// `--notifications`: lists what is kept in the data folder, only reading, only our own files.
int ListNotifications() {
  const auto reminders = engine::ListScheduledIn(engine::DataDir());
  if (reminders.empty()) std::puts("No reminders are scheduled");
  for (const auto& r : reminders) std::puts(engine::DescribeNotification(r).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The last save, before the report so that a failure counts among its faults (the store's own
// line is the one fault). False when the run's settings could not be kept (a read-only save said
// so when it opened, and is no failure).
bool SaveAtExit() {
  if (engine::Store::Save() || engine::Store::IsReadOnly()) return true;
  std::fputs("stampedo: The run's settings were not saved (the reason is above)\n", stderr);
  return false;
}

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

// A command line that cannot be run: the reason and the usage, status 2.
int BadCommandLine(const std::string& why) {
  std::fprintf(stderr, "stampedo: %s\n%s", why.c_str(), app::HelpText().c_str());
  return 2;
}

// ---------------------------------------------------------------- set up

// The jobs that end before any game starts: bad options, --help, --notifications and
// --check-content. Returns the exit code when the process is to end here.
std::optional<int> EarlyExit(int argc, char** argv, app::Options& options, app::Replay& replay) {
  std::string error;
  if (!app::ParseOptions(argc, argv, options, error)) return BadCommandLine(error);
  if (options.help) {
    std::fputs(app::HelpText().c_str(), stdout);
    return 0;
  }
  const bool playing = options.balanceRuns == 0 && !options.listNotifications && !options.checkContent;
  if (!playing) LeaveSignalsToTheSystem();
  if (!options.replay.empty()) {
    if (!replay.Load(options.replay, error)) return Fail(error);
    options = replay.SessionOptions(options);
  }
  if (options.balanceRuns > 0) return app::RunBalance(options);
  if (!options.seedGiven) options.seed = app::FreshSeed();
  engine::Random::SetSeed(options.seed);
  game::FpsCounter::SetShown(options.fps);
  if (options.quality >= 0) engine::DeviceServices::GetInfo().PinQualityLevel(options.quality);
  if (!options.dataDir.empty()) engine::SetDataDir(options.dataDir);
  if (options.listNotifications) return ListNotifications();
  if (options.checkContent) return app::CheckContent();
  engine::Log::Info("Seed " + std::to_string(options.seed));  // `--seed N` plays this launch again
  return std::nullopt;
}

bool WantsPictures(const app::Options& options) { return !options.screenshot.empty() || !options.shotsDir.empty(); }

// Where the game draws: a window, an off-screen surface for pictures, or nothing (headless).
struct Drawing {
  engine::Renderer* renderer = nullptr;
  bool window = false;
};

// Starts the renderer the options ask for; nullopt, with `error` set, when it cannot draw.
std::optional<Drawing> StartDrawing(const app::Options& options, std::string& error) {
  Drawing out;
  if (options.headless && !WantsPictures(options)) {
    engine::Input::SetScreenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
    return out;
  }
  engine::RendererSettings rs;
  rs.window.width = options.width;
  rs.window.height = options.height;
  rs.window.offscreen = options.headless;
  if (!rs.window.offscreen && WantsPictures(options) && !HasDisplay()) {
    engine::Log::Warning("no display to open a window on: drawing off-screen");
    rs.window.offscreen = true;
  }
  out.renderer = &engine::Renderer::Start(rs);
  if (!out.renderer->Ready()) {
    error = out.renderer->Error() + (options.headless ? "" : " (--headless plays without a window)");
    return std::nullopt;
  }
  out.window = !rs.window.offscreen;
  const engine::Window* w = out.renderer->GetWindow();
  engine::Log::Info(std::string("Drawing ") + (out.window ? "in a window" : "off-screen") + " of " +
                    std::to_string(options.width) + "x" + std::to_string(options.height) +
                    (w && !w->Driver().empty() ? " (video driver " + w->Driver() + ")" : ""));
  return out;
}

// What the loop and the shut-down share.
struct Session {
  explicit Session(engine::Engine& e) : engine(e) {}
  engine::Engine& engine;
  Drawing drawing;
  app::Autopilot* autopilot = nullptr;
  app::Replay* replay = nullptr;      // --replay: the recording that drives the frames
  app::SessionRecorder recorder;      // --record, or the window's own recording
  std::string bootScene;  // build index 0
  int ran = 0;            // frames run
  Clock::time_point last;  // when the last windowed frame began
  double nextShot = 0.0;
  int shots = 0;
  bool lobbyDrawn = false;
  app::RunFacts Facts(const app::Options& options) const;
};

// What the report says of the run so far.
app::RunFacts Session::Facts(const app::Options& options) const {
  app::RunFacts facts;
  facts.frames = static_cast<std::uint64_t>(ran);
  facts.seed = options.seed;
  if (autopilot) {
    facts.runsStarted = autopilot->RunsStarted();
    facts.levelsCompleted = autopilot->LevelsCompleted();
    facts.levelsFailed = autopilot->LevelsFailed();
    facts.rageModes = autopilot->RageModes();
  }
  return facts;
}

// The running session, for the report a page asks for at any moment (stampedo_report below).
Session* g_session = nullptr;
const app::Options* g_options = nullptr;

// Everything between the options and the first frame. Returns 0, or the exit code of a failure.
int SetUp(Session& session, const app::Options& options) {
  engine::Engine& engine = session.engine;
  engine.SetAuthoringView(options.authoring);
  if (!game::RegisterScenes(engine) || engine.BuildList().empty())
    return Fail("the scene list in " + engine::ContentRoot() + " cannot be read (the reason is above)");
  // The boot scene, build index 0, brings up the game scene; --scene starts another one.
  const std::vector<std::string>& list = engine.BuildList();
  session.bootScene = list.front();
  const std::string first = options.scene.empty() ? list.front() : options.scene;
  if (std::find(list.begin(), list.end(), first) == list.end()) {
    std::string names;
    for (const std::string& n : list) names += (names.empty() ? "" : ", ") + n;
    return BadCommandLine("--scene: no scene '" + first + "' in the scene list (" + names + ")");
  }
  std::string error;
  if (auto drawing = StartDrawing(options, error)) session.drawing = *drawing;
  else if (const engine::Renderer* r = engine::Renderer::Find(); r && r->DriverBound().x > 0)
    return BadCommandLine("--size: " + error);  // a size this machine cannot draw, like one beyond the fixed bound
  else return Fail(error);
  if (!options.input.empty() && !engine::Input::LoadScriptFile(options.input))
    return Fail("the input script " + options.input + " was refused (the reason is above)");
  session.autopilot = options.autopilot ? &engine.AddSystem<app::Autopilot>() : nullptr;
  if (session.autopilot) {
    session.autopilot->StopAfterLevels(options.levels);
    session.autopilot->SetSteering(options.steer);
  }
  engine.AddSystem<app::RigWatch>();  // what the report's "rig": {"moving"} says
  engine.AddSystem<app::MemoryTrim>();
  if (!engine.LoadSceneNow(first)) return Fail("the scene " + first + " cannot be loaded (the reason is above)");
  if (session.drawing.window && !options.fixedStep) engine.UseWallClock(true);
  return 0;
}

// ---------------------------------------------------------------- the loop

// Runs one frame; false once the count is reached, the window closes, the game quits or a
// signal comes. A window's frames last as long as they really took (the engine bounds a stall);
// headless frames, and a window's with --fixed-step, are the fixed frame time, so a run replays
// exactly.
bool Frame(Session& session, const app::Options& options) {
  engine::Engine& engine = session.engine;
  engine::Renderer* renderer = session.drawing.renderer;
  const int frames = options.frames > 0 ? options.frames : (session.drawing.window ? 0 : 600);
  if ((frames != 0 && session.ran >= frames) || engine.QuitRequested() || g_stopSignal ||
      !engine::AssetLoader::Get().FailedScene().empty())
    return false;
  if (session.replay) {
    session.replay->Frame(engine);
  } else if (session.drawing.window && !options.fixedStep) {
    // Measured in the recording's unit, so that a recording holds the very lengths the game saw.
    const auto length = std::chrono::duration_cast<app::FrameTicks>(Clock::now() - session.last);
    session.last += length;
    engine.Frame(app::FrameSeconds(length.count()));
  } else {
    // A fast-forwarded window draws the last of its frames only; each one counts as a frame.
    for (int i = 1; i < options.fastForward && (frames == 0 || session.ran + 1 < frames) && !engine.QuitRequested(); ++i) {
      if (renderer) renderer->SkipDrawing(true);
      engine.Frame();
      ++session.ran;
    }
    if (renderer) renderer->SkipDrawing(false);
    engine.Frame();
  }
  ++session.ran;
  if (!session.lobbyDrawn && LobbyShown()) {
    session.lobbyDrawn = true;
    char line[96];
    std::snprintf(line, sizeof line, "First frame of the lobby %s %.1f ms after start", renderer ? "drawn" : "run",
                  MillisecondsSinceStart());
    engine::Log::Info(line);
  }
  // Pictures start with the lobby, or at once in a scene of our own without one (FreeRun).
  const bool picturesReady =
      session.lobbyDrawn || (!game::LobbyService::Instance() && engine.ActiveSceneName() != session.bootScene);
  if (renderer && !options.shotsDir.empty() && picturesReady && engine::Time::unscaledTime >= session.nextShot) {
    char name[32];
    std::snprintf(name, sizeof name, "/shot_%03d.png", ++session.shots);
    Screenshot(*renderer, options.shotsDir + name);
    session.nextShot = engine::Time::unscaledTime + options.shotEvery;
  }
  return true;
}

// ---------------------------------------------------------------- shut down

// The last screenshot, the save and the report. Returns the exit code.
int ShutDown(Session& session, const app::Options& options) {
  const bool stoppedBySignal =
      g_stopSignal != 0 || (session.replay && session.replay->StoppedBySignal(static_cast<std::uint64_t>(session.ran)));
  session.recorder.Finish(static_cast<std::uint64_t>(session.ran), stoppedBySignal);
  if (stoppedBySignal) engine::Log::Info("Stopped by a signal: saving and quitting");
  int status = 0;
  if (session.drawing.renderer && !options.screenshot.empty() && !Screenshot(*session.drawing.renderer, options.screenshot)) status = 1;
  const bool saved = SaveAtExit();
  if (!saved) status = 1;
  // A scene the game asked for cannot be read: the content cannot run as made.
  if (const std::string& scene = engine::AssetLoader::Get().FailedScene(); !scene.empty())
    status = Fail("the scene " + scene + " cannot be loaded from " + engine::ContentSceneFile(scene) +
                  " (the reason is above)");
  if (!options.report.empty()) {
    app::RunFacts facts = session.Facts(options);
    facts.quitBySignal = stoppedBySignal;
    facts.settingsSaved = saved;
    std::string error;
    if (!app::WriteReport(options.report, app::BuildReport(session.engine, facts), error)) {
      std::fprintf(stderr, "stampedo: %s\n", error.c_str());
      status = 1;
    }
  }
  if (session.autopilot) engine::Log::Info(app::Summary(session.engine, *session.autopilot));
  engine::Log::Info("Ran " + std::to_string(session.ran) + " frames");
  return status;
}

// Where the session's recording goes: --record names it; a window keeps its own in the save
// folder unless --no-record says not to. "" for none.
std::string RecordingPath(const app::Options& options, const Session& session) {
  if (!options.record.empty()) return options.record;
  if (!session.drawing.window || options.noRecord) return {};
  std::string error;
  if (auto path = app::NewSessionRecording(engine::DataDir() + "/recordings", error)) return *path;
  engine::Log::Warning("This session is not recorded: " + error);
  return {};
}

// Starts the session's recording after set-up; false when --record's file cannot be written
// (the window's own recording only warns).
bool StartRecording(Session& session, const app::Options& options, app::SessionStart start) {
  const std::string path = RecordingPath(options, session);
  if (path.empty()) return true;
  app::CaptureDevice(start);
  start.screen = engine::Input::ScreenSize();
  start.authoring = session.engine.AuthoringView();
  std::string error;
  if (session.recorder.Open(path, start, session.engine, error)) {
    // A window streams templates and scenes in as its loader thread reads them, so the frame
    // they arrive in would hang on the thread's speed; a recorded session takes each one at the
    // first frame boundary it is due at, waiting for the read there, as a headless run does.
    if (session.drawing.window) engine::AssetLoader::Get().SetWaitForReads(true);
    engine::Log::Info("Recording the session to " + path);
    return true;
  }
  if (!options.record.empty()) {
    Fail(error);
    return false;
  }
  engine::Log::Warning("This session is not recorded: " + error);
  return true;
}

// Set up, loop, shut down. The platform runs the loop: on the desktop it returns after the
// shut-down; in a browser it never returns, and the page goes on drawing frames.
// What the frames use, alive until the loop has ended: a browser's loop runs on after Play has
// returned to the page (engine/platform), so none of it may live in Play's own stack frame.
struct Game {
  app::Options options;
  app::Replay replay;
  std::optional<engine::Engine> engine;
  std::optional<Session> session;
  int status = 0;
};

int Play(int argc, char** argv) {
  static std::unique_ptr<Game> game;
  game = std::make_unique<Game>();
  Game* g = game.get();
  app::Options& options = g->options;
  app::Replay& replay = g->replay;
  if (const auto code = EarlyExit(argc, argv, options, replay)) return *code;
  if (!options.shotsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.shotsDir, ec);
    if (ec) return Fail("cannot make " + options.shotsDir + ": " + ec.message());
  }
  // The text's glyph atlas takes a while to bake; a worker bakes it while the window opens and
  // the scenes load, and the first frame with text waits for it only if it is not done yet.
  if (!options.headless || WantsPictures(options)) engine::platform::RunInBackground([] { engine::Font::Default(); });

  engine::EngineSettings settings;
  settings.headless = options.headless;
  engine::Engine& engine = g->engine.emplace(settings);
  Session& session = g->session.emplace(engine);
  // What a recorded session starts from, read before the first scene reads or changes it (a
  // window may be recorded, headless runs only with --record).
  const bool replaying = !options.replay.empty();
  if (replaying) replay.RestoreSettings();
  std::optional<app::SessionStart> start;
  if (!replaying && (!options.record.empty() || !options.headless)) start = app::CaptureStart(options);
  if (const int failed = SetUp(session, options)) return failed;
  if (replaying) {
    session.replay = &replay;
    replay.Begin(engine);
  } else if (start && !StartRecording(session, options, *start)) {
    return 1;
  }
  g_session = &session;
  g_options = &options;
  session.last = Clock::now();
  engine::platform::RunLoop([g] { return Frame(*g->session, g->options); },
                            [g] { g->status = ShutDown(*g->session, g->options); });
  // Only the desktop comes back here, with the loop over.
  g_session = nullptr;
  g_options = nullptr;
  const int status = g->status;
  game.reset();
  return status;
}

}  // namespace

// The report of the run so far, as --report would write it now; what a page's
// window.stampedo.report() returns. "" before the game has started.
extern "C" const char* stampedo_report() {
  static std::string text;
  text.clear();
  if (g_session && g_options) text = app::BuildReport(g_session->engine, g_session->Facts(*g_options)).dump(2) + "\n";
  return text.c_str();
}

int main(int argc, char** argv) {
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);  // the handlers above are the game's
  // Every line goes to standard output or the log file; kept in memory as well, a long session's
  // lines would add up to megabytes that nothing reads.
  engine::Log::Capture(false);
  InstallOutOfMemoryHandler();
  try {
    return Play(argc, argv);
  } catch (const std::bad_alloc&) {
    // Out of memory is what it is, not a bad file: say so and fail, rather than abort.
    std::fputs("stampedo: out of memory\n", stderr);
    return 1;
  }
}
