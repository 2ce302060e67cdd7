#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly, so every reader and the
# range parser, the help page parser and vorlan-sim's scene loading meet a few hundred
# thousand malformed inputs on every test run.
# Usage: scripts/fuzz_smoke.sh [SECONDS_PER_TARGET] [TARGET...]   (longer runs: pass a larger
# number; no targets: every one). FUZZ_RSS_LIMIT_MB sets the memory limit (default 512).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
shift || true
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLAN_BUILD_FUZZ=ON -DVORLAN_BUILD_SDL=OFF -DVORLAN_BUILD_BENCH=OFF >/dev/null
targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("fuzz_${name#fuzz_}"); done
else
  for src in fuzz/*.cpp; do targets+=("fuzz_$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# The address sanitizer keeps freed memory aside to catch its later use; a smaller store than
# its default 256 MB leaves the memory limit to what the targets themselves take.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64}"
failed=0
for t in "${targets[@]}"; do
  # Absolute paths: a target may change its current directory (fuzz_sim_scene does).
  corpus="$PWD/$build/corpus/$t"
  mkdir -p "$corpus"
  # Seed with inputs the target's entry point accepts, cut from the shipped and test files.
  python3 scripts/fuzz_seeds.py "${t#fuzz_}" "$corpus" >/dev/null
  # The readers' own messages go nowhere (-close_fd_mask=2 closes the targets' error
  # stream; libFuzzer's report still reaches the log), and an input that makes a reader
  # take more memory than a real file could is a finding.
  if "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
       -close_fd_mask=2 -rss_limit_mb="${FUZZ_RSS_LIMIT_MB:-512}" \
       -artifact_prefix="$PWD/$build/" "$corpus" \
       >"$build/$t.log" 2>&1; then
    echo "fuzz $t: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/$t.log" | tail -1)," \
      "peak memory $(grep -o 'stat::peak_rss_mb: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$') MB"
  else
    echo "fuzz $t: FAILED (see $build/$t.log)"; tail -40 "$build/$t.log"; failed=1
  fi
done
exit $failed
