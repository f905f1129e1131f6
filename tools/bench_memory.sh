#!/usr/bin/env bash
# Own memory (the Rss of anonymous mappings and the heap) of the game in a
# window as a child moves through it: the title, the first jigsaw page, a
# jigsaw, back on its page, and after a second jigsaw and back. The game is
# driven by a script on its standard input; each figure is read once the game
# has answered the dump that follows the screen's waits, so nothing is timed.
#
# Usage: tools/bench_memory.sh [-n ROUNDS] [-W SIZES]
#   -n ROUNDS  runs per program and size (3), taking turns with BEFORE
#   -W SIZES   window sizes, "WxH WxH" (1920x1080), each on an Xvfb screen of that size
# Environment: POPJOY (default build/dev/popjoy), BEFORE (another build, measured beside it).
set -euo pipefail
ROUNDS=3 SIZES=1920x1080
while getopts "n:W:h" o; do
    case $o in
    n) ROUNDS=$OPTARG ;; W) SIZES=${OPTARG//,/ } ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done
ROOT=$(cd "$(dirname "$0")/.." && pwd)
POPJOY=${POPJOY:-$ROOT/build/dev/popjoy}
[ -x "$POPJOY" ] || { echo "bench_memory: $POPJOY is not built (make build)" >&2; exit 1; }
"$ROOT/scripts/install-deps.sh" xvfb
OUT=$(mktemp -d /tmp/bench_memory.XXXXXX)
XVFB=""
trap '[ -n "$XVFB" ] && kill "$XVFB" 2> /dev/null; rm -rf "$OUT"' EXIT

own() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { kind = NF == 5 ? "anon" : $6 == "[heap]" ? "heap" : "other" }
         $1 == "Rss:" { rss[kind] += $2 }
         END { printf "%.1f", (rss["anon"] + rss["heap"]) / 1024 }' "/proc/$1/smaps"
}

walk() { # label binary size display
    local label=$1 bin=$2 size=$3 display=$4 dir
    dir=$(mktemp -d "$OUT/run.XXXXXX")
    mkfifo "$dir/in"
    DISPLAY=$display SDL_AUDIODRIVER=dummy "$bin" --window-size "$size" --cache "$dir/cache" --storage "$dir/storage" \
        --script - < "$dir/in" > "$dir/out" 2> "$dir/err" &
    local pid=$!
    exec 3> "$dir/in"
    # One command, then a dump whose answer line says it has run.
    say() {
        local lines=$(($(wc -l < "$dir/out") + 1))
        printf '%s\ndump -\n' "$1" >&3
        while [ "$(wc -l < "$dir/out")" -lt "$lines" ]; do
            kill -0 "$pid" 2> /dev/null || { echo "bench_memory: $label stopped: $(cat "$dir/err")" >&2; exit 1; }
            sleep 0.1
        done
    }
    say "wait 90"; say "wait 300"
    local title; title=$(own "$pid")
    say "tap btn_playmain"; say "wait 90"; say "tap btn_mulaijigsaw"; say "wait 300"
    local page; page=$(own "$pid")
    say "tap btnjigsaw1"; say "wait 240"
    local jigsaw; jigsaw=$(own "$pid")
    say "tap btn_kembalipuzzle1_1"; say "wait 300"
    local back; back=$(own "$pid")
    say "tap btnjigsaw2"; say "wait 240"; say "tap btn_kembalipuzzle1_2"; say "wait 300"
    local again; again=$(own "$pid")
    exec 3>&-
    wait "$pid" || true
    printf '%-8s %-10s title %6s  page %6s  jigsaw %6s  back %6s  after another %6s  back - page %s MB\n' \
        "$label" "$size" "$title" "$page" "$jigsaw" "$back" "$again" "$(awk -v a="$back" -v b="$page" 'BEGIN { printf "%+.1f", a - b }')"
}

echo "bench_memory: own memory in MB, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for size in $SIZES; do
    n=95
    while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp > /dev/null 2>&1 &
    XVFB=$!
    for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
    for _ in $(seq "$ROUNDS"); do
        walk popjoy "$POPJOY" "$size" ":$n"
        [ -n "${BEFORE:-}" ] && walk before "$BEFORE" "$size" ":$n"
    done
    kill "$XVFB" 2> /dev/null || true
    wait "$XVFB" 2> /dev/null || true
    XVFB=""
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
