# The two commands of the README:  make run  and  make test.
BUILD ?= build
JOBS ?= $(shell nproc)

# A compiler cache where the machine has one; keyed on paths relative to this
# folder, so that a second clone of the tree builds from the same cache.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)
endif

.PHONY: deps configure build run test bench install fuzz soak clean windows

deps:
	scripts/install-deps.sh
	scripts/npm-ci.sh
	scripts/setup-windows.sh $(BUILD)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

# Everything: the program and every test program (their sanitized twins included).
build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only the program and what it is made of (the page, the asset table, the shell):
# a first run does not wait for the test programs.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target velmoor-overlay
	$(BUILD)/velmoor-overlay

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 1500

# Figures only, never assertions: one table (README, "Reading the benchmarks").
bench: build
	cmake --build $(BUILD) --target bench-all -j$(JOBS)
	bench/run.py --build $(BUILD) $(BENCH_ARGS)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),$(HOME)/.local)

# The fuzz targets, each for FUZZ_SECONDS (default 300) instead of the tests' 20.
FUZZ_SECONDS ?= 300
fuzz: build
	cd $(BUILD) && VELMOOR_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest -L fuzz --output-on-failure -j$(JOBS) --timeout $$(( $(FUZZ_SECONDS) * 2 + 1500 ))

# The long runs at full size (10,000 chord toggles, 100,000 side-button presses,
# 1,000 calibrations), one after the other: about an hour (6, 13 and 31 minutes here).
# Then the board's worst change over 500 at each size, host and bare view (bench/run.py --soak).
soak: build
	VELMOOR_SOAK=1 VELMOOR_HOST=$(BUILD)/velmoor-overlay VELMOOR_ARTIFACTS=$(BUILD)/soak-artifacts \
	  PYTHONPATH=tests/e2e PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/faults/test_long_runs.py
	cmake --build $(BUILD) --target bench-all -j$(JOBS)
	bench/run.py --build $(BUILD) --soak $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) dist

# The Debian package of the Linux program (CPack), into $(BUILD)/package/.
.PHONY: package
package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake

# The Windows program (mingw, from this machine): velmoor-overlay.exe with
# WebView2Loader.dll, the installer and the zip, into $(BUILD)/windows/.
windows: configure
	scripts/build-windows.sh $(BUILD) $(JOBS)
