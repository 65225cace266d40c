# Mirel engine and the truck game: set-up, build, data, tests, benchmarks and fuzzing.
#   make play   installs what is missing, builds, builds the Data folder and runs the game
#   make test   the same, then compiles the benchmarks (without running them) and runs every
#               test through CTest
#   make shots  builds, then runs the game headless through every screen on both profiles and
#               writes the shots and the galleries build/shots/gallery-<profile>.png
# Switches: BUILD_TYPE=Debug|Release|RelWithDebInfo (default), ASAN=1, TSAN=1,
#   ARCH=<name> builds for that -march (e.g. x86-64-v3: AVX2 with fused multiply-adds allowed) in
#   a folder of its own (build-<name>), so the default build is left as it is.

BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

ifeq ($(ASAN),1)
  BUILD_DIR ?= build-asan$(if $(ARCH),-$(ARCH))
  SANITIZE := -DMIREL_ASAN=ON
else ifeq ($(TSAN),1)
  BUILD_DIR ?= build-tsan$(if $(ARCH),-$(ARCH))
  SANITIZE := -DMIREL_TSAN=ON
else ifneq ($(ARCH),)
  BUILD_DIR ?= build-$(ARCH)
  SANITIZE :=
else
  BUILD_DIR ?= build
  SANITIZE :=
endif

# The compiler may fuse a*b+c into one rounding there, as it does by default for such targets.
ifneq ($(ARCH),)
  ARCH_FLAGS := "-DMIREL_ARCH_FLAGS=-march=$(ARCH) -ffp-contract=fast"
else
  ARCH_FLAGS :=
endif

ifeq ($(CI),true)
  WERROR := -DMIREL_WERROR=ON
else
  WERROR :=
endif

CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(SANITIZE) $(WERROR) $(ARCH_FLAGS)
FUZZ_DIR := build-fuzz
BENCH_DIR := build-bench
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build data play shots test bench fuzz clean

all: build

deps:
	@bash Tools/install-deps.sh

# Under make -j the prerequisites of play and test run side by side; configuration needs the
# packages, so it waits for deps whenever deps is part of the run.
configure: $(if $(filter deps play test,$(MAKECMDGOALS)),deps)
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

data: build
	@cmake --build $(BUILD_DIR) --target data -j $(JOBS)

play: deps build data
	@MIREL_DATA_PATH="$(CURDIR)/$(BUILD_DIR)/Data" $(BUILD_DIR)/mirel

shots: build data
	@python3 Tools/shots.py --build $(BUILD_DIR)

# The benchmarks are compiled (not run) in the test build too, so that one that no longer
# compiles fails the tests; they share the test build's libraries, so this costs their own
# sources and links only.
test: deps build data
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Benchmarks build in a folder of their own, so that the test build stays lean.
bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIREL_TESTS=OFF -DMIREL_BENCHMARKS=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@cmake --build $(BENCH_DIR) --target run_benchmarks

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMIREL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash Tests/Fuzz/run-fuzzers.sh $(FUZZ_DIR)

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench build-x86-64-v*
