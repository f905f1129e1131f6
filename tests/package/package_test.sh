#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, unpacks it into a
# scratch root and starts the installed game there, headless. Also installs
# with `cmake --install` into a prefix and starts that one.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'wait 68\nexpect screen awal\ntap btn_keluar1\nexpect screen iklannya\n' > "$scratch/title.txt"

# Starts one installed game; it must reach the title from its own data directory.
start() {
    local bin="$1" data="$2"
    "$bin" --headless --script "$scratch/title.txt" --storage "$scratch/storage" \
        || fail "$bin did not reach the title"
    [ -f "$scratch/storage/p30.txt" ] || fail "$bin wrote no progress file"
    # With the installed layout broken (the source tree's is sound) the game must stop: it reads its own copy.
    cp "$data/scene.json" "$scratch/scene.json.good"
    echo '{' > "$data/scene.json"
    local code=0
    "$bin" --headless --script "$scratch/title.txt" --storage "$scratch/storage" 2> "$scratch/err" || code=$?
    cp "$scratch/scene.json.good" "$data/scene.json"
    [ "$code" -eq 2 ] || fail "$bin did not read its installed layout (exit $code)"
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack"; }
deb="$(ls "$scratch"/out/popjoy_*.deb)"
dpkg-deb -f "$deb" Depends | grep -q libsdl2-2.0 || fail "the package does not depend on SDL2"
dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
for f in bin/popjoy share/popjoy/scene.json share/popjoy/art/gate_card.svg share/popjoy/sounds/s_popit.wav \
         share/applications/com.popjoy.popjoy.desktop share/metainfo/com.popjoy.popjoy.metainfo.xml \
         share/icons/hicolor/scalable/apps/com.popjoy.popjoy.svg \
         share/icons/hicolor/48x48/apps/com.popjoy.popjoy.png share/icons/hicolor/256x256/apps/com.popjoy.popjoy.png; do
    [ -e "$usr/$f" ] || fail "the package lacks /usr/$f"
done
appstreamcli validate --no-net "$usr/share/metainfo/com.popjoy.popjoy.metainfo.xml" || fail "appstream metadata"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$usr/share/applications/com.popjoy.popjoy.desktop" || fail "desktop entry"
fi
start "$usr/bin/popjoy" "$usr/share/popjoy"

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
start "$scratch/prefix/bin/popjoy" "$scratch/prefix/share/popjoy"
echo "package and prefix install both start"
