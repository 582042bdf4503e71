// The balance report: for each level template 0 to 9, a number of seeded autopilot runs of one
// level each, played headless by copies of this executable, several at once; then a table of the
// damage reached against the template's target, and optionally the same as JSON.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"

namespace app {

// One finished run, as its report tells it.
struct BalanceRun {
  int templateIndex = 0;
  int target = 0;
  int damage = 0;
  bool met = false;       // the level was completed
  int rageModes = 0;
  int peopleFallen = 0;
  int propsSmashed = 0;
};

// The figures of one template's runs.
struct BalanceRow {
  int templateIndex = 0;
  int target = 0;
  int runs = 0;
  int met = 0;
  int damageMin = 0, damageMedian = 0, damageMax = 0;  // the median of an even count is the lower middle
  int rageModes = 0, peopleFallen = 0, propsSmashed = 0;  // totals over the runs
};

// Reads one run from a run report; false when the report lacks what the table needs.
bool ReadBalanceRun(const nlohmann::json& report, int templateIndex, BalanceRun& out);
// The rows for templates 0 to 9 (a template with no finished run has runs 0).
std::vector<BalanceRow> Summarise(const std::vector<BalanceRun>& runs);
std::string FormatTable(const std::vector<BalanceRow>& rows);
nlohmann::json BalanceJson(const std::vector<BalanceRow>& rows);

// Plays the runs and prints the table; the exit code (0, or 1 when runs could not be played).
int RunBalance(const Options& options);

}  // namespace app
