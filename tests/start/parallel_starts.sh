#!/usr/bin/env bash
# Many windows opened at once on one display, each with a sound device, as on a
# busy machine: every one must start and end its script with exit 0.
# usage: parallel_starts.sh POPJOY_BINARY [STARTS] [ROUNDS]
set -u
binary=$1 starts=${2:-24} rounds=${3:-2}
command -v Xvfb > /dev/null || { echo "Xvfb is missing (scripts/install-deps.sh installs it)"; exit 1; }
work=$(mktemp -d)
trap 'kill $xvfb 2> /dev/null; rm -rf "$work"' EXIT
# Xvfb takes a free display and names it once it takes clients, however long that is.
mkfifo "$work/ready"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/ready" > "$work/xvfb.log" 2>&1 &
xvfb=$!
read -r number < "$work/ready" || true
[ -n "$number" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=:$number
echo "wait 2" > "$work/script.txt"
failed=0
for round in $(seq "$rounds"); do
    for i in $(seq "$starts"); do
        # The disk driver is a real sound device on any machine: the mixer opens.
        # The system's display and bus libraries leak a little at exit: not what is tested here.
        ( ASAN_OPTIONS=detect_leaks=0 XDG_CACHE_HOME="$work/cache" DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio$i.raw" \
              "$binary" --script "$work/script.txt" --storage "$work/storage$i" > "$work/out$i" 2>&1
          echo $? > "$work/rc$i" ) &
    done
    wait $(jobs -p | grep -v "^$xvfb\$")
    for i in $(seq "$starts"); do
        if [ "$(cat "$work/rc$i")" != 0 ]; then
            failed=$((failed + 1))
            grep -m1 "^popjoy:" "$work/out$i" || tail -1 "$work/out$i"
        fi
    done
done
echo "$failed of $((starts * rounds)) windowed starts failed"
[ "$failed" -eq 0 ]
