#!/usr/bin/env bash
# Measures the browser build against the desktop build (a benchmark, not a test): one autopilot
# run each with the same seed and frame count, both drawing with a software rasteriser (the
# desktop in a window under Xvfb, the page in headless chromium). Prints:
#   - per-frame CPU time from each run's frame profile, mean and worst (goal: the web within 2x),
#     and the mean without the drawing phase (where the two rasterisers differ);
#   - the bytes a first visit downloads, gzip-compressed as a web server sends them (goal: < 2 MB);
#   - navigation to the lobby's first frame in headless chromium (goal: under 2 s).
# usage: scripts/bench_web.sh [SEED] [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${1:-3}
frames=${2:-1800}
scripts/build.sh release stampedo >/dev/null
scripts/web.sh >/dev/null
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --ignore-scripts)
work=$(mktemp -d)
log=$work/server.log
python3 scripts/serve_web.py build-web --port 0 --quiet > "$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q 'http://' "$log" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$log" | head -1)

xvfb-run -a -s "-screen 0 540x960x24" ./build/stampedo --autopilot --seed "$seed" --frames "$frames" --quality 0 --fixed-step \
  --data-dir "$work/save" --report "$work/desktop.json" > "$work/desktop.log" 2>&1
web=$(node tests/web/bench.mjs "$url" "$seed" "$frames")
python3 - "$work/desktop.json" "$web" build-web <<'PY'
import gzip, json, os, sys
desktop = json.load(open(sys.argv[1]))["profile"]["frame"]
webrun = json.loads(sys.argv[2])
web = webrun["profile"]["frame"]
print("per-frame CPU, ms      mean    worst")
print("  desktop          %7.2f  %7.2f" % (desktop["meanMs"], desktop["maxMs"]))
print("  web              %7.2f  %7.2f" % (web["meanMs"], web["maxMs"]))
print("  web / desktop    %7.2fx %7.2fx   (goal: within 2x)" % (web["meanMs"] / max(desktop["meanMs"], 1e-9),
                                                             web["maxMs"] / max(desktop["maxMs"], 1e-9)))
# The frame's CPU includes handing the picture to GL: on the desktop Mesa's software rasteriser
# draws it there and then, in the game's own thread; the browser's draws it in its GPU process,
# outside the page's clock. The game's own work leaves the drawing phase out on both sides.
dd = json.load(open(sys.argv[1]))["profile"]["drawing"]
wd = webrun["profile"]["drawing"]
own_d = desktop["meanMs"] - dd["meanMs"]
own_w = web["meanMs"] - wd["meanMs"]
print("  without drawing: desktop %.2f, web %.2f, web / desktop %.2fx" % (own_d, own_w, own_w / max(own_d, 1e-9)))
folder = sys.argv[3]
total = 0
for name in ["index.html", "stampedo.js", "stampedo.wasm", "stampedo.data", "manifest.webmanifest", "sw.js",
             "icon-192.png", "icon-512.png"]:
    raw = open(os.path.join(folder, name), "rb").read()
    packed = len(gzip.compress(raw, 9))
    total += packed
    print("  %-22s %9d bytes, %9d gzip" % (name, len(raw), packed))
print("first visit downloads %.2f MB compressed (goal: under 2 MB)" % (total / 1e6))
print("navigation to the lobby's first frame: %s ms (goal: under 2000)" % webrun["lobbyMs"])
PY
