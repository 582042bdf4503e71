#!/usr/bin/env bash
# A phone-class measure: the busiest moment (bench_smash) and an autopilot session of
# STAMPEDO_BENCH_LEVELS levels (bench_session, default 20) on one core held to a quarter of its
# speed, with the frame time distribution of each (mean, p95, p99, worst). Goal: every frame
# inside 16.7 ms.
#
#   scripts/phone_bench.sh [BUILD_DIR] [CORE] [-- LABEL COMMAND...]   # as root; defaults: build, core 0
#
# The browser build (build-web/, from scripts/web.sh) is measured on the same held core too, when it
# is there and PHONE_WEB is not 0: headless chromium plays an autopilot run of PHONE_WEB_FRAMES
# frames (default 300; seed PHONE_WEB_SEED, default 3) in a phone's viewport, and the page's
# main-loop steps are timed by the wall clock: every frame of the run, and the frames in rage mode
# as its busiest moment (when the run reaches one). Only the page's renderer processes are held:
# chromium starts each of them through a small wrapper (--renderer-cmd-prefix) that puts it in the
# group and pins it to the core before it runs, so the one running the game's WebAssembly (the
# others show blank pages) has a phone's CPU. The GPU process, whose software rasteriser does what
# a phone's GPU would, the browser's own process and the benchmark's driver stay outside, and so
# does the server of the page, as a web host would be.
#
# A second target (the browser build, say) is measured on the same held core after the desktop
# figures: everything after `--` is a label and a command, run inside the group and pinned like the
# benchmarks (its child processes inherit both). The command prints its frame times in the
# benchmarks' counter form, `PREFIX_mean_ms=`, `PREFIX_p95_ms=`, `PREFIX_p99_ms=` and
# `PREFIX_max_ms=`, one line per PREFIX among `busy_wall`, `busy`, `wall` and `cpu` that it
# measures; whatever else it prints is shown as it is.
#
# The core is held back by a control group of its own, made here and removed at the end: on
# cgroup v2 `cpu.max` "QUOTA PERIOD", on the v1 cpu controller `cpu.cfs_quota_us` and
# `cpu.cfs_period_us`, a quarter of each period (PHONE_SHARE_PERCENT, default 25; PHONE_PERIOD_US,
# default 4000: a short period, so that a frame is slowed evenly instead of stopped for long
# stretches). The process is pinned to CORE with taskset, so the quota is a quarter of one core.
# The wall-clock figures (`*_wall_*`) are the phone's; the CPU ones are what the same frames cost
# unhindered, and their ratio shows the hold (about 4). The control group's throttle count is
# printed at the end as the proof that the hold acted.
set -euo pipefail

