#include "app/balance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "app/report.h"
#include "engine/store/store.h"
#include "game/flow/level_controller.h"
#include "game/flow/stored_settings.h"

extern char** environ;

namespace app {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kTemplates = game::LevelController::kOrderedLevels;
constexpr int kFrameGuard = 60 * 60 * 4;  // a run that has not ended after four minutes is stopped

// Copies of the game at once: STAMPEDO_JOBS, else half the cores; never more than 4, as the
// machine is shared with builds and other runs.
constexpr int kMaxJobs = 4;

// Text that atoi reads as 0 or less falls through to the core count. STAMPEDO_JOBS=8 gives 4;
// without it 6 cores give 3, and an unknown core count, reported as 0, is raised to 1.
int Jobs() {
  if (const char* env = std::getenv("STAMPEDO_JOBS")) {
    const int n = std::atoi(env);
    if (n > 0) return std::min(n, kMaxJobs);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(hw / 2), 1, kMaxJobs);
}

// Resolves the running executable through Linux's /proc; an empty string means failure, which
// RunBalance tests before it queues anything.
std::string SelfPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

struct Job {
  int templateIndex = 0;
  std::uint32_t seed = 0;
  fs::path dir;
  // Filled in by Start; RunBalance matches it against the pid that waitpid returns.
  pid_t pid = -1;
};

// A fresh save that starts at level `templateIndex`, which plays that template.
bool PrepareSave(const fs::path& dir, int templateIndex) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !engine::Store::Open(dir.string())) return false;
  engine::Store::SetInt(game::keys::mLevel, templateIndex);
  const bool saved = engine::Store::Save();
  // Closed even when Save failed, so that the next job can open the store on its own folder.
  engine::Store::Close();
  return saved;
}

