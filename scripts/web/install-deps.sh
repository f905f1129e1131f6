#!/usr/bin/env bash
# Installs what the web build needs, from Debian only: Emscripten, the browser
# the tests drive, and the source packages of the SDL libraries (built for
# WebAssembly by scripts/web/build-sdl.sh). Emscripten's own SDL ports would
# download at build time, so they are never used.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
# Kept outside the work tree, so a fresh clone (CI) builds SDL for the web only once.
src_dir="${POPJOY_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/popjoy/web-deps}/src"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# rsvg-convert draws the icons; python3 is the tests' plain static server.
packages=(emscripten clang-16 lld-16 llvm-16 cmake make nlohmann-json3-dev librsvg2-bin chromium python3 dpkg-dev)
# npm brings the tests' driver; a machine with a Node.js of its own keeps its npm.
command -v npm > /dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sources=/etc/apt/sources.list.d/popjoy-deb-src.sources
updated=0
if [ ! -f "$sources" ]; then
    # Source packages from the same archive and suites the machine already uses.
    $sudo sh -c "sed -n '/^Types: deb\$/,/^\$/p' /etc/apt/sources.list.d/debian.sources \
        | sed 's/^Types: deb\$/Types: deb-src/' > '$sources'"
    $sudo apt-get update -qq
    updated=1
fi
if [ ${#missing[@]} -gt 0 ]; then
    [ $updated -eq 1 ] || $sudo apt-get update -qq
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p "$src_dir"
cd "$src_dir"
for pkg in libsdl2 libsdl2-image; do
    ls -d "$pkg"-*/ >/dev/null 2>&1 || apt-get source -qq "$pkg"
done

# The browser tests' driver, from the npm registry; it drives Debian's chromium
# and never downloads a browser of its own.
if [ ! -d "$here/tests/web/node_modules/playwright-core" ]; then
    (cd "$here/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent)
fi
