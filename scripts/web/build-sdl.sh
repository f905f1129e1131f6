#!/usr/bin/env bash
# Builds SDL2, SDL2_image and SDL2_mixer for WebAssembly from Debian's source
# packages (fetched by scripts/web/install-deps.sh), offline, into one prefix.
# Only what the game uses is built: SVG and PNG pictures, WAV sounds.
set -euo pipefail
# Kept outside the work tree, so a fresh clone (CI) builds SDL for the web only once.
deps="${POPJOY_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/popjoy/web-deps}"
src="$deps/src"
prefix="$deps/prefix"
jobs="${JOBS:-4}"
# Debian's emcc finds its JavaScript modules there, whatever node is first on the path.
export NODE_PATH=/usr/share/nodejs
# SDL is C and is built by Emscripten's own clang 14. With clang 16 (which the game
# needs) its configure checks accept functions Emscripten's libc lacks, such as
# pthread_setname_np, and the page then fails to link.
unset EM_LLVM_ADD_VERSION EM_CLANG_ADD_VERSION
# A prefix built by another version of this script is built again.
recipe="$(sha256sum "$0" | cut -c1-16)"
[ -f "$prefix/lib/libSDL2_mixer.a" ] && [ "$(cat "$prefix/recipe" 2>/dev/null)" = "$recipe" ] && exit 0
rm -rf "$prefix" "$deps/build"

one() { ls -d "$src/$1"-*/ | head -n 1; }
# Threads on: the asset library rasterises on worker threads.
flags="-pthread -O2"
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
        -DBUILD_SHARED_LIBS=OFF)

build() {
    local name="$1"; shift
    local dir; dir="$(one "$name")"
    emcmake cmake -S "$dir" -B "$deps/build/$name" "${common[@]}" "$@" > "$deps/build-$name.log" 2>&1 \
        || { tail -40 "$deps/build-$name.log"; exit 1; }
    cmake --build "$deps/build/$name" -j "$jobs" >> "$deps/build-$name.log" 2>&1 \
        || { tail -40 "$deps/build-$name.log"; exit 1; }
    cmake --install "$deps/build/$name" >> "$deps/build-$name.log" 2>&1
    echo "built $name"
}

mkdir -p "$deps/build"
build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=ON -DSDL_PTHREADS=ON
build libsdl2-image -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2IMAGE_VENDORED=ON -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
build libsdl2-mixer -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_VENDORED=ON -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_CMD=OFF

# The header-only JSON library, copied from Debian's package: the host's include
# directory itself must stay out of a wasm build.
mkdir -p "$prefix/include"
cp -r /usr/include/nlohmann "$prefix/include/"
echo "$recipe" > "$prefix/recipe"
