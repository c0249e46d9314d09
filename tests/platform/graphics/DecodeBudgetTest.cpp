// DecodeBudgetTest.cpp — the memory that the decodes running at once hold together: who is let in
// and in what order, the decode larger than the whole budget, and waits that the decode's job ends
// by its cancel or its abandonment. Each decode is a job of its own, as the program's are.
#include "platform/graphics/DecodeBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestTime.h"
#include "ThreadGate.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

using platform::DecodeBudget;

namespace {

bool eventually(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, testSeconds(30)); }

// Decodes as jobs: each takes room for its bytes, is counted as running, and holds its room until
// the test lets it end.
class Decodes {
public:
    explicit Decodes(DecodeBudget& budget) : budget_(budget) {}
    ~Decodes() {
        for (auto& [name, gate] : headerGates_) gate->release();
        for (auto& [name, gate] : gates_) gate->release();
        jobs_.endJobs();
    }

    // A decode that asks for `bytes`, a job of `owner` (of these decodes' own by default).
    std::shared_ptr<platform::Thread> start(const std::string& name, uint64_t bytes,
                                            platform::JobOwner* owner = nullptr) {
        auto gate = std::make_shared<fixtures::ThreadGate>();
        gates_[name] = gate;
        return (owner ? *owner : jobs_)
            .start(
                [this, name, bytes, gate] {
                    DecodeBudget::Room room;
                    const bool admitted = budget_.take(bytes, room);
                    {
                        std::lock_guard lock(mutex_);
                        (admitted ? admitted_ : gaveUp_).push_back(name);
                    }
                    if (admitted) gate->wait();
                },
                name);
    }
    // A decode that takes room for reading its header, `header`, and once the test lets it go on
    // (`readHeader`), grows it to `bytes` in all.
    std::shared_ptr<platform::Thread> startGrowing(const std::string& name, uint64_t header, uint64_t bytes) {
        auto gate = std::make_shared<fixtures::ThreadGate>();
        auto headerGate = std::make_shared<fixtures::ThreadGate>();
        gates_[name] = gate;
        headerGates_[name] = headerGate;
        return jobs_.start(
            [this, name, header, bytes, gate, headerGate] {
                DecodeBudget::Room room;
                if (!budget_.take(header, room)) return;
                {
                    std::lock_guard lock(mutex_);
                    readingHeader_.push_back(name);
                }
                headerGate->wait();
                const bool admitted = budget_.grow(room, bytes);
                {
                    std::lock_guard lock(mutex_);
                    (admitted ? admitted_ : gaveUp_).push_back(name);
                    if (!admitted) keptOnGivingUp_ = room.bytes();
                }
                if (admitted) gate->wait();
            },
            name);
    }
    // Lets a decode that reads its header ask to grow.
    void readHeader(const std::string& name) { headerGates_.at(name)->release(); }
    bool readingHeaders(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return eventually([&] {
            std::lock_guard lock(mutex_);
            auto got = readingHeader_;
            std::sort(got.begin(), got.end());
            return got == names;
        });
    }
    uint64_t keptOnGivingUp() {
        std::lock_guard lock(mutex_);
        return keptOnGivingUp_;
    }
    // Lets the decode end, giving its room back.
    void end(const std::string& name) { gates_.at(name)->release(); }
    // Started decodes waiting for room, once `count` wait.
    bool waiting(size_t count) {
        return eventually([&] { return budget_.waiting() == count; });
    }
    std::vector<std::string> admitted() {
        std::lock_guard lock(mutex_);
        return admitted_;
    }
    std::vector<std::string> gaveUp() {
        std::lock_guard lock(mutex_);
        return gaveUp_;
    }
    // The decodes let in so far, whatever order their threads noted it in: two let in by one
    // release wake at once, and which of them notes it first is the scheduler's choice. The order
    // of admission is what the waits before each release show.
    bool admittedAre(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return eventually([&] {
            auto got = admitted();
            std::sort(got.begin(), got.end());
            return got == names;
        });
    }

private:
    DecodeBudget& budget_;
    platform::JobOwner jobs_{"decodes"};
    std::map<std::string, std::shared_ptr<fixtures::ThreadGate>> gates_, headerGates_;
    std::mutex mutex_;
    std::vector<std::string> admitted_, gaveUp_, readingHeader_;
    uint64_t keptOnGivingUp_ = 0;
};

}  // namespace

