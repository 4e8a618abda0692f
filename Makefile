# Entry points for a fresh Debian 12 machine:
#   make run     installs what is missing, builds, and runs the game from build/bin/
#   make test    installs what is missing, builds, and runs every test
# and for CI and developers:
#   make ci            the default build and tests, the test program once more in
#                      a shuffled order, the sanitizer build (which is also the
#                      layer check) and its tests, the format check
#   make test-shuffled the test program in one process, shuffled by TEST_SEED
#   make layer-check   every layer a shared library linked with -z defs
#   make sanitize      every layer a shared library linked with -z defs, built with
#                      AddressSanitizer + UndefinedBehaviorSanitizer, merged units
#                      in reverse order, and the tests under them (leaks included)
#   make release       the -O3 build
#   make format / format-check
JOBS ?= $(shell nproc)
FORMAT_FILES = $(shell git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' 'fuzz/*.cpp' 'tools/*.cpp' 'tools/*.h')

.PHONY: all deps configure build run test test-shuffled bench fuzz ci layer-check sanitize release format format-check clean

all: build

deps:
	./cmake/install-deps.sh

# The presets build with Ninja; a build folder configured earlier with
# Makefiles keeps its generator (CMake refuses to switch one in place).
keep_generator = $(if $(shell grep -s 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' $(1)/CMakeCache.txt),-G "Unix Makefiles")

configure: deps
	cmake --preset default $(call keep_generator,build)

build: configure
	cmake --build build -j $(JOBS)

run: build
	cd build/bin && ./Kivra

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure || { ./cmake/failure-digest.sh build; exit 1; }

# Every test of the test program in one process, in an order shuffled by a
# fixed seed: a test that leans on what another leaves behind (files, global
# state, the current level, systems, Python modules) fails here, where ctest's
# process per suite would hide it. The seed is printed so that a failure can
# be replayed (make test-shuffled TEST_SEED=N); the environment is the one
# ctest gives the tests. Only failures and the summary are printed; the
# engine's log goes to build/kivra_tests-shuffled.log.
TEST_SEED ?= 17
test-shuffled: build
	@echo "kivra_tests in shuffled order, seed $(TEST_SEED) (replay: make test-shuffled TEST_SEED=$(TEST_SEED)); log in build/kivra_tests-shuffled.log"
	cd build/testgame/bin && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KIVRA_HEADLESS=1 \
		../../tests/kivra_tests --gtest_shuffle --gtest_random_seed=$(TEST_SEED) --gtest_brief=1 \
		2> ../../kivra_tests-shuffled.log

bench: build
	build/bench/kivra_bench

# libFuzzer (clang) on every reader of a stored file, FUZZ_SECONDS each; crash
# inputs land in fuzz/crashes/<target>/ and the normal test run replays them.
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKIVRA_FUZZ=ON -DKIVRA_WERROR=OFF -DKIVRA_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all

# The libraries and the program are what the check is about; the tests run in
# the default build (LayerIncludeTest among them).
layer-check: deps
	cmake --preset layers $(call keep_generator,build-layers)
	cmake --build build-layers -j $(JOBS) --target Kivra

sanitize: deps
	cmake --preset sanitize $(call keep_generator,build-sanitize)
	cmake --build build-sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS) --timeout 900 || { ./cmake/failure-digest.sh build-sanitize; exit 1; }

release: deps
	cmake --preset release $(call keep_generator,build-release)
	cmake --build build-release -j $(JOBS)

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)

# The sanitizer build links every layer with -z defs, so it is the layer
# check too: CI builds the engine twice, not three times. It merges each
# unit's files in the opposite order to the default build, so a file that
# leans on a neighbour's include fails in one of the two.
ci: test test-shuffled sanitize format-check

clean:
	rm -rf build build-release build-sanitize build-layers build-fuzz
