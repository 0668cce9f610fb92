# The two commands of the README are `make run` and `make test`; both set up and build first. Each
# sets up only what it needs (scripts/setup run|test|bench) and builds only what it runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup setup-run setup-test setup-bench configure build build-program run serve test bench fidelity clean

setup: setup-test

setup-run:
	SETUP_JOBS=$(JOBS) scripts/setup run

setup-test:
	SETUP_JOBS=$(JOBS) scripts/setup test

setup-bench:
	SETUP_JOBS=$(JOBS) scripts/setup bench

# A build folder is configured once; the test and bench levels configure it again (a few seconds)
# so that it picks up the test framework and Google Benchmark once they are installed.
$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: setup-test
	cmake -S . -B $(BUILD_DIR) -G Ninja -DOSTREL_BUILD_TESTS=ON $(CMAKE_FLAGS)

# The whole tree but the benchmarks: the program, its modules and the tests.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone, with the modules and the llama-server it runs.
build-program: setup-run $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ostrel

run: build-program
	$(BUILD_DIR)/ostrel

serve: build-program
	$(BUILD_DIR)/ostrel serve

test: build
	scripts/run-tests $(BUILD_DIR)

bench: setup-bench
	cmake -S . -B $(BUILD_DIR) -G Ninja -DOSTREL_BUILD_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target all benchmarks
	scripts/run-benchmarks $(BUILD_DIR)

# How well the import reads documents other programs wrote (not part of `make test`): remakes the
# producer corpus where its producers are installed (scripts/make-producer-corpus says which) and
# fails when a figure falls below the stored one (tests/fixtures/producers/fidelity.tsv).
fidelity: build-program
	scripts/producer-fidelity $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
