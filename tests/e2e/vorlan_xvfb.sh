#!/usr/bin/env bash
# Smoke test of the real window: vorlan starts in an SDL window on a virtual X display, shows
# its title and the mode menu, and leaves through Quit with status 0. Also checks that without
# any display it reports the graphics error and exits 1 instead of waiting for a key.
# Needs xvfb-run (package xvfb) and xdotool (package xdotool).
# Usage: vorlan_xvfb.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build_dir=$1
source_dir=$2
vorlan="$build_dir/src/vorlan"

[ -x "$vorlan" ] || { echo "FAIL: $vorlan was not built" >&2; exit 1; }
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

# The SDL libraries keep allocations until exit that the leak checker would report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export VORLAN="$source_dir/data"
unset VORLAN_VIDEO VORLAN_SCRIPT

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1. No display at all: the graphics error, status 1, no hang on a missing key.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 30 "$vorlan" \
    </dev/null >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -ne 1 ] || ! grep -q "^Graphics error: " "$work/out"; then
    echo "FAIL: without a display: status $status, output: $(cat "$work/out" "$work/err")" >&2
    exit 1
fi

# 2. On a virtual display: find the window, click Quit until the menu takes the click.
cat >"$work/drive.sh" <<'EOF'
#!/usr/bin/env bash
set -u
vorlan=$1
"$vorlan" </dev/null &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorlan$' | head -n 1)
if [ -z "$window" ]; then
    echo "FAIL: no window named Vorlan appeared" >&2
    kill "$pid" 2>/dev/null
    wait "$pid"
    exit 1
fi
# The window shows the 640 x 350 screen at twice its size; Quit covers screen pixels
# (495..634, 305..344). The title screen ignores clicks, so keep clicking until the menu
# has taken one and the program has ended (at most 40 seconds).
for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    read -r width height < <(xdotool getwindowgeometry "$window" 2>/dev/null |
        awk '/Geometry:/ { split($2, a, "x"); print a[1], a[2] }')
    if [ -n "${width:-}" ]; then
        # Screen point (564, 324) in window pixels, for the integer scale the window allows.
        scale=$(( width / 640 < height / 350 ? width / 640 : height / 350 ))
        [ "$scale" -ge 1 ] || scale=1
        x=$(( (width - 640 * scale) / 2 + 564 * scale ))
        y=$(( (height - 350 * scale) / 2 + 324 * scale ))
        xdotool mousemove --window "$window" "$x" "$y" click 1 2>/dev/null
    fi
    sleep 1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: vorlan did not leave through Quit" >&2
    kill "$pid"
    wait "$pid"
    exit 1
fi
wait "$pid"
EOF
timeout 120 xvfb-run -a -s "-screen 0 1600x900x24" bash "$work/drive.sh" "$vorlan"
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: vorlan under Xvfb ended with status $status (expected 0 after Quit)" >&2
    exit 1
fi
echo "vorlan under Xvfb: reached the menu and quit with status 0"
