#!/usr/bin/env bash
# Builds SDL2 and SDL2_image for WebAssembly from Debian's source packages
# (fetched by scripts/web/install-deps.sh), offline, into one prefix, and prints
# the prefix. Only what the game uses is built: SVG and PNG pictures (the game
# mixes its own sounds).
set -euo pipefail
# Kept outside the work tree, so a fresh clone (CI) builds SDL for the web only once.
deps="${POPJOY_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/popjoy/web-deps}"
src="$deps/src"
# SDL's configure asks the compiler about 165 questions, each an Emscripten link
# of seconds: a quarter of an hour. Their answers for one SDL, Emscripten and set
# of flags are kept here, and used only for those.
checks="$(dirname "$0")/sdl-checks.cmake"
# One prefix for each version of this script and its answers: checkouts at other
# versions on the same machine share the cache and never rebuild or remove each other's.
recipe="$(cat "$0" "$checks" | sha256sum | cut -c1-16)"
prefix="$deps/$recipe/prefix"
jobs="${JOBS:-4}"
# Debian's emcc finds its JavaScript modules there, whatever node is first on the path.
export NODE_PATH=/usr/share/nodejs
# SDL is C and is built by Emscripten's own clang 14. With clang 16 (which the game
# needs) its configure checks accept functions Emscripten's libc lacks, such as
# pthread_setname_np, and the page then fails to link.
unset EM_LLVM_ADD_VERSION EM_CLANG_ADD_VERSION
mkdir -p "$deps/$recipe"
# Two builds at once wait for each other; the second finds the prefix done.
exec 9> "$deps/$recipe/lock"
flock 9
if [ -f "$prefix/done" ]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix" "$deps/$recipe/build"

one() { ls -d "$src/$1"-*/ | head -n 1; }
# Threads on: the asset library rasterises on worker threads.
flags="-pthread -O2"
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
        -DBUILD_SHARED_LIBS=OFF)

# What the answers depend on: SDL's Debian version, Emscripten's and its clang's, the flags.
asked_of() {
    local clang
    clang="$(emcc -v 2>&1 | grep -m1 'clang version' || true)"
    echo "SDL $(dpkg-parsechangelog -l "$1/debian/changelog" -S Version); emscripten" \
        "$(dpkg-query -W -f='${Version}' emscripten) with ${clang:-an unknown clang}; flags $flags"
}

# The check results of a configured build, as a cache file for `cmake -C`.
record_checks() {
    echo "# SDL's configure checks for the web, answered by a full configure (scripts/web/build-sdl.sh)."
    echo "# for: $2"
    awk '/^\/\/(Have symbol|Have function|Have include|Have includes|Have library|Test) / { what = substr($0, 3); next }
         what != "" && /:INTERNAL=/ { split($0, kv, ":INTERNAL="); printf "set(%s \"%s\" CACHE INTERNAL \"%s\")\n", kv[1], kv[2], what }
         { what = "" }' "$1/CMakeCache.txt" | LC_ALL=C sort
}

build() {
    local name="$1"; shift
    local dir; dir="$(one "$name")"
    local preset=()
    if [ "$name" = libsdl2 ]; then
        local asked; asked="$(asked_of "$dir")"
        if [ "$(sed -n 's/^# for: //p' "$checks")" = "$asked" ]; then
            preset=(-C "$checks")
        else
            echo "SDL's configure checks run in full (some minutes): $checks answers for" >&2
            echo "  $(sed -n 's/^# for: //p' "$checks")," >&2
            echo "  this build asks for $asked" >&2
        fi
    fi
    emcmake cmake "${preset[@]}" -S "$dir" -B "$deps/$recipe/build/$name" "${common[@]}" "$@" \
        > "$deps/$recipe/build-$name.log" 2>&1 || { tail -40 "$deps/$recipe/build-$name.log" >&2; exit 1; }
    if [ "$name" = libsdl2 ] && [ ${#preset[@]} -eq 0 ]; then
        record_checks "$deps/$recipe/build/$name" "$asked" > "$deps/$recipe/sdl-checks.cmake"
        echo "  their answers are in $deps/$recipe/sdl-checks.cmake: copied to $checks, they are asked no more" >&2
    fi
    cmake --build "$deps/$recipe/build/$name" -j "$jobs" >> "$deps/$recipe/build-$name.log" 2>&1 \
        || { tail -40 "$deps/$recipe/build-$name.log" >&2; exit 1; }
    cmake --install "$deps/$recipe/build/$name" >> "$deps/$recipe/build-$name.log" 2>&1
    echo "built $name" >&2
}

build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=ON -DSDL_PTHREADS=ON
build libsdl2-image -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2IMAGE_VENDORED=ON -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

# The header-only JSON library, copied from Debian's package: the host's include
# directory itself must stay out of a wasm build.
mkdir -p "$prefix/include"
cp -r /usr/include/nlohmann "$prefix/include/"
touch "$prefix/done"
echo "$prefix"
