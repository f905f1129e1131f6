#!/usr/bin/env bash
# Start-up and memory of the game in a window beside Tux Paint (the SDL2 program
# a parent would compare it with) and the machine's floor (a minimal SDL window),
# measured in one run: the programs take turns, round after round, on one Xvfb
# screen, so a busy machine weighs on all of them alike.
#
# Usage: tools/bench_window.sh [-n ROUNDS] [-o DIR] [-g WxHxD] [-a AGE_S] [-P "LABEL=COMMAND" ...]
#   -n ROUNDS  measured rounds (5); one unmeasured warm-up round comes first
#   -o DIR     logs and per-run values (default: a new /tmp/bench_window.*)
#   -g GEOM    the Xvfb screen (1280x800x24)
#   -a AGE     own memory is read from /proc/PID/smaps this many seconds after
#              the program started, at rest on its main screen (12)
#   -P L=CMD   one more program to measure (label=command line, split on spaces)
# Environment: POPJOY (the game's binary, default build/dev/popjoy),
# MEASURE_TOOLS (the folder holding measure_window.sh and min_window.c).
#
# The game runs with its art cache in DIR/cache, which the warm-up round fills,
# as a second start fills the user's; "popjoy-first" empties it before each run.
set -euo pipefail

ROUNDS=5 OUT="" GEOM=1280x800x24 AGE=12
EXTRA=()
while getopts "n:o:g:a:P:h" o; do
    case $o in
    n) ROUNDS=$OPTARG ;; o) OUT=$OPTARG ;; g) GEOM=$OPTARG ;; a) AGE=$OPTARG ;; P) EXTRA+=("$OPTARG") ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done

ROOT=$(cd "$(dirname "$0")/.." && pwd)
POPJOY=${POPJOY:-$ROOT/build/dev/popjoy}
[ -x "$POPJOY" ] || { echo "bench_window: $POPJOY is not built (make build)" >&2; exit 1; }
[ -n "$OUT" ] || OUT=$(mktemp -d /tmp/bench_window.XXXXXX)
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

# The measuring tools live in the shared folder beside the checkout.
if [ -z "${MEASURE_TOOLS:-}" ]; then
    for d in "$ROOT/../shared/tools" "$ROOT/../../shared/tools" /work/shared/tools; do
        [ -x "$d/measure_window.sh" ] && MEASURE_TOOLS=$(cd "$d" && pwd) && break
    done
fi
[ -x "${MEASURE_TOOLS:-}/measure_window.sh" ] || { echo "bench_window: measure_window.sh not found (set MEASURE_TOOLS)" >&2; exit 1; }

"$ROOT/scripts/install-deps.sh" tuxpaint xvfb libx11-dev libxext-dev gcc
gcc -O2 "$MEASURE_TOOLS/min_window.c" -o "$OUT/min_window" $(sdl2-config --cflags --libs)

# Tux Paint and the game each get a home of their own: nothing is written into the user's.
mkdir -p "$OUT/home" "$OUT/storage" "$OUT/cache"
TUXPAINT=$(command -v tuxpaint || echo /usr/games/tuxpaint)
PROGRAMS=(
    "popjoy=env XDG_CACHE_HOME=$OUT/cache SDL_AUDIODRIVER=dummy $POPJOY --storage $OUT/storage"
    "popjoy-first=env XDG_CACHE_HOME=$OUT/cache-first SDL_AUDIODRIVER=dummy $POPJOY --storage $OUT/storage"
    "tuxpaint=env HOME=$OUT/home SDL_AUDIODRIVER=dummy $TUXPAINT --nolockfile"
    "min_sw=env SDL_FRAMEBUFFER_ACCELERATION=0 $OUT/min_window sw"
    "min_gl=env $OUT/min_window"
)
PROGRAMS+=("${EXTRA[@]}")

# One X server for the whole run.
n=95
while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 "$GEOM" -br -nolisten tcp -noreset > "$OUT/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill $XVFB 2> /dev/null || true' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
sleep 0.2

# Own memory of the process started with BENCH_TAG=$1: the Rss of its anonymous
# mappings and its heap, read from smaps $AGE seconds after it appears.
own_memory() {
    local tag=$1 out=$2 pid=""
    for _ in $(seq 600); do
        pid=$(grep -lzx "BENCH_TAG=$tag" /proc/[0-9]*/environ 2> /dev/null | head -n 1 | cut -d/ -f3 || true)
        [ -n "$pid" ] && break
        sleep 0.05
    done
    [ -n "$pid" ] || { echo "-1 -1 -1" > "$out"; return; }
    sleep "$AGE"
    awk '/^[0-9a-f]+-[0-9a-f]+ / { kind = NF == 5 ? "anon" : $6 == "[heap]" ? "heap" : "other" }
         $1 == "Rss:" { rss[kind] += $2 }
         END { printf "%d %d %d\n", rss["anon"] + rss["heap"], rss["anon"], rss["heap"] }' \
        "/proc/$pid/smaps" > "$out" 2> /dev/null || echo "-1 -1 -1" > "$out"
}

