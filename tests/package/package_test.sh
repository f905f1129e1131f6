#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, puts it through
# lintian, unpacks it into a scratch root and starts the installed game there,
# headless. Also installs with `cmake --install` into a prefix and starts that one.
set -euo pipefail
build="$1"
tree="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
lintian_pid=""
trap '[ -z "$lintian_pid" ] || kill "$lintian_pid" 2> /dev/null; rm -rf "$scratch"' EXIT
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

# lintian takes seconds: it reads the package while the rest goes on.
lintian --display-info --pedantic --fail-on none "$deb" > "$scratch/lintian" 2> "$scratch/lintian.err" &
lintian_pid=$!

dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
for f in games/popjoy share/popjoy/scene.json share/popjoy/art/gate_card.svg share/popjoy/sounds/s_popit.wav \
         share/man/man6/popjoy.6.gz share/doc/popjoy/copyright share/doc/popjoy/changelog.gz \
         share/applications/com.popjoy.popjoy.desktop share/metainfo/com.popjoy.popjoy.metainfo.xml \
         share/icons/hicolor/scalable/apps/com.popjoy.popjoy.svg \
         share/icons/hicolor/48x48/apps/com.popjoy.popjoy.png share/icons/hicolor/256x256/apps/com.popjoy.popjoy.png; do
    [ -e "$usr/$f" ] || fail "the package lacks /usr/$f"
done

# Debian 12's AppStream (0.16) predates <developer>: that one note is expected, nothing else.
metainfo="$usr/share/metainfo/com.popjoy.popjoy.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" > "$scratch/appstream" 2>&1 || { cat "$scratch/appstream"; fail "appstream metadata"; }
if grep -E '^[EWIP]: ' "$scratch/appstream" | grep -v ': unknown-tag developer$' | grep -q .; then
    cat "$scratch/appstream"
    fail "appstream metadata is not clean"
fi
desktop-file-validate "$usr/share/applications/com.popjoy.popjoy.desktop" || fail "desktop entry"

# One version everywhere: the package, the game, its changelog, its releases and its manual page.
version="$(dpkg-deb -f "$deb" Version)"
[ "$("$usr/games/popjoy" --version)" = "popjoy $version" ] || fail "--version is not 'popjoy $version'"
zcat "$usr/share/doc/popjoy/changelog.gz" | sed -n 1p | grep -q "^popjoy ($version) " || fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
man="$(MANWIDTH=100 man -l "$usr/share/man/man6/popjoy.6.gz" 2> "$scratch/man.err")"
[ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "the manual page does not render cleanly"; }
grep -q "popjoy $version" <<< "$man" || fail "the manual page does not name version $version"
# The manual page is the --help text: every entry of one (an option, a script
# command, an exit code, a file) starts an entry of the other.
"$usr/games/popjoy" --help | sed -nE 's/^  ([^ ]+( [^ ]+)*)( {2,}.*)?$/\1/p' > "$scratch/entries"
[ "$(wc -l < "$scratch/entries")" -gt 20 ] || fail "--help lists too few entries"
while read -r entry; do
    awk -v entry="       $entry" 'index($0, entry) == 1 { found = 1 } END { exit !found }' <<< "$man" \
        || fail "the manual page lacks the entry '$entry' of --help"
done < "$scratch/entries"

start "$usr/games/popjoy" "$usr/share/popjoy"

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
start "$scratch/prefix/games/popjoy" "$scratch/prefix/share/popjoy"

# lintian, info and pedantic tags included: none may show, but for two that are
# no fault of the package. A build that does not optimise cannot have fortified
# calls (_FORTIFY_SOURCE needs -O); and the spelling check reads machine code
# too, whose bytes may spell a misspelt word that no text of the game holds.
wait "$lintian_pid" || { cat "$scratch/lintian.err"; fail "lintian did not run"; }
lintian_pid=""
optimised=false
grep -Eq '^CMAKE_BUILD_TYPE:[A-Z]+=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt" && optimised=true
while read -r _ _ tag word _; do
    case "$tag" in
        hardening-no-fortify-functions) $optimised || continue ;;
        spelling-error-in-binary) grep -rqiwF -- "$word" "$tree/src" || continue ;;
    esac
    cat "$scratch/lintian"
    fail "lintian: $tag"
done < "$scratch/lintian"
echo "package and prefix install both start; lintian clean"
