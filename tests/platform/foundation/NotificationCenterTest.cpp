// NotificationCenterTest.cpp — delivery, owners that die, removal (also during a post) and
// posting from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

namespace {

TEST(NotificationCenterTest, DeliversOnThePostingThreadWithObjectAndUserInfo) {
    NotificationCenter center;
    std::thread::id deliveredOn;
    std::string object;
    // Starts as true so that the handler has to run and find no int before the check below can
    // pass.
    bool objectIsInt = true;
    Value userInfo;
    int named = 0, other = 0, all = 0;
    center.addObserver("FileAdded", [&](const Notification& n) {
        ++named;
        deliveredOn = std::this_thread::get_id();
        // objectAs gives a null pointer when the object has another type, so a handler can ask
        // before it uses the value.
        if (auto* s = n.objectAs<std::string>()) object = *s;
        objectIsInt = n.objectAs<int>() != nullptr;
        userInfo = n.userInfo;
    });
    center.addObserver("FileRemoved", [&](const Notification&) { ++other; });
    center.addObserver("", [&](const Notification&) { ++all; });  // every notification

    std::thread::id poster;
    // Posting from a second thread tells delivery on the poster's thread from delivery on the
    // thread that registered. The handlers write plain variables, which is fine because join
    // orders those writes before the checks.
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.postNotification("FileAdded", std::string("/a/b.jpg"), Value(Value::Dictionary{{"count", 2}}));
    });
    t.join();
    EXPECT_EQ(named, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(deliveredOn, poster);
    EXPECT_EQ(object, "/a/b.jpg");
    EXPECT_FALSE(objectIsInt);
    EXPECT_EQ(userInfo["count"].integerValue(), 2);

    // A ready-made notification with no object and no user info takes the same path: the
    // FileRemoved handler and the one for every name run, so the total goes from 1 to 2 and named
    // stays at 1.
    center.postNotification(Notification{"FileRemoved", {}, {}});
    EXPECT_EQ(named, 1);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(all, 2);
}

