#!/usr/bin/env bash
# Drives the built installer with piped keys into a temporary drive mapping.
# Usage: install_scripted.sh BUILD_DIR [SOURCE_DIR]
set -uo pipefail

build_dir=${1:?build directory}
installer="$(cd "$build_dir" && pwd)/src/install"
[[ -x "$installer" ]] || { echo "FAIL: no installer at $installer"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() {  # expect_file PATH CONTENT
    [[ -f "$1" ]] || { fail "$1 missing"; return; }
    [[ "$(cat "$1")" == "$2" ]] || fail "$1 holds '$(cat "$1")', expected '$2'"
}
expect_in() {  # expect_in FILE TEXT
    grep -qF -- "$2" "$1" || { fail "'$2' not in $1:"; cat "$1"; }
}

# Drives: A holds the distribution, D is the destination, C (HOME) is elsewhere, and every
# other drive is unmapped.
for letter in {A..Z}; do unset "VORLAN_DRIVE_$letter"; done
mkdir -p "$work/floppy/dist/help" "$work/floppy/dist/extras" "$work/disk_d" "$work/home"
export VORLAN_DRIVE_A="$work/floppy" VORLAN_DRIVE_D="$work/disk_d" HOME="$work/home"
export VORLAN_INSTALL_NO_WAIT=1
dist="$work/floppy/dist"
printf 'glyphfile\nendglyph\n' >"$dist/default.gly"
printf 'program' >"$dist/vorlan"
printf 'help index' >"$dist/help/main"
printf 'not copied' >"$dist/extras/notes"

run_install() {  # run_install KEYS LOG -> exit status of the installer
    (cd "$dist" && printf '%b' "$1" | timeout 20 "$installer" >"$2.out" 2>"$2.err")
}

# First install: drive prompt "d", confirm "y".
run_install 'dy' "$work/first"
status=$?
[[ $status -eq 0 ]] || fail "first install exited $status"
expect_in "$work/first.out" "Vorlan will be installed from A: to  D:\\VORLAN   OK?(y/n/q):"
expect_in "$work/first.out" "    Vorlan install complete."
expect_file "$work/disk_d/VORLAN/default.gly" $'glyphfile\nendglyph'
expect_file "$work/disk_d/VORLAN/vorlan" "program"
expect_file "$work/disk_d/VORLAN/HELP/main" "help index"
[[ -e "$work/disk_d/VORLAN/extras" ]] && fail "a nested folder was copied"
grep -q WARNING "$work/first.out" && fail "warning on a fresh drive"

# Second install over the first, after the distribution changed: both warnings, new copies.
printf 'program v2' >"$dist/vorlan"
run_install 'e1dxy' "$work/second"
status=$?
[[ $status -eq 0 ]] || fail "second install exited $status"
expect_in "$work/second.out" "WARNING -- Unable to create D:\\VORLAN"
expect_in "$work/second.out" "WARNING -- Unable to create D:\\VORLAN\\HELP"
expect_in "$work/second.out" "    Vorlan install complete."
expect_file "$work/disk_d/VORLAN/vorlan" "program v2"
prompts=$(grep -o 'Enter destination drive letter \[C\]:' "$work/second.out" | wc -l)
[[ $prompts -eq 3 ]] || fail "expected 3 drive prompts after 'e' and '1', saw $prompts"

# Enter chooses drive C (the home directory here).
run_install '\ry' "$work/enter"
status=$?
[[ $status -eq 0 ]] || fail "install onto C: exited $status"
expect_in "$work/enter.out" "drive C selected."
expect_file "$work/home/VORLAN/HELP/main" "help index"

# Leaving: q at the drive prompt (0), n or q at the confirmation (1), input that ends (1).
check_leave() {  # check_leave KEYS STATUS
    run_install "$1" "$work/leave"
    local got=$?
    [[ $got -eq $2 ]] || fail "keys '$1' exited $got, expected $2"
}
check_leave 'q' 0
check_leave 'dn' 1
check_leave 'dq' 1
check_leave 'd' 1
expect_in "$work/leave.err" "input ended"

# An unmapped drive: both warnings, the copies fail, and the run does not claim success.
run_install 'by' "$work/unmapped"
status=$?
[[ $status -eq 1 ]] || fail "install onto an unmapped drive exited $status"
expect_in "$work/unmapped.out" "WARNING -- Unable to create B:\\VORLAN\\HELP"
expect_in "$work/unmapped.out" "Vorlan install incomplete"
expect_in "$work/unmapped.err" "Unable to copy into B:\\VORLAN"
grep -q "install complete" "$work/unmapped.out" && fail "unmapped drive reported complete"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "installer end-to-end: all checks passed"
