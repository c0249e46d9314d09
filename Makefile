# The two commands of the README: `make run` and `make test`. Both first install what is missing.
.PHONY: all deps build run test test-asan test-tsan check-thread-safety bench fuzz clean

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

# The tests labelled "threads" (tests/CMakeLists.txt) under ThreadSanitizer, in build/tsan. Any race
# it reports fails the test; tests/tsan.supp holds the few reports inside other projects' libraries.
# Address randomisation is turned off for the run: this sanitizer cannot place its shadow memory
# under the widest randomisation of newer kernels.
# Memory that uninstrumented libraries touch through the sanitizer's copy and allocation hooks is not
# tracked (their locks and threads still are): libvips and GLib hand buffers between their workers
# through futexes the sanitizer cannot see, and reporting, then suppressing, each of those tens of
# thousands of seeming races held every worker on the sanitizer's report lock for minutes per picture.
# GLib 2.74 hands out its objects (a libvips image among them) from per-thread slices it recycles
# under its own unseen locks: an image freed on one worker and made again on another looks to the
# sanitizer like the same memory written by two threads at once. G_SLICE=always-malloc makes every
# such object a plain allocation, whose free and reuse the sanitizer follows.
TSAN_OPTIONS_ALL = suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1 history_size=4 \
	ignore_noninstrumented_modules=1
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target thread_tests
	G_SLICE=always-malloc TSAN_OPTIONS="$(TSAN_OPTIONS_ALL)" setarch $$(uname -m) -R \
		ctest --test-dir build/tsan -L threads --output-on-failure -j $(JOBS)

# The whole tree (tests and benchmarks too) built with clang in build/clang, where the analysis of the
# lock annotations (src/platform/foundation/ThreadSafety.h) fails the build on a member used without
# its mutex or a function called without the lock it requires. Clang comes with scripts/setup-deps:
# `make test` runs the same analysis over the annotated files only (the test "ThreadSafety").
check-thread-safety: deps
	@cmake --preset clang >/dev/null
	@cmake --build build/clang -j $(JOBS)

# Runs every benchmark program, each benchmark three times, and ends with the table of comparisons
# and goals (the median of the three, and their range); BENCH_FILTER (a regular expression over
# program and benchmark names) runs a subset, BENCH_ARGS passes Google Benchmark options
# (--benchmark_repetitions=1 for a single quicker run).
BENCH_ARGS ?=
BENCH_FILTER ?=
bench: build
	@bash scripts/setup-bench-deps
	@BENCH_FILTER='$(BENCH_FILTER)' bash scripts/run-bench build/default $(BENCH_ARGS)

# Builds the fuzz targets with clang and libFuzzer in build/fuzz and runs each for FUZZ_SECONDS over
# a copy of its seed corpus (new inputs stay in build/fuzz/corpus, crashes in build/fuzz/artifacts).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/setup-fuzz-deps
	@cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DPZ_FUZZ=ON -DPZ_BUILD_TESTS=OFF -DPZ_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_all
	@mkdir -p build/fuzz/corpus build/fuzz/artifacts
	@for t in build/fuzz/fuzz/fuzz_*; do \
		[ -x "$$t" ] || continue; name=$${t##*/fuzz_}; \
		rm -rf "build/fuzz/corpus/$$name"; mkdir -p "build/fuzz/corpus/$$name"; \
		[ -d "fuzz/corpus/$$name" ] && cp -R "fuzz/corpus/$$name/." "build/fuzz/corpus/$$name/"; \
		echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
		"$$t" -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 \
			-artifact_prefix="build/fuzz/artifacts/$$name-" "build/fuzz/corpus/$$name" || exit 1; \
	done

clean:
	rm -rf build
