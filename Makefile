# The two commands of the README: `make run` and `make test`. Both first install what is missing.
.PHONY: all deps build run test test-asan bench clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

all: build

deps:
	@bash scripts/setup-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build build/default -j $(JOBS)

# ARGS passes options to the program: make run ARGS="--home /tmp/pz --log info"
run: build
	./build/default/photozelto $(ARGS)

test: build
	ctest --test-dir build/default --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake --preset debug-asan >/dev/null
	@cmake --build build/debug-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build/debug-asan --output-on-failure -j $(JOBS)

# Runs every benchmark program once; BENCH_ARGS passes Google Benchmark options.
BENCH_ARGS ?=
bench: build
	@for b in build/default/bench/bench_*; do echo "== $$b"; "$$b" $(BENCH_ARGS) || exit 1; done

clean:
	rm -rf build
