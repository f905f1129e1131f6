#!/usr/bin/env bash
# Builds the page into build/web/page: installs what is missing, builds SDL for
# WebAssembly once, then the game. Offline after the first install.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$here"
export NODE_PATH=/usr/share/nodejs
# The game's C++20 (lambdas capturing structured bindings) needs a newer clang than
# Emscripten 3.1.6's own clang 14; Debian's clang 16 compiles and links for it.
# SDL is C and is built with the default.
export EM_LLVM_ADD_VERSION=16 EM_CLANG_ADD_VERSION=16
scripts/web/install-deps.sh
prefix="$(JOBS="${JOBS:-4}" scripts/web/build-sdl.sh)"
mkdir -p build
# The publisher's settings (cmake/settings.cmake) come from the environment, where
# `make web NAME=value` puts them; one not given goes back to its default, so
# the page is always what this command line says. CMake checks each value.
settings=()
for name in $(sed -n 's/^set(\(POPJOY_[A-Z0-9_]*\) .*CACHE.*/\1/p' cmake/settings.cmake); do
    if [[ -v $name ]]; then settings+=("-D$name=${!name}"); else settings+=("-U$name"); fi
done
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DPOPJOY_TESTS=OFF \
    -DPOPJOY_WEB_PREFIX="$prefix" "${settings[@]}" > build/web-configure.log 2>&1 \
    || { cat build/web-configure.log; exit 1; }
cmake --build build/web --target popjoy_page -j "${JOBS:-4}"
ls -l build/web/page
