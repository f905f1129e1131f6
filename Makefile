# The two commands: `make run` builds and starts the game, `make test` builds
# with sanitizers and runs every test. Both install what they need first.
JOBS ?= $(shell nproc)

.PHONY: run test build bench deps format clean package install release web serve-web test-web

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

run: build
	build/dev/popjoy $(ARGS)

test: deps
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test
	@if command -v chromium > /dev/null; then $(MAKE) --no-print-directory test-web; \
	else echo "chromium not installed: browser tests skipped (make test-web runs them)"; fi

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	build/bench/bench/popjoy_bench

# A release build, installed with `make install PREFIX=...`, or packaged as a .deb in build/package.
PREFIX ?= /usr/local
release: deps
	cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DPOPJOY_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build/package -j $(JOBS)

install: release
	cmake --install build/package

package: release
	cd build/package && cpack -G DEB
	@ls build/package/*.deb

# The game as a web page (WebAssembly), built by Debian's Emscripten; served on 127.0.0.1 only.
WEB_PORT ?= 8080
web:
	JOBS=$(JOBS) scripts/web/build.sh

serve-web: web
	node scripts/web/serve.mjs build/web/page $(WEB_PORT)

test-web: web
	node tests/web/web_test.mjs build/web/page build/web/test-output

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build