// Decodes that fit together run side by side; one that does not waits for room, and the decodes
// that asked after it wait behind it even when they would fit beside the running ones: a large
// decode is not passed over by a stream of small ones.
TEST(DecodeBudget, DecodesGoInTheOrderTheyAskedOnceThereIsRoom) {
    DecodeBudget budget(100);
    Decodes decodes(budget);
    decodes.start("a", 40);
    ASSERT_TRUE(decodes.admittedAre({"a"}));
    decodes.start("b", 30);
    ASSERT_TRUE(decodes.admittedAre({"a", "b"})) << "fits beside a";
    decodes.start("large", 60);
    ASSERT_TRUE(decodes.waiting(1));
    decodes.start("small", 10);
    ASSERT_TRUE(decodes.waiting(2)) << "fits beside a and b, but asked after the large one";
    EXPECT_EQ(budget.held(), 70u);

    decodes.end("a");
    ASSERT_TRUE(decodes.admittedAre({"a", "b", "large", "small"}));
    EXPECT_EQ(budget.held(), 100u);
    EXPECT_EQ(budget.holders(), 3u);
    decodes.end("b");
    decodes.end("large");
    decodes.end("small");
    EXPECT_TRUE(eventually([&] { return budget.held() == 0 && budget.holders() == 0; }));
}

// A decode larger than the whole budget (a picture within the bound of one decode, on a machine of
// little memory) still runs: once it is alone. What asks after it waits until it has ended.
TEST(DecodeBudget, ADecodeLargerThanTheBudgetRunsOnceItIsAlone) {
    DecodeBudget budget(100);
    Decodes decodes(budget);
    decodes.start("a", 30);
    ASSERT_TRUE(decodes.admittedAre({"a"}));
    decodes.start("panorama", 250);
    ASSERT_TRUE(decodes.waiting(1));
    decodes.start("small", 10);
    ASSERT_TRUE(decodes.waiting(2)) << "fits beside a, but asked after the panorama";

    decodes.end("a");
    ASSERT_TRUE(decodes.admittedAre({"a", "panorama"}));
    EXPECT_EQ(budget.waiting(), 1u);
    decodes.end("panorama");
    ASSERT_TRUE(decodes.admittedAre({"a", "panorama", "small"}));

    // Alone from the start, it needs no one to end first.
    decodes.end("small");
    ASSERT_TRUE(eventually([&] { return budget.holders() == 0; }));
    decodes.start("alone", 250);
    EXPECT_TRUE(decodes.admittedAre({"a", "panorama", "small", "alone"}));
}

// A decode whose job is cancelled (its screen went) or abandoned (the program ends) stops waiting
// at once and holds nothing; the decodes behind it are let in as if it had never asked.
TEST(DecodeBudget, AWaitEndsWithItsJobAndLeavesNothingHeld) {
    DecodeBudget budget(100);
    Decodes decodes(budget);
    decodes.start("a", 80);
    ASSERT_TRUE(decodes.admittedAre({"a"}));
    auto cancelled = decodes.start("cancelled", 50);
    ASSERT_TRUE(decodes.waiting(1));
    decodes.start("behind", 20);
    ASSERT_TRUE(decodes.waiting(2));

    cancelled->cancel();
    ASSERT_TRUE(cancelled->waitUntilFinished(testSeconds(30))) << "the cancel did not end the wait";
    EXPECT_EQ(decodes.gaveUp(), std::vector<std::string>{"cancelled"});
    ASSERT_TRUE(decodes.admittedAre({"a", "behind"})) << "fits beside a once the one before it is gone";
    EXPECT_EQ(budget.held(), 100u);

    platform::JobOwner ending("ending");
    decodes.start("abandoned", 50, &ending);
    ASSERT_TRUE(decodes.waiting(1));
    ending.endJobs();  // abandons the job, and waits for it to end
    EXPECT_EQ(decodes.gaveUp(), (std::vector<std::string>{"cancelled", "abandoned"}));
    EXPECT_EQ(budget.waiting(), 0u);
    EXPECT_EQ(budget.held(), 100u);
    decodes.end("a");
    decodes.end("behind");
    EXPECT_TRUE(eventually([&] { return budget.held() == 0; }));
}

