# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds, and runs the game from bin/
#   make test  installs what is missing, builds, and runs every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	./cmake/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DPython3_EXECUTABLE=/usr/bin/python3.11

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd bin && ./Kivra

test: build
	cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

bench: build
	$(BUILD_DIR)/bench/kivra_bench

clean:
	rm -rf $(BUILD_DIR)
