# The two commands of the README: `make run` and `make test`.
BUILD        ?= build
SAN_BUILD    ?= build-sanitize
WIN_BUILD    ?= build-windows
FUZZ_SECONDS ?= 20
JOBS         ?= $(shell nproc)

.PHONY: all deps configure build run test test-unit test-sanitize windows test-windows fuzz bench screenshot clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMGX_WITH_WINDOW=ON -DMGX_SANITIZE=OFF

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole GoogleTest suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMGX_WITH_WINDOW=OFF -DMGX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE window

# Windows: both programs cross-built with MinGW-w64, statically linked, and
# packed into dist/ (zip, installer). The Linux command line is named so the
# Windows suites can compare the two byte for byte.
windows: deps
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMGX_LINUX_CLI=$(abspath $(BUILD))/mitgliederexport-cli
	cmake --build $(WIN_BUILD) -j $(JOBS) --target all mgx_zip mgx_installer

# The Windows suites under Wine, in a Wine prefix of their own inside $(WIN_BUILD).
test-windows: build windows
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS)

test: test-unit test-sanitize test-windows

fuzz: deps
	@tests/fuzz/run-fuzzers $(FUZZ_SECONDS)

bench: build
	@tests/bench/run-bench $(BUILD)

screenshot: build
	@scripts/screenshot $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WIN_BUILD) build-fuzz dist
