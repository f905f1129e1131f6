# The two commands: `make run` builds and starts the game, `make test` builds
# with sanitizers and runs every test. Both install what they need first.
JOBS ?= $(shell nproc)

.PHONY: run test build bench bench-window stress fuzz deps format clean package install release web serve-web test-web bench-web

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

run: build
	build/dev/popjoy $(ARGS)

# ctest and the browser tests each run whatever the other gave; the target fails
# if either failed, and ends with both summaries (their logs: build/test/*.log).
test: deps
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	@{ ctest --preset test; echo $$? > build/test/ctest.status; } 2>&1 | tee build/test/ctest.log; \
	web=0; : > build/test/web.log; \
	if [ "$(POPJOY_SKIP_BROWSER)" != 1 ]; then \
	    { $(MAKE) --no-print-directory test-web; echo $$? > build/test/web.status; } 2>&1 | tee build/test/web.log; \
	    web=$$(cat build/test/web.status); \
	elif [ "$$CI" = true ]; then echo "POPJOY_SKIP_BROWSER=1 is refused in CI: the browser tests always run there" \
	    | tee build/test/web.log; web=1; \
	else echo "POPJOY_SKIP_BROWSER=1: browser tests skipped (make test-web runs them)" | tee build/test/web.log; fi; \
	ctest=$$(cat build/test/ctest.status); \
	echo; echo "==== ctest (exit $$ctest)"; \
	sed -n '/% tests passed/,$$p' build/test/ctest.log | grep -v '^Errors while running CTest' \
	    || echo "ctest did not run to its end"; \
	echo "==== browser tests (exit $$web)"; \
	grep -E '^(FAIL |[0-9]+ passed, [0-9]+ failed|POPJOY_SKIP_BROWSER)' build/test/web.log \
	    || echo "the page did not build or the tests did not start: see above"; \
	[ "$$ctest" = 0 ] && [ "$$web" = 0 ]

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	build/bench/bench/popjoy_bench

# Start-up, memory and rest of the game in a window beside Tux Paint and a
# minimal SDL window, in one run under Xvfb (installs Tux Paint when missing).
BENCH_ROUNDS ?= 5
bench-window: build
	tools/bench_window.sh -n $(BENCH_ROUNDS)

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

# Each file of browser tests runs, whatever the one before said; any failure fails the target.
WEB_TESTS = web_test storage_test mend_test load_test ads_test
test-web: web
	@failed=0; for t in $(WEB_TESTS); do echo "== tests/web/$$t.mjs"; \
	  node tests/web/$$t.mjs build/web/page build/web/test-output || failed=1; done; exit $$failed

# How the page loads on a slow phone (1.6 Mbit/s, 150 ms, CPU 4x): from this
# server, then from a plain static one. Figures in docs/platforms.md.
BENCH_WEB_RUNS ?= 3
bench-web: web
	node tests/web/bench_load.mjs build/web/page --runs $(BENCH_WEB_RUNS)
	node tests/web/bench_load.mjs build/web/page --runs $(BENCH_WEB_RUNS) --plain
	node tests/web/bench_serve.mjs build/web/page --requests 1000

# The long monkey run under ASan and UBSan, through every ad mode.
STRESS_EVENTS ?= 1000000
STRESS_SEED ?= 1
STRESS_ADS ?= none simulated simulated:fail-load simulated:slow-init,no-banner simulated:never-init
stress: deps
	cmake -S tests/stress -B build/stress -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/stress -j $(JOBS) --target monkey
	build/stress/monkey --seed $(STRESS_SEED) --events $(STRESS_EVENTS) $(addprefix --ads ,$(STRESS_ADS)) --require-all-labels

# libFuzzer on the progress reader, the asset loader and the SVG reader, each
# for FUZZ_SECONDS. The corpus lives in fuzz/corpus/ (hand-made seeds in
# fuzz/seeds/); after each run it is merged down to the inputs that matter.
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= fuzz_progress fuzz_assets fuzz_svg
fuzz: deps
	@scripts/install-fuzz-deps.sh
	CXX=clang++ CC=clang cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
	    mkdir -p fuzz/corpus/$$t build/fuzz/crashes/$$t; \
	    echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp build/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) \
	        -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/$$t/ fuzz/corpus/$$t fuzz/seeds/$$t || exit 1; \
	    rm -rf build/fuzz/merged/$$t && mkdir -p build/fuzz/merged/$$t; \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp build/fuzz/$$t -merge=1 build/fuzz/merged/$$t \
	        fuzz/corpus/$$t 2>/dev/null && rm -rf fuzz/corpus/$$t && mv build/fuzz/merged/$$t fuzz/corpus/$$t; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build
