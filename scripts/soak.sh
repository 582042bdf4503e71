#!/usr/bin/env bash
# Soak test: scripts/soak.sh LEVELS
# Builds the sanitizer flavour (address + undefined behaviour), lets the autopilot play LEVELS
# levels headless in one process on a throw-away save, and prints the levels played, the fault
# lines logged, the sanitizer reports and the resident memory at the start and at the end.
# The exit code is 0 only when every level was played with no fault and no sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-}
if ! [[ "$levels" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/soak.sh LEVELS   (a whole number of levels, 1 or more)" >&2
  exit 2
fi
STAMPEDO_JOBS=${STAMPEDO_JOBS:-3} scripts/build.sh sanitize >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/log.txt"
set +e
HOME="$work" XDG_DATA_HOME="$work" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  build-asan/stampedo --headless --autopilot --levels "$levels" --seed 1 --data-dir "$work/save" \
  --report "$work/report.json" >"$log" 2>&1
status=$?
set -e
reports=$(grep -cE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log" || true)
played=0
faults="?"
if [[ -f "$work/report.json" ]]; then
  read -r played faults < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
a = r.get("autopilot") or {}
print(a.get("levelsCompleted", 0) + a.get("levelsFailed", 0), r.get("faults", "?"))' "$work/report.json")
fi
memory() { grep -m1 "Autopilot: resident memory $1" "$log" | grep -oE '[0-9]+ kB' || echo "?"; }
echo "levels played:      $played of $levels"
echo "faults:             $faults"
echo "sanitizer reports:  $reports"
echo "resident memory:    $(memory 'at the start') at the start, $(memory 'at the end') at the end"
echo "exit code:          $status"
if [[ "$reports" != 0 ]]; then
  grep -m5 -A12 -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log" >&2 || true
fi
[[ $status == 0 && "$reports" == 0 && "$faults" == 0 && "$played" == "$levels" ]]
