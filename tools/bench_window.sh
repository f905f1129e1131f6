#!/usr/bin/env bash
# Start-up and memory of the game in a window beside Tux Paint (the SDL2 program
# a parent would compare it with) and the machine's floor (a minimal SDL window),
# measured in one run: the programs take turns, round after round, on one Xvfb
# screen per window size, so a busy machine weighs on all of them alike. Each
# size is measured quiet (the machine as it is) and busy (one spinning process
# per core beside it, at the programs' own priority).
#
# Usage: tools/bench_window.sh [-n ROUNDS] [-o DIR] [-W SIZES] [-L LOADS] [-p LABELS] [-a AGE_S] [-P "LABEL=COMMAND" ...]
#   -n ROUNDS  measured rounds (5) per size and load; one unmeasured warm-up round comes first
#   -o DIR     logs and per-run values (default: a new /tmp/bench_window.*)
#   -W SIZES   window sizes, "WxH WxH" (1280x800 1920x1080): every program opens
#              its window at that size, on an Xvfb screen of that size
#   -L LOADS   "quiet", "busy" or both ("quiet busy")
#   -p LABELS  measure only these programs ("popjoy popjoy-first tuxpaint min_sw", say)
#   -a AGE     own memory is read from /proc/PID/smaps this many seconds after
#              the program started, at rest on its main screen (12)
#   -P L=CMD   one more program to measure (label=command line, split on spaces;
#              {SIZE}, {W} and {H} stand for the window size)
# Environment: POPJOY (the game's binary, default build/dev/popjoy), BEFORE (a
# second build of the game, measured as "before" and "before-first" beside it),
# MEASURE_TOOLS (the folder holding measure_window.sh and min_window.c).
#
# The game runs with its art cache in DIR/cache-SIZE, which the warm-up round
# fills, as a second start fills the user's; "popjoy-first" empties its own
# before each run (a first start: no art, no renderer verdict).
set -euo pipefail

ROUNDS=5 OUT="" SIZES="1280x800 1920x1080" LOADS="quiet busy" ONLY="" AGE=12
EXTRA=()
while getopts "n:o:W:L:p:a:P:h" o; do
    case $o in
    n) ROUNDS=$OPTARG ;; o) OUT=$OPTARG ;; W) SIZES=${OPTARG//,/ } ;; L) LOADS=$OPTARG ;; p) ONLY=" $OPTARG " ;;
    a) AGE=$OPTARG ;; P) EXTRA+=("$OPTARG") ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done