build=${1:-build}
core=${2:-0}
second=()
if [ $# -gt 2 ]; then
  [ "$3" = "--" ] && [ $# -ge 5 ] || { echo "phone_bench: a second target is given as -- LABEL COMMAND..." >&2; exit 2; }
  second=("${@:4}")
fi
share=${PHONE_SHARE_PERCENT:-25}
period=${PHONE_PERIOD_US:-4000}
quota=$((period * share / 100))
[ "$quota" -ge 1000 ] || { echo "phone_bench: a quota under 1000 us is refused by the kernel; raise PHONE_PERIOD_US" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "phone_bench: making a control group needs root" >&2; exit 2; }
for b in bench_smash bench_session; do
  [ -x "$build/$b" ] || { echo "phone_bench: $build/$b is missing (scripts/build.sh release)" >&2; exit 2; }
done

name="stampedo-phone-$$"
if [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw cpu /sys/fs/cgroup/cgroup.controllers; then
  group=/sys/fs/cgroup/$name
  mkdir "$group"
  echo "$quota $period" > "$group/cpu.max"
  hold="cgroup v2 cpu.max \"$(cat "$group/cpu.max")\""
elif [ -d /sys/fs/cgroup/cpu ] && [ -f /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
  group=/sys/fs/cgroup/cpu/$name
  mkdir "$group"
  echo "$period" > "$group/cpu.cfs_period_us"
  echo "$quota" > "$group/cpu.cfs_quota_us"
  hold="cgroup v1 cpu.cfs_quota_us $(cat "$group/cpu.cfs_quota_us") of cpu.cfs_period_us $(cat "$group/cpu.cfs_period_us")"
else
  echo "phone_bench: no cpu controller under /sys/fs/cgroup" >&2
  exit 2
fi
# The group goes at the end whatever happens; only this script's own processes are ever in it.
cleanup() { rmdir "$group" 2>/dev/null || true; }
trap cleanup EXIT

echo "Held: core $core at $share% ($hold)"
# Runs a command inside the group, pinned to the core.
held() { sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' held "$group" taskset -c "$core" "$@"; }

# A counter's value by its whole name: `wall_mean_ms` is not read out of `busy_wall_mean_ms`.
counter() { grep -oE "(^|[^A-Za-z_])$1=[0-9.e+-]*[kmu]?" | head -1 | cut -d= -f2; }
line() {  # name, output, counter prefix
  local out=$2 p=$3
  printf '%-34s mean %8s  p95 %8s  p99 %8s  worst %8s ms\n' "$1" \
    "$(counter "${p}_mean_ms" <<<"$out")" "$(counter "${p}_p95_ms" <<<"$out")" \
    "$(counter "${p}_p99_ms" <<<"$out")" "$(counter "${p}_max_ms" <<<"$out")"
}

smash=$(held "$build/bench_smash" 2>&1)
session=$(held "$build/bench_session" 2>&1)

echo
echo "Busiest moment (rage through 30 people and 40 props; score $(counter score <<<"$smash"), fallen $(counter fallen <<<"$smash"))"
line "  held core, wall clock" "$smash" busy_wall
line "  its CPU time" "$smash" busy
line "  quiet frames, held, wall clock" "$smash" quiet_wall
echo "Autopilot session ($(counter levels <<<"$session") levels, $(counter frames <<<"$session") frames, faults $(counter faults <<<"$session"))"
line "  held core, wall clock" "$session" wall
line "  its CPU time" "$session" cpu
echo "  worst of each phase, held (ms):" \
  "$(grep -o 'worst_[A-Za-z]*_ms=[0-9.e+-]*[kmu]\?' <<<"$session" | sed 's/worst_//; s/_ms=/ /' | tr '\n' ';' | sed 's/;/; /g')"
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build-web
if [ "${PHONE_WEB:-1}" != 0 ] && [ -f "$web/stampedo.wasm" ] && [ -d "$root/tests/web/node_modules/playwright-core" ]; then
  log=$(mktemp)
  python3 "$root/scripts/serve_web.py" "$web" --port 0 --quiet > "$log" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null; rm -f "$log"; cleanup' EXIT
  for _ in $(seq 100); do grep -q 'http://' "$log" && break; sleep 0.1; done
  url=$(grep -o 'http://[^ ]*' "$log" | head -1)
  frames=${PHONE_WEB_FRAMES:-300}
  # Each renderer process enters the group and the core before it starts (chromium passes its own
  # command line after the wrapper's name).
  wrapper=$(mktemp)
  printf '#!/bin/sh\necho $$ > "%s/cgroup.procs"\nexec taskset -c %s "$@"\n' "$group" "$core" > "$wrapper"
  chmod +x "$wrapper"
  trap 'kill "$server" 2>/dev/null; rm -f "$log" "$wrapper"; cleanup' EXIT
  page=$(STAMPEDO_RENDERER_PREFIX=$wrapper node "$root/tests/web/bench.mjs" "$url" "${PHONE_WEB_SEED:-3}" "$frames" --frame-times 2>&1) ||
    { echo "phone_bench: the browser build's run failed:" >&2; echo "$page" >&2; exit 1; }
  echo "Browser build (build-web/, headless chromium, the page's renderer held, its GPU process not; an autopilot run of $(counter wall_frames <<<"$page") frames)"
  line "  held core, wall clock" "$page" wall
  if [ -n "$(counter busy_wall_mean_ms <<<"$page")" ]; then
    line "  its rage mode, held, wall clock" "$page" busy_wall
  else
    echo "  (no rage mode in these frames: PHONE_WEB_FRAMES longer reaches one)"
  fi
fi
if [ ${#second[@]} -gt 0 ]; then
  label=${second[0]}
  other=$(held "${second[@]:1}" 2>&1) || { echo "phone_bench: $label failed:" >&2; echo "$other" >&2; exit 1; }
  echo "$label"
  shown=0
  for p in busy_wall busy wall cpu; do
    [ -n "$(counter "${p}_mean_ms" <<<"$other")" ] || continue
    line "  $p" "$other" "$p"
    shown=1
  done
  [ "$shown" = 1 ] || sed 's/^/  /' <<<"$other"
fi
if [ -f "$group/cpu.stat" ]; then
  echo "Throttled: $(grep -E 'nr_throttled|throttled_(usec|time)' "$group/cpu.stat" | tr '\n' ' ')"
fi