TEST(NotificationCenterTest, ObserverWhoseOwnerIsGoneIsNeverCalledAndDropped) {
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_shared<int>(7);
    center.addObserver(
        "N", [&](const Notification&) { ++calls; }, owner);
    center.addObserver("N", [](const Notification&) {});  // no owner: stays
    center.postNotification("N");
    EXPECT_EQ(calls, 1);

    // This was the last strong reference. A center that held its owners strongly would keep this
    // one alive, and the next post would raise calls to 2.
    owner.reset();
    center.postNotification("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 1u) << "the dead owner's entry is dropped";

    // Registered with an owner that has already died: never called either.
    std::weak_ptr<int> dead;
    {
        auto gone = std::make_shared<int>(1);
        // gone dies at the closing brace, which leaves dead expired. Such a pointer must not be
        // taken for "no owner", since that registration would stay and be called.
        dead = gone;
    }
    center.addObserver(
        "N", [&](const Notification&) { ++calls; }, dead);
    center.postNotification("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, RemovedObserversAreNotCalled) {
    NotificationCenter center;
    auto owner = std::make_shared<int>(0);
    auto otherOwner = std::make_shared<int>(0);
    int byToken = 0, byOwnerA = 0, byOwnerB = 0, kept = 0;
    auto token = center.addObserver("N", [&](const Notification&) { ++byToken; });
    center.addObserver(
        "N", [&](const Notification&) { ++byOwnerA; }, owner);
    center.addObserver(
        "M", [&](const Notification&) { ++byOwnerB; }, owner);
    center.addObserver(
        "N", [&](const Notification&) { ++kept; }, otherOwner);
    EXPECT_EQ(center.observerCount(), 4u);

    center.removeObserver(token);
    // Removal by owner goes by the object's address and covers every name: the registrations for
    // "N" and "M" both go, while the one of otherOwner stays.
    center.removeObserver(owner.get());                        // both of its registrations
    // The cast says that the form taking an owner's address is meant. A null address matches
    // nothing here, so the count stays at 1.
    center.removeObserver(static_cast<const void*>(nullptr));  // harmless
    EXPECT_EQ(center.observerCount(), 1u);
    center.postNotification("N");
    center.postNotification("M");
    EXPECT_EQ(byToken, 0);
    EXPECT_EQ(byOwnerA, 0);
    EXPECT_EQ(byOwnerB, 0);
    EXPECT_EQ(kept, 1);
}

TEST(NotificationCenterTest, HandlerRemovedDuringAPostIsSkipped) {
    NotificationCenter center;
    int firstCalls = 0, victimCalls = 0, selfCalls = 0;
    // Declared before the handlers, which capture them by reference and read them when called. The
    // first handler is registered before victim has its token.
    NotificationCenter::Token victim = 0, self = 0;
    center.addObserver("N", [&](const Notification&) {
        ++firstCalls;
        center.removeObserver(victim);
    });
    // Registered after the handler that removes it, so it is still waiting its turn when it is
    // removed in the middle of the post.
    victim = center.addObserver("N", [&](const Notification&) { ++victimCalls; });
    self = center.addObserver("N", [&](const Notification&) {
        ++selfCalls;
        center.removeObserver(self);  // a handler may remove itself
    });
    // First post: the first handler removes victim, which is skipped, then self runs once and
    // removes itself. Second post: the first handler alone runs, and removing victim again does no
    // harm. That gives 2, 0 and 1 calls with one observer left.
    center.postNotification("N");
    center.postNotification("N");
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(center.observerCount(), 1u);
}

// Counts through a shared counter, so the test can still read the number of calls after the
// listener has been destroyed.
struct Listener {
    explicit Listener(std::shared_ptr<int> calls) : calls(std::move(calls)) {}
    void onChange(const Notification& n) {
        ++*calls;
        if (auto* v = n.objectAs<int>()) last = *v;
    }
    std::shared_ptr<int> calls;
    int last = 0;
};

TEST(NotificationCenterTest, MemberFunctionObserverLivesAsLongAsItsObject) {
    NotificationCenter center;
    auto calls = std::make_shared<int>(0);
    auto listener = std::make_shared<Listener>(calls);
    // The shared pointer serves as both the target of the call and the owner, so no separate owner
    // is passed.
    center.addObserver(listener, "Changed", &Listener::onChange);
    center.postNotification("Changed", 42);
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(listener->last, 42);

    // The listener is still alive here, so the silence of the next post comes from the removal and
    // not from a dead owner.
    center.removeObserver(listener.get());
    center.postNotification("Changed", 43);
    EXPECT_EQ(*calls, 1);

    center.addObserver(listener, "Changed", &Listener::onChange);
    // Nobody removes this registration. Destroying the object is enough, and the post that follows
    // drops the entry, which brings the count to 0.
    listener.reset();
    center.postNotification("Changed", 44);
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, DefaultCenterIsShared) {
    auto& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    int calls = 0;
    // The default center outlives this test and is shared by the whole process. The name is
    // therefore the test's own, and the handler has to be removed before calls, which it captures
    // by reference, goes out of scope.
    auto token = center.addObserver("NotificationCenterTest.Default", [&](const Notification&) { ++calls; });
    center.postNotification("NotificationCenterTest.Default");
    center.removeObserver(token);
    center.postNotification("NotificationCenterTest.Default");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, ConcurrentPostsWhileObserversComeAndGo) {
    NotificationCenter center;
    constexpr int kPosters = 4;
    constexpr int kPostsEach = 2000;
    constexpr int kChurnRounds = 2000;
    // churnCalls is counted but not checked, because how many posts meet a short-lived observer
    // depends on timing.
    std::atomic<long> stableCalls{0}, churnCalls{0};
    center.addObserver("Tick", [&](const Notification& n) {
        if (n.objectAs<int>()) ++stableCalls;
    });

    std::atomic<bool> stopChurn{false};
    std::vector<std::thread> threads;
    // Observers added and removed by token, by owner and by their owner dying.
    threads.emplace_back([&] {
        for (int i = 0; i < kChurnRounds && !stopChurn; ++i) {
            auto owner = std::make_shared<int>(i);
            auto token = center.addObserver("Tick", [&](const Notification&) { ++churnCalls; });
            // The handler captures the owner's bare address. A captured shared pointer would let
            // the registration keep its own owner alive, and the entry could never expire.
            center.addObserver(
                "Tick",
                [&, owner = owner.get()](const Notification&) {
                    if (*owner >= 0) ++churnCalls;  // the owner is alive while its handler runs
                },
                owner);
            center.addObserver(
                "", [&](const Notification&) { ++churnCalls; }, owner);
            center.removeObserver(token);
            // Odd rounds remove the owner's two registrations explicitly; even rounds leave them
            // to expire when owner goes out of scope at the end of the round.
            if (i % 2) center.removeObserver(owner.get());
        }
    });
    for (int p = 0; p < kPosters; ++p) {
        // p is copied because the loop changes it while the threads are already running.
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPostsEach; ++i) center.postNotification("Tick", p, Value(Value::Dictionary{{"i", i}}));
        });
    }
    // Index 0 is the churning thread. The posters are joined first so that observers keep coming
    // and going while they post; the flag then ends whatever rounds are left.
    for (size_t i = 1; i < threads.size(); ++i) threads[i].join();
    stopChurn = true;
    threads[0].join();

    // 4 posters with 2000 posts each make 8000. This has to be checked before the extra post
    // below, which the stable observer counts too.
    EXPECT_EQ(stableCalls, long(kPosters) * kPostsEach) << "a stable observer sees every post";
    center.postNotification("Tick", 0);  // drops the entries of owners that are gone
    EXPECT_EQ(center.observerCount(), 1u);
}

}  // namespace
