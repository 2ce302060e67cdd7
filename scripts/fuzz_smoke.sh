#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly, so every reader and the
# range parser, the help page parser and vorlan-sim's scene loading meet a few hundred
# thousand malformed inputs on every test run.
# Usage: scripts/fuzz_smoke.sh [SECONDS_PER_TARGET]   (longer runs: pass a larger number)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLAN_BUILD_FUZZ=ON -DVORLAN_BUILD_SDL=OFF -DVORLAN_BUILD_BENCH=OFF >/dev/null
targets=()
for src in fuzz/*.cpp; do targets+=("fuzz_$(basename "$src" .cpp)"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

failed=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  # Seed with inputs the target's entry point accepts, cut from the shipped and test files.
  python3 scripts/fuzz_seeds.py "${t#fuzz_}" "$corpus" >/dev/null
  if "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=0 "$corpus" \
       >"$build/$t.log" 2>&1; then
    echo "fuzz $t: $(grep -o 'Done [0-9]* runs' "$build/$t.log" | tail -1)"
  else
    echo "fuzz $t: FAILED (see $build/$t.log)"; tail -40 "$build/$t.log"; failed=1
  fi
done
exit $failed
