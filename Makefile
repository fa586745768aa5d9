# The two commands of the README: `make run` and `make test`; `make deb`
# builds the Debian packages into dist/, `make release` every download.
BUILD        ?= build
SAN_BUILD    ?= build-sanitize
WIN_BUILD    ?= build-windows
WEB_BUILD    ?= build-web
FUZZ_SECONDS ?= 20
JOBS         ?= $(shell nproc)
# A test that hangs fails after this many seconds instead of holding up the
# run (each takes well under a minute; those with a limit of their own keep it).
TEST_TIMEOUT ?= 600

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMGX_WITH_WINDOW=ON -DMGX_SANITIZE=OFF

.PHONY: all deps deps-run deps-deb deps-web web test-web screenshot-web picture-summary configure build build-run run test test-unit test-sanitize test-deb \
        deb windows test-windows fuzz bench screenshot clean release test-release deps-release deps-release-test

all: build

# What each task needs, installed when missing (scripts/install-deps).
deps-run:
	@scripts/install-deps run
deps:
	@scripts/install-deps test
deps-deb:
	@scripts/install-deps deb
deps-web:
	@scripts/install-deps web
deps-release:
	@scripts/install-deps release

# The programs alone: `make run` needs neither the test libraries nor the
# test programs.
build-run: deps-run
	$(CONFIGURE) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	$(CONFIGURE) -DBUILD_TESTING=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build-run
	@scripts/run

# The JavaScript spreadsheet readers that read the workbooks back (tests/xlsx).
tests/xlsx/node_modules/.package-lock.json: tests/xlsx/package-lock.json
	cd tests/xlsx && npm ci --no-audit --no-fund

test-unit: build tests/xlsx/node_modules/.package-lock.json
	cd $(BUILD) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# The whole GoogleTest suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
test-sanitize: deps tests/xlsx/node_modules/.package-lock.json
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMGX_WITH_WINDOW=OFF -DMGX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) -LE 'window|packaging'

# Windows: both programs cross-built with MinGW-w64, statically linked, and
# packed into one zip in dist/. The Linux command line is named so the
# Windows suites can compare the two byte for byte.
windows: deps
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMGX_LINUX_CLI=$(abspath $(BUILD))/mitgliederexport-cli
	cmake --build $(WIN_BUILD) -j $(JOBS) --target all mgx_zip

# The Windows suites under Wine, in a Wine prefix of their own inside $(WIN_BUILD).
test-windows: build windows
	cd $(WIN_BUILD) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# The browser page: dist/mitgliederexport.html, one file with everything in
# it, built by Debian's emscripten in a build folder of its own. Its tools
# find their Node.js modules only through NODE_PATH where node is not Debian's.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: deps-web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DMGX_WITH_WINDOW=OFF
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	mkdir -p dist
	cp $(WEB_BUILD)/mitgliederexport.html dist/mitgliederexport.html

# The page in Chromium, Firefox ESR and WebKitGTK, each result compared with
# the Linux command line's bytes.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund
test-web: build web tests/web/node_modules/.package-lock.json
	cd tests/web && MGX_CLI=$(abspath $(BUILD))/mitgliederexport-cli \
	  MGX_PAGE=$(abspath dist/mitgliederexport.html) node --test --test-concurrency=1

test: test-unit test-sanitize test-windows test-web

# The Debian packages: mitgliederexport and mitgliederexport-cli in dist/.
deb: deps-deb
	@scripts/build-deb

# Builds the packages, checks them with lintian and the desktop validators,
# and, as root, installs and purges them on this machine. Not part of
# `make test`, which must not install anything system-wide; CI runs it.
test-deb: deps-deb
	@tests/packaging/check-debs

# The release: the Windows zip, the page, both Debian packages, SHA256SUMS
# and the download page index.html, alone in dist/ (scripts/make-release).
release: deps-release
	@JOBS=$(JOBS) scripts/make-release

# Two releases from two clones, built side by side in other folders, time
# zones, locales and umasks, must be the same bytes; then the files, their
# checksums and the download page in Chromium (tests/release). CI runs it.
deps-release-test:
	@scripts/install-deps release release-test
test-release: deps-release-test tests/web/node_modules/.package-lock.json
	@JOBS=$(JOBS) tests/release/check-reproducible

fuzz: deps
	@tests/fuzz/run-fuzzers $(FUZZ_SECONDS)

# The command line's figures, then the page's in Chromium.
bench: build web tests/web/node_modules/.package-lock.json
	@tests/bench/run-bench $(BUILD)
	@echo
	@cd tests/web && MGX_PAGE=$(abspath dist/mitgliederexport.html) node bench.js $(abspath $(BUILD))/mgx-generate

screenshot: build
	@scripts/screenshot $(BUILD)
	@scripts/screenshot --scale 2 $(BUILD)

# The page's picture for the README, docs/web.png, by headless Chromium.
screenshot-web: web tests/web/node_modules/.package-lock.json
	cd tests/web && MGX_PAGE=$(abspath dist/mitgliederexport.html) node screenshot.js $(abspath docs/web.png)

# The README's picture of the sheet "Beiträge" in LibreOffice Calc, docs/beitraege.png.
picture-summary: build
	scripts/summary-sheet-picture $(abspath $(BUILD))/mitgliederexport-cli docs/beitraege.png

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WIN_BUILD) $(WEB_BUILD) build-fuzz build-deb build-release dist