bool Start(const std::string& self, Job& job, bool steer) {
  const std::string seed = std::to_string(job.seed);
  const std::string frames = std::to_string(kFrameGuard);
  const std::string dataDir = job.dir.string();
  const std::string report = (job.dir / "report.json").string();
  const std::string log = (job.dir / "log.txt").string();
  std::vector<std::string> args = {self,      "--headless", "--autopilot", "--levels", "1",      "--frames",
                                   frames,    "--seed",     seed,          "--data-dir", dataDir, "--report", report};
  // Must come before argv is built: argv points into the strings of args, and growing args
  // afterwards could leave those pointers dangling.
  if (!steer) args.push_back("--no-steer");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // After the open, so that stderr follows stdout into log.txt; the other way round it would stay
  // on the parent's terminal.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // Returns an error number instead of setting errno. Success only means a child exists; how it
  // fared is known once it is waited for.
  const int rc = posix_spawn(&job.pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

// Adds up the integer counts and skips other values: counts of 3, 2.5 and 4 give 7. Anything but
// an object gives 0.
int Total(const json& smashed) {
  int sum = 0;
  if (smashed.is_object())
    for (const auto& [what, n] : smashed.items())
      if (n.is_number_integer()) sum += n.get<int>();
  return sum;
}

}  // namespace

bool ReadBalanceRun(const json& report, int templateIndex, BalanceRun& out) {
  const json* damage = report.contains("damage") ? &report["damage"] : nullptr;
  if (!damage || !damage->is_object() || !(*damage)["score"].is_number_integer() ||
      !(*damage)["target"].is_number_integer())
    return false;
  out.templateIndex = templateIndex;
  out.damage = (*damage)["score"].get<int>();
  out.target = (*damage)["target"].get<int>();
  // Taken from the reported outcome, not from comparing damage with target.
  out.met = report.value("outcome", std::string()) == "completed";
  const json autopilot = report.value("autopilot", json::object());
  // value() throws on anything but an object, hence the check first.
  out.rageModes = autopilot.is_object() ? autopilot.value("rageModes", 0) : 0;
  out.peopleFallen = report.value("peopleFallen", 0);
  out.propsSmashed = Total(report.value("smashed", json::object()));
  return true;
}

std::vector<BalanceRow> Summarise(const std::vector<BalanceRun>& runs) {
  std::vector<BalanceRow> rows(kTemplates);
  std::map<int, std::vector<int>> damage;
  // Every row gets its index up front, so a template without runs still shows up, with zeros.
  for (int t = 0; t < kTemplates; ++t) rows[static_cast<std::size_t>(t)].templateIndex = t;
  for (const BalanceRun& run : runs) {
    if (run.templateIndex < 0 || run.templateIndex >= kTemplates) continue;
    BalanceRow& row = rows[static_cast<std::size_t>(run.templateIndex)];
    // The last run's target stands for the row, which takes all runs of a template to share one.
    row.target = run.target;
    ++row.runs;
    row.met += run.met ? 1 : 0;
    row.rageModes += run.rageModes;
    row.peopleFallen += run.peopleFallen;
    row.propsSmashed += run.propsSmashed;
    damage[run.templateIndex].push_back(run.damage);
  }
  // A template enters the map with its first run, so values is never empty here and front() and
  // back() are valid.
  for (auto& [t, values] : damage) {
    std::sort(values.begin(), values.end());
    BalanceRow& row = rows[static_cast<std::size_t>(t)];
    row.damageMin = values.front();
    row.damageMax = values.back();
    // Four sorted values 10, 20, 30, 40 give index 1, so 20; five give index 2, the true middle.
    row.damageMedian = values[(values.size() - 1) / 2];
  }
  return rows;
}

std::string FormatTable(const std::vector<BalanceRow>& rows) {
  std::string out =
      "template  target  runs  damage min / median / max   met     rage/run  fallen/run  smashed/run\n";
  char line[160];
  for (const BalanceRow& r : rows) {
    // A divisor of 1 keeps a row without runs at 0.0 instead of dividing by zero; being a double,
    // it also keeps the fractions of the averages.
    const double n = r.runs > 0 ? r.runs : 1;
    std::snprintf(line, sizeof line, "%8d  %6d  %4d  %7d / %6d / %6d   %5.0f%%  %8.1f  %10.1f  %11.1f\n", r.templateIndex,
                  r.target, r.runs, r.damageMin, r.damageMedian, r.damageMax, r.runs > 0 ? 100.0 * r.met / r.runs : 0.0,
                  r.rageModes / n, r.peopleFallen / n, r.propsSmashed / n);
    out += line;
  }
  return out;
}

// Writes totals as they are, where the table prints a percentage and averages per run.
json BalanceJson(const std::vector<BalanceRow>& rows) {
  json templates = json::array();
  for (const BalanceRow& r : rows)
    templates.push_back({{"template", r.templateIndex},
                         {"target", r.target},
                         {"runs", r.runs},
                         {"met", r.met},
                         {"damage", {{"min", r.damageMin}, {"median", r.damageMedian}, {"max", r.damageMax}}},
                         {"rageModes", r.rageModes},
                         {"peopleFallen", r.peopleFallen},
                         {"propsSmashed", r.propsSmashed}});
  return json{{"templates", templates}};
}

int RunBalance(const Options& options) {
  const std::string self = SelfPath();
  if (self.empty()) {
    std::fprintf(stderr, "stampedo: --balance cannot find its own executable\n");
    return 1;
  }
  std::error_code ec;
  const fs::path root = fs::temp_directory_path(ec) / ("stampedo-balance-" + std::to_string(getpid()));
  std::vector<Job> pending;
  for (int t = 0; t < kTemplates; ++t)
    for (int s = 1; s <= options.balanceRuns; ++s) {
      // Appended, not "t" + std::to_string(...): GCC 12 warns falsely on that (its bug 105329).
      std::string folder(1, 't');
      folder += std::to_string(t);
      folder += "-s";
      folder += std::to_string(s);
      pending.push_back({t, static_cast<std::uint32_t>(s), root / folder, -1});
    }
  std::reverse(pending.begin(), pending.end());  // taken from the back: template 0 first

  const int jobs = Jobs();
  const std::size_t total = pending.size();
  std::vector<Job> running;
  std::vector<BalanceRun> runs;
  int failures = 0;
  std::size_t done = 0;
  std::fprintf(stderr, "balance: %zu runs%s, %d at a time\n", total, options.steer ? "" : " without steering", jobs);
  while (!pending.empty() || !running.empty()) {
    while (!pending.empty() && static_cast<int>(running.size()) < jobs) {
      Job job = pending.back();
      pending.pop_back();
      if (!PrepareSave(job.dir, job.templateIndex) || !Start(self, job, options.steer)) {
        std::fprintf(stderr, "\nbalance: template %d seed %u could not be started\n", job.templateIndex, job.seed);
        ++failures;
        ++done;
        continue;
      }
      running.push_back(job);
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) break;
    auto it = std::find_if(running.begin(), running.end(), [&](const Job& j) { return j.pid == pid; });
    if (it == running.end()) continue;
    const Job job = *it;
    running.erase(it);
    ++done;
    BalanceRun run;
    std::ifstream in(job.dir / "report.json");
    const json report = json::parse(in, nullptr, false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.is_discarded() ||
        !ReadBalanceRun(report, job.templateIndex, run)) {
      std::fprintf(stderr, "\nbalance: template %d seed %u did not finish (its log: %s)\n", job.templateIndex, job.seed,
                   (job.dir / "log.txt").c_str());
      ++failures;
    } else {
      runs.push_back(run);
    }
    std::fprintf(stderr, "\rbalance: %zu of %zu runs done (template %d)   ", done, total, job.templateIndex);
  }
  std::fprintf(stderr, "\n");
  const auto rows = Summarise(runs);
  std::fputs(FormatTable(rows).c_str(), stdout);
  int status = failures > 0 ? 1 : 0;
  if (!options.report.empty()) {
    std::string error;
    if (!WriteReport(options.report, BalanceJson(rows), error)) {
      std::fprintf(stderr, "stampedo: %s\n", error.c_str());
      status = 1;
    }
  }
  // The logs of runs that did not finish stay for a look.
  if (failures == 0) fs::remove_all(root, ec);
  return status;
}

}  // namespace app
