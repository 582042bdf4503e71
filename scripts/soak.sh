#!/usr/bin/env bash
# Soak test: scripts/soak.sh LEVELS
# Builds the game in the sanitizer flavour (address + undefined behaviour, optimised; or, with
# SOAK_FLAVOUR=release, the optimised build players run, about four times as fast), lets the
# autopilot play LEVELS levels headless in one process on a throw-away save, and prints the levels
# played, the faults logged, the sanitizer reports (LeakSanitizer's included, run at exit), the
# resident memory at the start, every 100 levels and at the end, and the wall time.
# Memory is judged from the reading after the first 100 levels on: those fill the allocator's
# caches and the sanitizer's quarantine (the start is far below), so a run of 100 levels or fewer
# is too short to judge. It is flat when the end is at most SOAK_MEMORY_MARGIN percent (default
# 10) above that reading and, in a run of more than 200 levels, its trend (the least-squares
# growth per 100 levels over the readings from 100 levels to the end) is at most
# SOAK_GROWTH_LIMIT kB (default 100): a small growth every hundred levels adds up in a long
# session even while the end stays within the margin.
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
limit=${SOAK_GROWTH_LIMIT:-100}
if ! [[ "$limit" =~ ^[0-9]+$ ]]; then
  echo "soak.sh: SOAK_GROWTH_LIMIT must be a whole number of kB per 100 levels, not '$limit'" >&2
  exit 2
fi
flavour=${SOAK_FLAVOUR:-sanitize}
case "$flavour" in
  sanitize) game=build-asan/stampedo ;;
  release) game=build/stampedo ;;
  *) echo "soak.sh: SOAK_FLAVOUR must be sanitize or release, not '$flavour'" >&2; exit 2 ;;
esac
STAMPEDO_JOBS=${STAMPEDO_JOBS:-3} scripts/build.sh "$flavour" stampedo >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/log.txt"
started=$(date +%s)
set +e
HOME="$work" XDG_DATA_HOME="$work" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
  "$game" --headless --autopilot --levels "$levels" --seed 1 --data-dir "$work/save" \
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
echo "build:              $flavour"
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
  within=no
  if ((growth * 100 <= base * margin)); then within=yes; fi
  echo "memory growth:      $growth kB from after 100 levels to the end ($(python3 -c "print(f'{100 * $growth / $base:+.1f}')")%; flat up to +$margin%): $within"
  # The trend: each reading from 100 levels on (the end at the levels played) against its level.
  trend=$(python3 - "$limit" "$played" "$readings" <<'PY'
import re, sys
limit, played = int(sys.argv[1]), int(sys.argv[2])
points = []
for line in sys.argv[3].splitlines():
    when, _, kb = line.strip().rpartition("=")
    m = re.fullmatch(r"after (\d+) levels", when)
    if m and int(m.group(1)) >= 100:
        points.append((int(m.group(1)), int(kb)))
    elif when == "at the end" and played > 0 and all(played > x for x, _ in points):
        points.append((played, int(kb)))
if len(points) < 3:
    print("not judged (fewer than three readings from 100 levels on; play more than 200 levels)")
    sys.exit(0)
n = len(points)
mx = sum(x for x, _ in points) / n
my = sum(y for _, y in points) / n
slope = sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)
steps = ", ".join(f"{b - a:+d}" for (_, a), (_, b) in zip(points, points[1:]))
print(f"{100 * slope:+.0f} kB per 100 levels (steps {steps} kB; flat up to +{limit}): "
      + ("yes" if 100 * slope <= limit else "no"))
PY
)
  echo "memory trend:       $trend"
  if [[ $within == yes && $trend != *": no" ]]; then flat=yes; fi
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
