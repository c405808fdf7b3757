# `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
RELEASE_DIR ?= build-release
JOBS ?= $(shell nproc)
# ON makes every compiler warning an error (CI); off for everyone else.
WERROR ?= OFF

.PHONY: run test deps build sanitize release clean

run: build
	$(BUILD_DIR)/bin/Orlavo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAVO_WERROR=$(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The libraries without Qt, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DORLAVO_WITH_QT=OFF -DORLAVO_SANITIZE=ON -DORLAVO_WERROR=$(WERROR)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# Everything, tests and benchmarks too, compiled as a packager would (-O3); nothing is run.
release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLAVO_WERROR=$(WERROR)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(RELEASE_DIR)
