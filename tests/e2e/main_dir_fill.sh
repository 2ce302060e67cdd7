#!/usr/bin/env bash
# The step of ./run that fills the user's main directory: into a fresh home directory, twice,
# with a sample edited and another deleted in between. The edit must survive and the deleted
# sample must come back; $VORLAN, as a host path or a drive path, chooses another directory.
# Usage: main_dir_fill.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build_dir=${1:?build directory}
source_dir=${2:?source directory}
dist="$(cd "$build_dir" && pwd)/dist"
[[ -f "$dist/SEEKER.SCN" ]] || { echo "FAIL: no distribution at $dist"; exit 1; }
source "$source_dir/scripts/main_dir.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
same_tree() {  # same_tree A B: every file of A is in B with the same bytes
    local rel
    while IFS= read -r -d '' rel; do
        cmp -s "$1/$rel" "$2/$rel" || fail "$2/${rel#./} differs from the distribution"
    done < <(cd "$1" && find . -type f -print0)
}

for letter in {A..Z}; do unset "VORLAN_DRIVE_$letter"; done
unset VORLAN
export HOME="$work/home"
mkdir -p "$HOME"

# The default main directory is c:\VORLAN, the home directory's VORLAN.
main=$(vorlan_main_dir)
[[ $main == "$HOME/VORLAN" ]] || fail "default main directory is '$main', expected $HOME/VORLAN"

vorlan_fill_main_dir "$dist" "$main" >"$work/first.out" || fail "first fill failed"
same_tree "$dist" "$main"
[[ -f "$main/help/samples" ]] || fail "help pages not installed under help/"

# The user edits one sample and deletes another; a file of their own sits beside them.
printf 'scenariofile\n# my edit\nendscenario\n' >"$main/SEEKER.SCN"
rm "$main/HUNT.SCN" "$main/help/eyes"
printf 'mine' >"$main/MINE.SCN"

vorlan_fill_main_dir "$dist" "$main" >"$work/second.out" || fail "second fill failed"
grep -q '# my edit' "$main/SEEKER.SCN" || fail "the edited SEEKER.SCN was replaced"
cmp -s "$dist/HUNT.SCN" "$main/HUNT.SCN" || fail "the deleted HUNT.SCN was not restored"
cmp -s "$dist/help/eyes" "$main/help/eyes" || fail "the deleted help page was not restored"
[[ $(cat "$main/MINE.SCN") == mine ]] || fail "the user's own file was touched"
grep -q '(2 file(s) added' "$work/second.out" || fail "second fill: $(cat "$work/second.out")"

# $VORLAN as a host path, and as a drive path through VORLAN_DRIVE_D.
export VORLAN="$work/elsewhere/VLAB"
[[ $(vorlan_main_dir) == "$work/elsewhere/VLAB" ]] || fail "host path: $(vorlan_main_dir)"
mkdir -p "$work/disk_d"
export VORLAN_DRIVE_D="$work/disk_d" VORLAN='d:\LAB\'
[[ $(vorlan_main_dir) == "$work/disk_d/LAB" ]] || fail "drive path: $(vorlan_main_dir)"
export VORLAN='q:\LAB'
vorlan_main_dir >/dev/null 2>&1 && fail "an unmapped drive was accepted"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "main directory fill: all checks passed"
