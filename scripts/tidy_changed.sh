#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the C++ files you changed: those that differ
# from where your branch left BASE (default: main), committed or not, and new files not yet
# added (not the fixtures under tests/data). Run it before you stop; it fails when a check finds
# something.
# Usage: scripts/tidy_changed.sh [BASE]        (compile commands from build/, configured if
#                                                missing; set BUILD=dir to use another)
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-main}"
build="${BUILD:-build}"

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

fork="$(git merge-base HEAD "$base")"
mapfile -t files < <(
  { git diff --name-only --diff-filter=d "$fork"; git ls-files --others --exclude-standard; } |
    grep -E '^(src|tests|bench|fuzz)/.*\.(cpp|h)$' | grep -v '^tests/data/' | sort -u)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no changed C++ files since $base"
  exit 0
fi

echo "tidy: ${#files[@]} changed files since $base"
# The build's flags are g++'s; clang-tidy skips the warning options it does not know. A file the
# compile commands do not list (a header, a fuzz target) takes the flags of its neighbours.
printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "${TIDY_JOBS:-6}" clang-tidy -p "$build" --quiet \
    --extra-arg=-Wno-unknown-warning-option 2> >(grep -v ' warnings\? generated\.$' >&2)
echo "tidy: every check passed"
