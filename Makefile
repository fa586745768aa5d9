# The two commands of the README: `make run` and `make test`.
BUILD        ?= build
SAN_BUILD    ?= build-sanitize
FUZZ_SECONDS ?= 20
JOBS         ?= $(shell nproc)

.PHONY: all deps configure build run test test-unit test-sanitize fuzz bench screenshot clean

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

test: test-unit test-sanitize

fuzz: deps
	@tests/fuzz/run-fuzzers $(FUZZ_SECONDS)

bench: build
	@tests/bench/run-bench $(BUILD)

screenshot: build
	@scripts/screenshot $(BUILD)
	@scripts/screenshot --scale 2 $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz
