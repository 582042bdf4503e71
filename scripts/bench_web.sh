#!/usr/bin/env bash
# Measures the browser build against the desktop build (a benchmark, not a test): one autopilot
# run each with the same seed and frame count, both drawing with a software rasteriser (the
# desktop in a window under Xvfb, the page in headless chromium). Prints:
#   - per-frame CPU time from each run's frame profile, mean and worst (goal: the web within 2x),
#     and the mean without the drawing phase (where the two rasterisers differ), phase by phase;
#   - whether the page's run ended as the desktop's did (its report, timings and the save's
#     bookkeeping aside): the same seed must play the same game;
#   - the bytes a first visit downloads, gzip-compressed as a web server sends them (goal: < 2 MB);
#   - navigation to the lobby's first frame in headless chromium, the median of LOADS fresh visits
#     (goal: under 2 s), and where the first visit's time went.
# With --against FOLDER, a second browser build (another checkout's build-web/, say main's) is
# measured the same way in the same run, and each figure is shown beside it as a ratio.
# usage: scripts/bench_web.sh [--against FOLDER] [SEED] [FRAMES] [LOADS]
set -euo pipefail
cd "$(dirname "$0")/.."
against=
if [ "${1:-}" = --against ]; then
  against=$(realpath "${2:?--against needs a folder}")
  shift 2
  [ -f "$against/stampedo.wasm" ] || { echo "bench_web: $against holds no browser build" >&2; exit 2; }
fi
seed=${1:-3}
frames=${2:-1800}
loads=${3:-5}
scripts/build.sh release stampedo >/dev/null
scripts/web.sh >/dev/null
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --ignore-scripts)
work=$(mktemp -d)
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null; done; rm -rf "$work"' EXIT
# Serves a folder on a port of its own (each build an origin of its own); its address goes to
# `served`. Called in this shell, not in a command substitution, so that the server is in
# `servers` and goes at the end.
serve() {
  local log=$work/server-${#servers[@]}.log
  python3 scripts/serve_web.py "$1" --port 0 --quiet > "$log" 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do grep -q 'http://' "$log" && break; sleep 0.1; done
  served=$(grep -o 'http://[^ ]*' "$log" | head -1)
}
serve build-web
url=$served

xvfb-run -a -s "-screen 0 540x960x24" ./build/stampedo --autopilot --seed "$seed" --frames "$frames" --quality 0 --fixed-step \
  --data-dir "$work/save" --report "$work/desktop.json" > "$work/desktop.log" 2>&1
node tests/web/bench.mjs "$url" "$seed" "$frames" "$loads" > "$work/web.json"
if [ -n "$against" ]; then
  serve "$against"
  node tests/web/bench.mjs "$served" "$seed" "$frames" "$loads" > "$work/against.json"
fi
python3 - "$work/desktop.json" "$work/web.json" build-web "$against" "$work/against.json" <<'PY'
import gzip, json, os, sys
desktop = json.load(open(sys.argv[1]))
runs = [("web", json.load(open(sys.argv[2])), sys.argv[3])]
if sys.argv[4]:
    runs.append(("against", json.load(open(sys.argv[5])), sys.argv[4]))
    print("this build: build-web/; against: %s" % sys.argv[4])

def own(profile):
    # The frame's CPU includes handing the picture to GL: on the desktop Mesa's software rasteriser
    # draws it there and then, in the game's own thread; the browser's draws it in its GPU process,
    # outside the page's clock. The game's own work leaves the drawing phase out on both sides.
    return profile["frame"]["meanMs"] - profile["drawing"]["meanMs"]

def ratio(a, b):
    return a / max(b, 1e-9)

d = desktop["profile"]
print("per-frame CPU, ms      mean    worst   without drawing")
print("  desktop          %7.2f  %7.2f  %7.2f" % (d["frame"]["meanMs"], d["frame"]["maxMs"], own(d)))
for name, run, _ in runs:
    w = run["report"]["profile"]
    print("  %-8s         %7.2f  %7.2f  %7.2f   (%.2fx the desktop's; goal: within 2x)" % (
        name, w["frame"]["meanMs"], w["frame"]["maxMs"], own(w), ratio(own(w), own(d))))
if len(runs) == 2:
    a, b = runs[0][1]["report"]["profile"], runs[1][1]["report"]["profile"]
    print("  web / against: without drawing %.2fx, worst %.2fx" % (ratio(own(a), own(b)), ratio(a["frame"]["maxMs"], b["frame"]["maxMs"])))
# Where each side's own time went, phase by phase (the profile's other keys, such as the frame
# count, are not timings).
w = runs[0][1]["report"]["profile"]
b = runs[1][1]["report"]["profile"] if len(runs) == 2 else None
phases = [p for p in w if isinstance(w[p], dict) and isinstance(d.get(p), dict) and p not in ("frame", "drawing")]
print("  where the own time went (mean ms): phase, desktop, web%s" % (", against" if b else ""))
for phase in sorted(phases, key=lambda p: -w[p]["meanMs"]):
    if w[phase]["meanMs"] >= 0.01 or d[phase]["meanMs"] >= 0.01:
        extra = " %7.3f" % b[phase]["meanMs"] if b and isinstance(b.get(phase), dict) else ""
        print("    %-12s %7.3f %7.3f%s" % (phase, d[phase]["meanMs"], w[phase]["meanMs"], extra))

# The game's outcome: everything a report says but the clocks and what only one side keeps.
aside = {"profile", "settingsSaved", "quitBySignal"}
for name, run, _ in runs:
    w = run["report"]
    differ = sorted(k for k in set(desktop) | set(w) if k not in aside and desktop.get(k) != w.get(k))
    if differ:
        print("%s: the run ended otherwise than the desktop's in %s" % (name, ", ".join(differ)))
        for k in differ:
            print("    %s: desktop %s, %s %s" % (k, json.dumps(desktop.get(k))[:200], name, json.dumps(w.get(k))[:200]))
    else:
        print("%s: the run ended as the desktop's did (outcome %s, damage %s, %d frames)" % (
            name, w.get("outcome"), json.dumps(w.get("damage")), w.get("frames", 0)))

if len(runs) == 2:
    a, b = runs[0][1]["report"], runs[1][1]["report"]
    differ = sorted(k for k in set(a) | set(b) if k not in aside and a.get(k) != b.get(k))
    print("web against against: %s" % ("the same run" if not differ else "the runs differ in " + ", ".join(differ)))

files = ["index.html", "stampedo.js", "stampedo.wasm", "stampedo.data", "manifest.webmanifest", "sw.js",
         "icon-192.png", "icon-512.png"]
for name, run, folder in runs:
    total = 0
    for f in files:
        raw = open(os.path.join(folder, f), "rb").read()
        packed = len(gzip.compress(raw, 9))
        total += packed
        if name == "web":
            print("  %-22s %9d bytes, %9d gzip" % (f, len(raw), packed))
    print("%s: first visit downloads %.2f MB compressed (goal: under 2 MB)" % (name, total / 1e6))
for name, run, _ in runs:
    first = run["firstVisit"]
    print("%s: navigation to the lobby's first frame: %s ms, median of %s (goal: under 2000)" % (
        name, run["lobbyMs"], run["lobbyTimes"]))
    print("    first visit: %s; %s" % (", ".join("%s %d-%d ms" % (k, v["startMs"], v["endMs"]) for k, v in sorted(first["resources"].items())),
                                     "; ".join(first["log"]) or "no lobby line in the console"))
PY