measure() { # round label command...
    local round=$1 label=$2
    shift 2
    local dir=$OUT/$label/$round
    mkdir -p "$dir"
    [ "$label" = popjoy-first ] && rm -rf "$OUT/cache-first"
    own_memory "$label-$round" "$dir/own_memory" &
    local watcher=$!
    "$MEASURE_TOOLS/measure_window.sh" -d ":$n" -n 1 -w 0 -l "$dir" -- env "BENCH_TAG=$label-$round" "$@" \
        > "$dir/summary.txt" 2> "$dir/measure.log" || true
    wait "$watcher" || true
}

echo "bench_window: $ROUNDS rounds after a warm-up, screen $GEOM, logs in $OUT" >&2
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$OUT/load.txt" >&2
for round in $(seq 0 "$ROUNDS"); do
    for entry in "${PROGRAMS[@]}"; do
        label=${entry%%=*}
        read -r -a cmd <<< "${entry#*=}"
        measure "$round" "$label" "${cmd[@]}"
    done
    echo "round $round done (load $(cut -d' ' -f1 /proc/loadavg))" >&2
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$OUT/load.txt" >&2

# ---- the table: median [min-max] of the measured rounds (round 0 is the warm-up) ----
labels=()
for entry in "${PROGRAMS[@]}"; do labels+=("${entry%%=*}"); done
for label in "${labels[@]}"; do
    for round in $(seq 1 "$ROUNDS"); do
        d=$OUT/$label/$round
        [ -f "$d/runs.tsv" ] || continue
        awk -F'\t' -v l="$label" -v own="$(cat "$d/own_memory" 2> /dev/null || echo '-1 -1 -1')" \
            '$1 == "run1" { split(own, o, " "); print l, $2, $3, $4, $6, $8, o[1], o[2], o[3], $10, $12 }' "$d/runs.tsv"
    done
done > "$OUT/all.txt"

awk -v labels="${labels[*]}" -v rounds="$ROUNDS" '
    function median(l, f,   m, i, j, t, v) {
        m = 0
        for (i = 1; i <= cnt[l]; i++) if (val[l, i, f] != -1) v[++m] = val[l, i, f]
        if (!m) return -1
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        lo[l, f] = v[1]; hi[l, f] = v[m]
        return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    { c = ++cnt[$1]; for (f = 2; f <= NF; f++) val[$1, c, f] = $f }
    END {
        nl = split(labels, L, " ")
        split("exec -> window mapped (ms)|exec -> first painted frame (ms)|exec -> first frame not one colour (ms)|resident memory (MB)|proportional memory, PSS (MB)|own memory: anonymous + heap (MB)|  anonymous (MB)|  heap (MB)|CPU at rest (% of a core)|wake-ups at rest (per s)", name, "|")
        split("2 3 4 5 6 7 8 9 10 11", field, " ")
        printf "%-40s", "figure (median [min-max])"
        for (i = 1; i <= nl; i++) printf " | %-21s", L[i]
        printf "\n"
        for (r = 1; r <= 10; r++) {
            f = field[r]; printf "%-40s", name[r]
            for (i = 1; i <= nl; i++) {
                m = median(L[i], f)
                if (m == -1) { printf " | %-21s", "n/a"; continue }
                s = (f >= 5 && f <= 9) ? 1024 : 1
                cell = sprintf(s == 1 && f <= 4 ? "%.0f [%.0f-%.0f]" : "%.1f [%.1f-%.1f]", m / s, lo[L[i], f] / s, hi[L[i], f] / s)
                med[L[i], f] = m
                printf " | %-21s", cell
            }
            printf "\n"
        }
        printf "\nratios of the medians (goal: first real frame <= 0.6 x Tux Paint, <= 1.3 x the minimal software window):\n"
        for (i = 1; i <= nl; i++) {
            if (L[i] !~ /^popjoy/) continue
            for (j = 1; j <= nl; j++) {
                if (L[j] !~ /^(tuxpaint|min_sw|min_gl)$/ || !med[L[j], 4]) continue
                printf "  %s / %s: window %.2f, first painted frame %.2f, first real frame %.2f\n", L[i], L[j],
                    med[L[i], 2] / med[L[j], 2], med[L[i], 3] / med[L[j], 3], med[L[i], 4] / med[L[j], 4]
            }
            if (med[L[i], 7]) printf "  %s own memory %.1f MB (goal <= 40 MB)\n", L[i], med[L[i], 7] / 1024
        }
        printf "rounds: %d measured after 1 warm-up\n", rounds
    }' "$OUT/all.txt" | tee "$OUT/table.txt"
cat "$OUT/load.txt"
echo "per-run values: $OUT/all.txt (label window paint nonblank rss pss own anon heap cpu wakeups)"
