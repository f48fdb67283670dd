# The two commands of the README:  make run  and  make test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench install fuzz soak clean

deps:
	scripts/install-deps.sh
	scripts/npm-ci.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/velmoor-overlay

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 1500

bench: build
	cmake --build $(BUILD) --target bench-all -j$(JOBS)
	cd $(BUILD) && ctest -C bench -L bench --output-on-failure -V

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),$(HOME)/.local)

clean:
	rm -rf $(BUILD) dist
