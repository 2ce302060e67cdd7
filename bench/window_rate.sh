#!/usr/bin/env bash
# The run loop's ticks per second in a real window at the unlimited pace, as a share of
# vorlan-sim's on the same scene and the same number of ticks. Runs under a virtual X display
# (xvfb-run, xdotool): starts vorlan_window_rate, clicks "Go", presses + until the pace is
# unlimited, lets it run, presses Q, then runs vorlan-sim for as many ticks.
# Usage: bench/window_rate.sh BUILD_DIR SCENE.SCN [SECONDS]
#        bench/window_rate.sh BUILD_DIR --beasts N [SECONDS]
# VORLAN_THREADS=N (default: the processors) sets the brain threads of both runs; on a busy
# machine VORLAN_THREADS=1 compares the loops without the noise of waiting for other threads.
set -euo pipefail

build_dir=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$1" = "--beasts" ]; then
    scene="$work/BEASTS$2.SCN"
    args=(--beasts "$2" --save "$scene")
    shift 2
else
    scene=$1
    args=("$scene")
    shift
fi
seconds=${1:-5}

cat >"$work/drive.sh" <<'INNER'
#!/usr/bin/env bash
set -u
program=$1; seconds=$2; shift 2
VORLAN_RUN_RATE=1 "$program" "$@" </dev/null 2>"$WORK/rate" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorlan$' | head -n 1)
[ -n "$window" ] || { echo "no window" >&2; kill "$pid"; exit 1; }
sleep 1
read -r width height < <(xdotool getwindowgeometry "$window" |
    awk '/Geometry:/ { split($2, a, "x"); print a[1], a[2] }')
scale=$(( width / 640 < height / 350 ? width / 640 : height / 350 ))
[ "$scale" -ge 1 ] || scale=1
# "Go" of the start box: screen pixel (319, 222).
x=$(( (width - 640 * scale) / 2 + 319 * scale ))
y=$(( (height - 350 * scale) / 2 + 222 * scale ))
xdotool mousemove --window "$window" "$x" "$y" click 1
sleep 0.5
for _ in 1 2 3 4; do xdotool key --window "$window" plus; sleep 0.2; done
sleep "$seconds"
xdotool key --window "$window" q
wait "$pid"
INNER
WORK=$work timeout 120 xvfb-run -a -s "-screen 0 1600x900x24" \
    bash "$work/drive.sh" "$build_dir/bench/vorlan_window_rate" "$seconds" "${args[@]}"
line=$(grep 'ticks at the unlimited pace' "$work/rate") || { cat "$work/rate" >&2; exit 1; }
echo "window: $line"
ticks=$(echo "$line" | awk '{ print $2 }')
window_rate=$(echo "$line" | awk '{ print $(NF-1) }')
threads=()
[ -n "${VORLAN_THREADS:-}" ] && threads=(--threads "$VORLAN_THREADS")
sim_rate=$("$build_dir/src/vorlan-sim" "$scene" --ticks "$ticks" "${threads[@]}" |
    awk -F': ' '/^ticks per second/ { print $2 }')
echo "vorlan-sim: $ticks ticks at $sim_rate ticks/s"
awk -v w="$window_rate" -v s="$sim_rate" 'BEGIN { printf "share: %.3f\n", w / s }'
