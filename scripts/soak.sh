#!/usr/bin/env bash
# Soak test: scripts/soak.sh LEVELS
# Builds the game in the sanitizer flavour (address + undefined behaviour, optimised), lets the
# autopilot play LEVELS levels headless in one process on a throw-away save, and prints the levels
# played, the faults logged, the sanitizer reports (LeakSanitizer's included, run at exit), the
# resident memory at the start, every 100 levels and at the end, and the wall time.
# Memory is flat when the end is at most SOAK_MEMORY_MARGIN percent (default 10) above the
# reading after the first 100 levels: those fill the allocator's caches and the sanitizer's
# quarantine (the start is far below), so a run of 100 levels or fewer is too short to judge.
# The exit code is 0 only when every level was played with no fault, no sanitizer report and
# memory that is flat or not judged.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-}
if ! [[ "$levels" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/soak.sh LEVELS   (a whole number of levels, 1 or more)" >&2
  exit 2
fi
margin=${SOAK_MEMORY_MARGIN:-10}
if ! [[ "$margin" =~ ^[0-9]+$ ]]; then
  echo "soak.sh: SOAK_MEMORY_MARGIN must be a whole number of percent, not '$margin'" >&2
  exit 2
fi
STAMPEDO_JOBS=${STAMPEDO_JOBS:-3} scripts/build.sh sanitize stampedo >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/log.txt"
started=$(date +%s)
set +e
HOME="$work" XDG_DATA_HOME="$work" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  build-asan/stampedo --headless --autopilot --levels "$levels" --seed 1 --data-dir "$work/save" \
  --report "$work/report.json" >"$log" 2>&1
status=$?
set -e
seconds=$(($(date +%s) - started))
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
# The autopilot's lines "Autopilot: resident memory WHEN N kB", in the order logged.
readings=$(sed -nE 's/.*Autopilot: resident memory (.*) ([0-9]+) kB.*/\1=\2/p' "$log")
kb() { sed -n "s/^$1=//p" <<<"$readings" | head -1; }
start=$(kb 'at the start')
end=$(kb 'at the end')
base=$(kb 'after 100 levels')
echo "levels played:      $played of $levels"
echo "faults:             $faults"
echo "sanitizer reports:  $reports"
echo "resident memory:    ${start:-?} kB at the start, ${end:-?} kB at the end"
while IFS='=' read -r when value; do
  [[ "$when" == after* ]] && printf '  %-18s%s kB\n' "$when:" "$value"
done <<<"$readings"
flat=no
if ((levels <= 100)); then
  flat="not judged"
  echo "memory growth:      not judged (the first 100 levels fill the caches; play more)"
elif [[ -n "$base" && -n "$end" ]]; then
  growth=$((end - base))
  if ((growth * 100 <= base * margin)); then flat=yes; fi
  echo "memory growth:      $growth kB from after 100 levels to the end ($(python3 -c "print(f'{100 * $growth / $base:+.1f}')")%; flat up to +$margin%): $flat"
else
  echo "memory growth:      ? (a resident memory line is missing): no"
fi
echo "wall time:          $((seconds / 60)) min $((seconds % 60)) s ($(python3 -c "print(f'{$seconds / max($played, 1):.2f}')") s a level)"
echo "exit code:          $status"
if [[ "$reports" != 0 ]]; then
  grep -m5 -A12 -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log" >&2 || true
fi
if [[ $status == 0 && "$reports" == 0 && "$faults" == 0 && "$played" == "$levels" && $flat != no ]]; then
  exit 0
fi
# The throw-away folder goes; the game's log of a failed soak stays for the hunt.
kept=$(mktemp "${TMPDIR:-/tmp}/stampedo-soak-XXXXXX.log")
cp "$log" "$kept"
echo "the game's log:     $kept" >&2
exit 1
