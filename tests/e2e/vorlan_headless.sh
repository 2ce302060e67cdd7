#!/usr/bin/env bash
# The vorlan program run without a window: VORLAN_VIDEO=headless with a script of mouse and
# key steps. Checks exit statuses and the screenshot of the mode menu.
# Usage: vorlan_headless.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build_dir=$1
source_dir=$2
vorlan="$build_dir/src/vorlan"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[ -x "$vorlan" ] || { echo "FAIL: $vorlan was not built" >&2; exit 1; }

# Runs vorlan headless with the script text $1 and the remaining arguments; sets $status and
# leaves its output in $work/out and $work/err.
run_vorlan() {
    local script_text=$1
    shift
    printf '%s\n' "$script_text" >"$work/script"
    VORLAN="$source_dir/data" VORLAN_VIDEO=headless VORLAN_SCRIPT="$work/script" \
        timeout 60 "$vorlan" "$@" </dev/null >"$work/out" 2>"$work/err"
    status=$?
}

# The PNG header: signature, then IHDR with width and height as big-endian 32-bit numbers.
png_size() {
    od -A n -t u1 -j 16 -N 8 "$1" | awk '{ printf "%d %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# 1. Reach the menu, take a shot of it, leave through Quit.
run_vorlan "shot $work/menu.png
widget Quit"
[ "$status" -eq 0 ] || fail "quit through the menu: exit status $status, stderr: $(cat "$work/err")"
if [ -s "$work/menu.png" ]; then
    [ "$(head -c 8 "$work/menu.png" | od -A n -t x1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
        fail "menu.png is not a PNG file"
    [ "$(png_size "$work/menu.png")" = "640 350" ] ||
        fail "menu.png is $(png_size "$work/menu.png"), expected 640 350"
else
    fail "no screenshot of the menu was written"
fi

# 2. A script that ends while the menu still waits for input: status 3 and a clear message.
run_vorlan "move 10 10"
[ "$status" -eq 3 ] || fail "script ending early: exit status $status, expected 3"
grep -q "input script ended" "$work/err" || fail "script ending early: message missing"

# 3. A help topic on the command line: the page is shown, [Done] leaves with status 0.
#    Arguments after the first are ignored.
run_vorlan "widget [Done]" main ignored-extra
[ "$status" -eq 0 ] || fail "help topic argument: exit status $status, stderr: $(cat "$work/err")"

# 4. A topic without a page: the viewer says so; OK ends it and the program still exits 0.
run_vorlan "widget OK" no-such-topic
[ "$status" -eq 0 ] || fail "missing help topic: exit status $status, stderr: $(cat "$work/err")"

# 5. A script that names a step the backend does not know, and a script file that is
#    missing: status 2 with a message on the error stream.
run_vorlan "jump 1 2"
[ "$status" -eq 2 ] || fail "bad script: exit status $status, expected 2"
[ -s "$work/err" ] || fail "bad script: no message"
VORLAN="$source_dir/data" VORLAN_VIDEO=headless VORLAN_SCRIPT="$work/missing-script" \
    timeout 60 "$vorlan" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "missing script file: exit status $status, expected 2"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "vorlan headless: all checks passed"