for size in $SIZES; do
    [[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "bench_window: '$size' is not a size (WxH)" >&2; exit 2; }
done
for load in $LOADS; do
    [[ $load == quiet || $load == busy ]] || { echo "bench_window: '$load' is not a load (quiet or busy)" >&2; exit 2; }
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
# The minimal window, built once per size (the shared source opens 1280x768).
for size in $SIZES; do
    sed "s/1280, 768,/${size%x*}, ${size#*x},/" "$MEASURE_TOOLS/min_window.c" > "$OUT/min_window_$size.c"
    gcc -O2 "$OUT/min_window_$size.c" -o "$OUT/min_window_$size" $(sdl2-config --cflags --libs)
done

# Tux Paint and the game each get a home of their own: nothing is written into the user's.
mkdir -p "$OUT/home" "$OUT/storage"
TUXPAINT=$(command -v tuxpaint || echo /usr/games/tuxpaint)
PROGRAMS=(
    "popjoy=env XDG_CACHE_HOME=$OUT/cache-{SIZE} SDL_AUDIODRIVER=dummy $POPJOY --storage $OUT/storage --window-size {SIZE}"
    "popjoy-first=env XDG_CACHE_HOME=$OUT/cache-first SDL_AUDIODRIVER=dummy $POPJOY --storage $OUT/storage --window-size {SIZE}"
)
if [ -n "${BEFORE:-}" ]; then
    PROGRAMS+=(
        "before=env XDG_CACHE_HOME=$OUT/cache-before-{SIZE} SDL_AUDIODRIVER=dummy $BEFORE --storage $OUT/storage --window-size {SIZE}"
        "before-first=env XDG_CACHE_HOME=$OUT/cache-first SDL_AUDIODRIVER=dummy $BEFORE --storage $OUT/storage --window-size {SIZE}"
    )
fi
PROGRAMS+=(
    "tuxpaint=env HOME=$OUT/home SDL_AUDIODRIVER=dummy $TUXPAINT --nolockfile --windowed --{SIZE}"
    "min_sw=env SDL_FRAMEBUFFER_ACCELERATION=0 $OUT/min_window_{SIZE} sw"
    "min_gl=env $OUT/min_window_{SIZE}"
)
PROGRAMS+=("${EXTRA[@]}")
if [ -n "$ONLY" ]; then
    kept=()
    for entry in "${PROGRAMS[@]}"; do [[ $ONLY == *" ${entry%%=*} "* ]] && kept+=("$entry"); done
    PROGRAMS=("${kept[@]}")
fi

# One X server at a time, of the size measured; the spinners of a busy block.
XVFB="" SPINNERS=()
stop_spinners() {
    for pid in "${SPINNERS[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${SPINNERS[@]}"; do wait "$pid" 2> /dev/null || true; done
    SPINNERS=()
}
stop_x() {
    [ -n "$XVFB" ] && { kill "$XVFB" 2> /dev/null || true; wait "$XVFB" 2> /dev/null || true; }
    XVFB=""
}
trap 'stop_spinners; stop_x' EXIT
start_x() { # size
    n=95
    while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${1}x24" -br -nolisten tcp -noreset > "$OUT/xvfb.log" 2>&1 &
    XVFB=$!
    for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
    sleep 0.2
}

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

measure() { # block round label command...
    local block=$1 round=$2 label=$3
    shift 3
    local dir=$OUT/$block/$label/$round
    mkdir -p "$dir"
    [[ $label == *-first ]] && rm -rf "$OUT/cache-first"
    own_memory "$label-$round" "$dir/own_memory" &
    local watcher=$!
    "$MEASURE_TOOLS/measure_window.sh" -d ":$n" -n 1 -w 0 -l "$dir" -- env "BENCH_TAG=$label-$round" "$@" \
        > "$dir/summary.txt" 2> "$dir/measure.log" || true
    wait "$watcher" || true
}

echo "bench_window: $ROUNDS rounds after a warm-up, sizes $SIZES, loads $LOADS, logs in $OUT" >&2
BLOCKS=()
for load in $LOADS; do
    for size in $SIZES; do
        block=$load-$size
        BLOCKS+=("$block")
        start_x "$size"
        if [ "$load" = busy ]; then
            for _ in $(seq "$(nproc)"); do
                sh -c 'while :; do :; done' &
                SPINNERS+=($!)
            done
        fi
        echo "$block: load average before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$OUT/load-$block.txt" >&2
        for round in $(seq 0 "$ROUNDS"); do
            for entry in "${PROGRAMS[@]}"; do
                label=${entry%%=*}
                line=${entry#*=}
                line=${line//\{SIZE\}/$size}
                line=${line//\{W\}/${size%x*}}
                line=${line//\{H\}/${size#*x}}
                read -r -a cmd <<< "$line"
                measure "$block" "$round" "$label" "${cmd[@]}"
            done
            echo "$block: round $round done (load $(cut -d' ' -f1 /proc/loadavg))" >&2
        done
        echo "$block: load average after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$OUT/load-$block.txt" >&2
        stop_spinners
        stop_x
    done
done

# ---- the table: median [min-max] of the measured rounds (round 0 is the warm-up) ----
labels=()
for entry in "${PROGRAMS[@]}"; do labels+=("${entry%%=*}"); done
: > "$OUT/tables.txt"
for block in "${BLOCKS[@]}"; do
for label in "${labels[@]}"; do
    for round in $(seq 1 "$ROUNDS"); do
        d=$OUT/$block/$label/$round
        [ -f "$d/runs.tsv" ] || continue
        awk -F'\t' -v l="$label" -v own="$(cat "$d/own_memory" 2> /dev/null || echo '-1 -1 -1')" \
            '$1 == "run1" { split(own, o, " "); print l, $2, $3, $4, $6, $8, o[1], o[2], o[3], $10, $12 }' "$d/runs.tsv"
    done
done > "$OUT/$block/all.txt"

echo "== $block" | tee -a "$OUT/tables.txt"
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
        printf "\nratios of the medians (goals: first painted frame of a first start <= 1.0 x Tux Paint; own memory on the title <= 40 MB at 1920x1080):\n"
        for (i = 1; i <= nl; i++) {
            if (L[i] !~ /^(popjoy|before)/) continue
            for (j = 1; j <= nl; j++) {
                if (L[j] !~ /^(tuxpaint|min_sw|min_gl)$/ || !med[L[j], 4]) continue
                printf "  %s / %s: window %.2f, first painted frame %.2f, first real frame %.2f\n", L[i], L[j],
                    med[L[i], 2] / med[L[j], 2], med[L[i], 3] / med[L[j], 3], med[L[i], 4] / med[L[j], 4]
            }
            if (med[L[i], 7]) printf "  %s own memory %.1f MB\n", L[i], med[L[i], 7] / 1024
        }
        printf "rounds: %d measured after 1 warm-up\n", rounds
    }' "$OUT/$block/all.txt" | tee -a "$OUT/tables.txt"
tee -a "$OUT/tables.txt" < "$OUT/load-$block.txt"
echo | tee -a "$OUT/tables.txt"
done
echo "tables: $OUT/tables.txt; per-run values: $OUT/BLOCK/all.txt (label window paint nonblank rss pss own anon heap cpu wakeups)"
