#!/usr/bin/env bash
# Frame cost of the heaviest moments in a SIZE window (1920x1080) under Xvfb, SDL's GL renderer
# (on whatever GL driver the machine has) against its software renderer, the
# software renderer painting every frame whole (sw-whole), and the floor: a
# minimal program copying one window-sized texture a frame (min-copy), taking
# turns for ROUNDS rounds. Builds the benchmarks first.
# Usage: tools/bench_frames.sh [ROUNDS] [SIZE]
# Environment: BEFORE, another build's popjoy_window_frames, measured in the
# same turns (sw-before).
set -euo pipefail
ROUNDS=${1:-3}
SIZE=${2:-1920x1080}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
"$ROOT/scripts/install-deps.sh" xvfb
cmake --preset bench > /dev/null
cmake --build --preset bench -j "${JOBS:-6}" --target popjoy_window_frames popjoy_min_frames > /dev/null
n=90
while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 "${SIZE}x24" -nolisten tcp > /dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2> /dev/null || true' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$ROUNDS"); do
    # GL as the game runs it (its present waits for the refresh), GL without
    # that wait (the frame's own cost), and the software renderer.
    DISPLAY=":$n" build/bench/bench/popjoy_window_frames gl --window-size "$SIZE" 2> /dev/null
    DISPLAY=":$n" SDL_RENDER_VSYNC=0 build/bench/bench/popjoy_window_frames gl --window-size "$SIZE" 2> /dev/null | sed 's/^gl       /gl-novsync/'
    DISPLAY=":$n" build/bench/bench/popjoy_window_frames software --window-size "$SIZE" 2> /dev/null
    DISPLAY=":$n" build/bench/bench/popjoy_window_frames software --window-size "$SIZE" --whole 2> /dev/null | sed 's/^software /sw-whole /'
    if [ -n "${BEFORE:-}" ]; then
        DISPLAY=":$n" "$BEFORE" software --window-size "$SIZE" 2> /dev/null | sed 's/^software /sw-before/'
    fi
    DISPLAY=":$n" build/bench/bench/popjoy_min_frames software "${SIZE%x*}" "${SIZE#*x}" 2> /dev/null | sed 's/^software /min-copy /'
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
