# The two commands of the README: `make run` and `make test`. Each installs
# what it needs first (scripts/setup is idempotent and quick when all is there).
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup test soak run bench bench-web build clean interop-packages web-types

setup:
	@bash scripts/setup

# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer
# with line tables only (all their reports need),
# and lets WebDriver drive the window for its smoke test.
test: setup
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DWENLO_SANITIZE=ON -DWENLO_AUTOMATION=ON $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS) -LE '^web_(typecheck|unit|browser)$$'
	@# The front-end's runners, one after another, each printing its summary.
	ctest --test-dir build/test --verbose -L '^web_(typecheck|unit|browser)$$'
	@if command -v node >/dev/null && command -v npm >/dev/null; then $(MAKE) --no-print-directory interop-packages && tests/interop/run $(CURDIR)/build/test; else echo "interop tests skipped: node or npm missing"; fi

# The interop tests' packages, installed again only when their lock file
# changed: a copy of the lock file in the build folder says what is there.
INTEROP_LOCK = tests/interop/package-lock.json
INTEROP_STAMP = build/interop-packages.lock
interop-packages:
	@if [ ! -d tests/interop/node_modules ] || ! cmp -s $(INTEROP_LOCK) $(INTEROP_STAMP); then \
	  (cd tests/interop && npm ci --silent --no-audit --no-fund) && mkdir -p build && cp $(INTEROP_LOCK) $(INTEROP_STAMP); \
	else echo "interop packages: unchanged lock file, npm ci skipped"; fi

# The replicas' convergence over many more seeds and longer runs than `make test`,
# and the tests too long for it (named Long...).
SOAK_SEEDS ?= 3000
SOAK_STEPS ?= 120
soak: setup
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DWENLO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS) --target test_core_replica test_core_crypto wenlo-dev
	WENLO_LOG=off WENLO_SYNC_SEEDS=$(SOAK_SEEDS) WENLO_SYNC_STEPS=$(SOAK_STEPS) WENLO_SYNC_FIRST_SEED=1000 \
	  build/test/tests/test_core_replica --gtest_filter='Convergence.*'
	WENLO_LONG=1 build/test/tests/test_core_crypto --gtest_filter='*.Long*'
	WENLO_SYNC_TASKS=2500 WENLO_SYNC_ROUNDS=20 bash tests/tools/sync_two_databases_test.sh build/test/tools/wenlo-dev

build: setup
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DWENLO_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)

# Builds everything and starts the desktop program on the user's data folder
# ($XDG_DATA_HOME/Wenlo, else ~/.local/share/Wenlo). Without a display it says so.
run: build
	@build/release/src/app/wenlo

bench: setup
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DWENLO_TESTS=OFF -DWENLO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build/bench -j $(JOBS)
	@if command -v npm >/dev/null; then $(MAKE) --no-print-directory interop-packages; fi
	@for b in build/bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# The front-end's timings (the board of two thousand tasks), read from the
# page's own performance marks in Debian's Chromium against the Release host.
bench-web: setup
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DWENLO_TESTS=OFF -DWENLO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build/bench -j $(JOBS) --target wenlo-webhost
	cd web && node build/bench.mjs --host $(CURDIR)/build/bench/tools/webhost/wenlo-webhost

# The records the pages receive and send (web/src/wire.ts), printed from the
# C++ record tables; the test web_wire_types fails while the file differs.
web-types: setup
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DWENLO_SANITIZE=ON -DWENLO_AUTOMATION=ON $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS) --target wenlo-dev
	build/test/tools/wenlo-dev json types > build/wire.ts && mv build/wire.ts web/src/wire.ts

clean:
	rm -rf build
