# The two commands of the README: `make run` and `make test`.
.PHONY: run test setup check-format build-linux build-asan build-tsan build-fuzz build-windows bench fuzz clean

JOBS ?= 2
# The builds below run make through cmake; keep their output to the point.
MAKEFLAGS += --no-print-directory
# Each preset configures once, and again after the presets changed (so a
# build folder made before takes their settings); then builds incrementally.
configure = test build/$(1)/CMakeCache.txt -nt CMakePresets.json || cmake --preset $(1) >/dev/null

setup:
	@./scripts/setup.sh

# Each native build: linux, asan, tsan, fuzz (the presets of the same names).
build-linux build-asan build-tsan build-fuzz: build-%: setup
	@$(call configure,$*)
	@cmake --build --preset $* -j $(JOBS)

build-windows: setup
	@$(call configure,windows)
	@cmake --build --preset windows -j $(JOBS)

# The layout of every tracked C++ file, before anything is built.
check-format: setup
	@./scripts/check-format.sh

test: check-format build-linux build-asan build-tsan build-fuzz build-windows
	@ctest --preset linux -j $(JOBS)
	@ctest --preset asan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)
	@ctest --preset fuzz -j $(JOBS)

# Each harness for FUZZ_SECONDS (default 60) under ASan and UBSan.
FUZZ_SECONDS ?= 60
fuzz: build-fuzz
	@CORVANE_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --preset fuzz -V | grep -E "^[0-9]+: (#[0-9]+ *DONE|stat::number_of_executed_units|Done)|tests passed|Passed|Failed"

# Whole-program and micro benchmarks (bench/README.md); rewrites its figures.
bench: build-linux build-windows
	@PYTHONPATH=tests python3 bench/run_bench.py --build build/linux --readme bench/README.md \
	  --windows-build build/windows

run: build-linux
	@./scripts/run-demo.sh

clean:
	rm -rf build
