// LocalAuthenticationTest.cpp — the Touch ID stand-in: its modes, and answers on another thread.
#include "platform/auth/LocalAuthentication.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using platform::Error;
using platform::LocalAuthentication;

namespace {
// Checks what evaluatePolicy replies in each mode, and how a question finds the asker that answers
// it. The mode, the asker and the counters are static, so the fixture resets them around each
// test. Replies arrive on another thread: callbacks store them under a mutex and signal a
// condition variable, and the test thread waits up to ten seconds before it looks at them.
constexpr auto kPolicy = LocalAuthentication::Policy::DeviceOwnerAuthenticationWithBiometrics;

struct Outcome {
    bool success = false;
    Error error;
    // Taken inside the callback, so a test can compare the replying thread with its own.
    std::thread::id thread;
};

// Evaluates once and waits for the reply.
Outcome evaluate(const std::string& reason = "Touch ID Authentication") {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<Outcome> outcome;
    LocalAuthentication().evaluatePolicy(kPolicy, reason, [&](bool ok, const Error& e) {
        std::lock_guard lock(mutex);
        outcome = Outcome{ok, e, std::this_thread::get_id()};
        // Notifying while the mutex is held keeps the waiting function from returning, and
        // destroying the condition variable, before this call is done.
        cv.notify_all();
    });
    std::unique_lock lock(mutex);
    // The predicate covers a reply that came before the wait began as well as a spurious wakeup.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return outcome.has_value(); }));
    // After a timeout the failure is already recorded, and a default Outcome lets the caller go on
    // without reading an empty optional.
    return outcome.value_or(Outcome{});
}

struct LocalAuthenticationTest : ::testing::Test {
    void SetUp() override { LocalAuthentication::reset(); }
    void TearDown() override { LocalAuthentication::reset(); }
};
}  // namespace

TEST_F(LocalAuthenticationTest, ModesDecideAvailabilityAndTheAnswer) {
    struct Case {
        const char* mode;
        bool available;
        bool success;
        int64_t code;
    };
    const Case cases[] = {
        {"none", false, false, LocalAuthentication::kErrorTouchIDNotAvailable},
        {"approve", true, true, 0},
        {"deny", true, false, LocalAuthentication::kErrorAuthenticationFailed},
        {"ask", true, false, LocalAuthentication::kErrorAuthenticationFailed},  // the person says no
    };
    // This asker refuses, yet the "approve" row still expects success: its answer counts in "ask"
    // mode, where a refusal gives the same code as "deny".
    LocalAuthentication::setAsker([](const std::string&, std::function<void(bool)> answer) { answer(false); });
    for (const auto& c : cases) {
        ASSERT_TRUE(LocalAuthentication::setMode(c.mode)) << c.mode;
        Error error;
        EXPECT_EQ(LocalAuthentication().canEvaluatePolicy(kPolicy, &error), c.available) << c.mode;
        if (!c.available) {
            EXPECT_EQ(error.code, LocalAuthentication::kErrorTouchIDNotAvailable);
        }
        // Evaluated in "none" mode too: an unavailable sensor still has to call back, with an
        // error, or the wait would time out.
        Outcome o = evaluate();
        EXPECT_EQ(o.success, c.success) << c.mode;
        EXPECT_EQ(o.error.code, c.code) << c.mode;
        if (!c.success) {
            EXPECT_EQ(o.error.domain, LocalAuthentication::kErrorDomain);
        }
        EXPECT_NE(o.thread, std::this_thread::get_id()) << "the answer comes on a platform thread";
    }
    // One evaluation for each of the four modes. The canEvaluatePolicy calls in the same loop do
    // not count, or this would be 8.
    EXPECT_EQ(LocalAuthentication::evaluationCount(), 4u);
    EXPECT_EQ(LocalAuthentication::lastReason(), "Touch ID Authentication");
    EXPECT_FALSE(LocalAuthentication::setMode("maybe"));
    EXPECT_EQ(LocalAuthentication::answer(), LocalAuthentication::Answer::Ask) << "a bad mode changes nothing";
}

TEST_F(LocalAuthenticationTest, AQuestionAskedBeforeAnyoneCanAnswerWaitsForTheAsker) {
    ASSERT_TRUE(LocalAuthentication::setMode("ask"));
    // Held by shared_ptr and captured by value, so a callback still waiting for its answer keeps
    // the mutex and the list alive.
    struct Replies {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::pair<std::string, Outcome>> got;
    };
    auto replies = std::make_shared<Replies>();
    auto ask = [replies](const std::string& which) {
        LocalAuthentication().evaluatePolicy(kPolicy, which, [replies, which](bool ok, const Error& e) {
            std::lock_guard lock(replies->mutex);
            replies->got.emplace_back(which, Outcome{ok, e, std::this_thread::get_id()});
            replies->cv.notify_all();
        });
    };
    auto waitFor = [replies](size_t n) {
        std::unique_lock lock(replies->mutex);
        return replies->cv.wait_for(lock, std::chrono::seconds(10), [&] { return replies->got.size() >= n; });
    };
    // The fixture's reset left no asker, so in "ask" mode this question has to wait.
    ask("first");
    ask("second");  // a newer question replaces the one still waiting, which is refused
    ASSERT_TRUE(waitFor(1));
    // Read without the lock: the first question has been answered, and the second cannot be until
    // an asker is set below.
    EXPECT_EQ(replies->got[0].first, "first");
    EXPECT_EQ(replies->got[0].second.error.code, LocalAuthentication::kErrorSystemCancel);
    EXPECT_TRUE(LocalAuthentication::hasWaitingQuestion());

    std::string shown;
    LocalAuthentication::setAsker([&](const std::string& reason, std::function<void(bool)> answer) {
        shown = reason;
        answer(true);
    });
    // The asker stores the reason before it answers, so once the second reply is in, the string
    // can be compared.
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(shown, "second") << "the waiting question reaches the asker as soon as there is one";
    EXPECT_EQ(replies->got[1].first, "second");
    EXPECT_TRUE(replies->got[1].second.success);
    EXPECT_FALSE(LocalAuthentication::hasWaitingQuestion());
}

TEST_F(LocalAuthenticationTest, AskerAnswersOnceWithTheReason) {
    ASSERT_TRUE(LocalAuthentication::setMode("ask"));
    std::string asked;
    LocalAuthentication::setAsker([&](const std::string& reason, std::function<void(bool)> answer) {
        asked = reason;
        answer(true);
        // If this call counted, the outcome could turn into a refusal or a second reply could
        // arrive.
        answer(false);  // a second answer to the same question is ignored
    });
    Outcome o = evaluate("Unlock");
    EXPECT_EQ(asked, "Unlock");
    EXPECT_TRUE(o.success);
    // A success carries a default Error, so callers can compare against an empty one.
    EXPECT_EQ(o.error, Error{});
}