// Every decode holds a small room while it reads its header, and grows it once its header asks for
// more. One that must wait to grow keeps its small room, and so does each that waits behind it: once
// no decode runs but those waiting, the first in line is let in, rather than waiting for rooms that
// only the waiting ones hold. A decode whose job is cancelled while it waits to grow keeps what it
// held, for its caller to give back.
TEST(DecodeBudget, ADecodeWaitingToGrowFromItsHeadersRoomIsLetInOnceOnlyWaitingOnesHoldRoom) {
    DecodeBudget budget(100);
    Decodes decodes(budget);
    decodes.startGrowing("a", 10, 95);
    decodes.startGrowing("b", 10, 95);
    ASSERT_TRUE(decodes.readingHeaders({"a", "b"}));
    EXPECT_EQ(budget.held(), 20u);
    decodes.readHeader("a");
    ASSERT_TRUE(decodes.waiting(1)) << "b reads its header: its room is held by a decode that runs";
    decodes.readHeader("b");
    ASSERT_TRUE(decodes.admittedAre({"a"})) << "none runs but the ones waiting to grow";
    EXPECT_EQ(budget.held(), 105u);
    EXPECT_EQ(budget.holders(), 2u);
    decodes.end("a");
    ASSERT_TRUE(decodes.admittedAre({"a", "b"}));
    EXPECT_EQ(budget.held(), 95u);
    decodes.end("b");
    ASSERT_TRUE(eventually([&] { return budget.held() == 0 && budget.holders() == 0; }));

    // Growth that fits is given at once; a decode cancelled while it waits keeps its header's room.
    decodes.start("large", 60);
    ASSERT_TRUE(decodes.admittedAre({"a", "b", "large"}));
    auto cancelled = decodes.startGrowing("cancelled", 10, 50);
    decodes.startGrowing("fits", 10, 30);
    ASSERT_TRUE(decodes.readingHeaders({"a", "b", "cancelled", "fits"}));
    decodes.readHeader("fits");
    ASSERT_TRUE(decodes.admittedAre({"a", "b", "large", "fits"}));
    decodes.readHeader("cancelled");
    ASSERT_TRUE(decodes.waiting(1));
    cancelled->cancel();
    ASSERT_TRUE(cancelled->waitUntilFinished(testSeconds(30))) << "the cancel did not end the wait";
    EXPECT_EQ(decodes.gaveUp(), std::vector<std::string>{"cancelled"});
    EXPECT_EQ(decodes.keptOnGivingUp(), 10u);
    EXPECT_TRUE(eventually([&] { return budget.held() == 90u; })) << "its room given back as its job ended";
}

// The budget is a share of the machine's memory, never more than its most.
TEST(DecodeBudget, TheBudgetIsAQuarterOfTheMemoryAtMostOneAndAHalfGigabytes) {
    const uint64_t gib = uint64_t(1) << 30;
    EXPECT_EQ(DecodeBudget::bytesForMemory(2 * gib), gib / 2);
    EXPECT_EQ(DecodeBudget::bytesForMemory(4 * gib), gib);
    EXPECT_EQ(DecodeBudget::bytesForMemory(8 * gib), DecodeBudget::kMostBytes);
    EXPECT_EQ(DecodeBudget::bytesForMemory(64 * gib), DecodeBudget::kMostBytes);
    EXPECT_EQ(DecodeBudget::kMostBytes, gib * 3 / 2);
}
