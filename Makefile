# `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
RELEASE_DIR ?= build-release
JOBS ?= $(shell nproc)
# ON makes every compiler warning an error (CI); off for everyone else.
WERROR ?= OFF
CONFIGURE = cmake -G Ninja -DORLAVO_WERROR=$(WERROR)

.PHONY: run test deps test-deps program build sanitize tsan release clean

run: program
	$(BUILD_DIR)/bin/Orlavo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The packages for building and running the program.
deps:
	scripts/install-deps.sh run

# Those and the packages for the tests and benchmarks.
test-deps:
	scripts/install-deps.sh test

# Only the program, its private library and its icon: no tests, no GoogleTest.
program: deps
	$(CONFIGURE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAVO_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Everything, tests and benchmarks too.
build: test-deps
	$(CONFIGURE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAVO_BUILD_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The libraries without Qt, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: test-deps
	$(CONFIGURE) -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DORLAVO_WITH_QT=OFF -DORLAVO_SANITIZE=ON -DORLAVO_BUILD_TESTS=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# The scanners, whose scans read on several threads, built by clang with ThreadSanitizer: only their
# tests (the label "threads") are built and run.
tsan: test-deps
	$(CONFIGURE) -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DORLAVO_WITH_QT=OFF -DORLAVO_SANITIZE_THREAD=ON -DORLAVO_BUILD_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target agent_tests usage_scanner_tests
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		ctest --output-on-failure -j $(JOBS) -L threads --no-tests=error

# Everything, tests and benchmarks too, compiled as a packager would (-O3); nothing is run.
release: test-deps
	$(CONFIGURE) -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DORLAVO_BUILD_TESTS=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(RELEASE_DIR)
