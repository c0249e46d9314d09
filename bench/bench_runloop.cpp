// Round trips through the main loop: a worker hands a task to the main thread with
// performOnMain(fn, true) and waits for it, while the benchmark's thread (the process's first
// thread, so the main loop's owner) turns the main loop. One iteration is one round trip.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace {

using platform::RunLoop;

void BM_PerformOnMainRoundTrip(benchmark::State& state) {
    if (!RunLoop::isMainThread()) {
        state.SkipWithError("must run on the process's main thread");
        return;
    }
    RunLoop& main = RunLoop::main();
    uint64_t done = 0;  // touched on the main thread only
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load(std::memory_order_relaxed)) platform::performOnMain([&] { ++done; }, true);
    });

    uint64_t target = done;
    for (auto _ : state) {
        ++target;
        while (done < target) main.runOnce(-1);
    }

    // The worker may be waiting in performOnMain: keep the loop turning until it has left.
    stop = true;
    std::atomic<bool> left{false};
    std::thread joiner([&] {
        worker.join();
        left = true;
        main.post([] {});  // wake the loop so that it sees `left`
    });
    while (!left) main.runOnce(-1);
    joiner.join();
    main.pump();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_PerformOnMainRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
