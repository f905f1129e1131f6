#!/usr/bin/env bash
# Screenshots of every pop-it page and board and every slot puzzle level in a
# 1920 x 1080 window, as on a big phone or a tablet held sideways.
#   tools/shoot_window.sh OUTDIR [popit|puzzle]
# Needs xvfb and xdotool (scripts/install-deps.sh xvfb xdotool python3-pil).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [popit|puzzle]" >&2; exit 2; }
out=$1
only=${2:+--only $2}
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    SDL_AUDIODRIVER=dummy /usr/bin/python3 "$1/shoot_screens.py" "$2" --window $3 &
    shooter=$!
    # The window opens at its own size: make it fill the screen before the first picture.
    xdotool search --sync --name "^popjoy$" windowmove 0 0 windowsize 1920 1080 > /dev/null
    wait $shooter
' shoot "$here" "$out" "$only"
