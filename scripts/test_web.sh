#!/usr/bin/env bash
# The browser build's test: builds build-web/ (scripts/web.sh), serves it on a free loopback port
# and drives Debian's chromium, headless, in a phone's viewport by touch (tests/web/browser_test.mjs,
# playwright-core from npm pointed at the chromium on PATH; never a browser download). The
# screenshots stay in build-web/test-shots/ as the test's artefacts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --ignore-scripts)
fi
shots=build-web/test-shots
rm -rf "$shots"
mkdir -p "$shots"
log=$(mktemp)
# The browser keeps its settings and crash reports under HOME: it gets a home of its own, so the
# test leaves the user's alone.
browser_home=$(mktemp -d)
python3 scripts/serve_web.py build-web --port 0 --quiet > "$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$log" "$browser_home"' EXIT
for _ in $(seq 100); do grep -q 'http://' "$log" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$log" | head -1)
[ -n "$url" ] || { echo "test_web.sh: the server did not start:" >&2; cat "$log" >&2; exit 1; }
echo "== browser test against $url"
HOME="$browser_home" XDG_CONFIG_HOME="$browser_home/.config" XDG_CACHE_HOME="$browser_home/.cache" \
  node tests/web/browser_test.mjs "$url" "$shots"
