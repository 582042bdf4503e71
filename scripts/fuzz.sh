#!/usr/bin/env bash
# Fuzzes the scene and template reader: scripts/fuzz.sh [seconds] (default 60).
# Builds the libFuzzer target in the sanitizer build (build-asan/, clang), seeds a corpus from the
# content files and the test data, and runs for the given time. Exits non-zero when the fuzzer
# finds a crash; the crashing input is left in build-asan/fuzz/ (crash-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# The reader's files carry the fuzzer's coverage there, so it sees what it reaches inside the reader.
scripts/build.sh sanitize fuzz_scene_loader
dir=build-asan/fuzz
mkdir -p "$dir"

# The content the inputs may name: the shipped content and the test data side by side.
content="$dir/content"
rm -rf "$content"
mkdir -p "$content"
cp -r tests/serialize/data/. "$content/"
cp -r content/. "$content/"

corpus="$dir/corpus"
mkdir -p "$corpus"
find content tests/serialize/data -name '*.json' | while read -r file; do
  cp "$file" "$corpus/seed_$(echo "$file" | tr '/' '_')"
done

# In CI the run is a fixed walk (a fixed seed and number of inputs) so that a submission's check is
# reproducible; exploratory runs in a session draw a new seed each time.
fixed=()
if [ -n "${CI:-}" ]; then fixed=(-seed=1 -runs=40000); fi

cd "$dir"
STAMPEDO_CONTENT="$PWD/content" ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ../fuzz_scene_loader "${fixed[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 \
  -dict=../../fuzz/scene_loader.dict -print_final_stats=1 corpus
