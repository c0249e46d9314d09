// FileManagerWorkerTest.cpp — the worker frame: one job per screen; a job made stale by a newer
// one or by leaving the screen changes nothing any more, while the screen takes its overlay,
// watcher and toolbar back; a job stopped by the overlay's Cancel ends its own way, its end-of-job
// steps included; every job gives its idle-timer hold back once; the delete job works under the
// overlay with the watcher paused.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/GlobalUtil.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"

using namespace browser_test;
using namespace platform::ui;

namespace {

// Two jobs a test holds at their middle: "Slow" runs without the overlay (as a search or an
// archive listing does), "Busy" under it. Each takes the idle hold, pauses the watcher, sets a
// total, waits, then reports and runs the usual end-of-job steps.
struct HeldJobs {
    std::shared_ptr<Latch> slow = std::make_shared<Latch>(), busy = std::make_shared<Latch>();
    std::shared_ptr<platform::Thread> slowThread, busyThread;

    void install(Browser& screen) {
        screen.extraRows = {"Slow", "Busy"};
        screen.onExtraRow = [this](Browser& s, const std::string& title) {
            const bool busyJob = title == "Busy";
            auto latch = busyJob ? busy : slow;
            const uint64_t total = busyJob ? 20 : 10;
            s.startThread(
                [latch, total](FileManagerJob& job) {
                    job.holdIdleTimer();
                    job.pauseWatcher();
                    job.screen().setTotalSizeWithNum(total);
                    latch->wait();
                    job.screen().jobFrame().progressFinished(7);
                    job.screen().setActionObject("late");
                    job.onMain([](FileManagerController& screen) {
                        screen.stopAnimating();
                        screen.selectedRows().clear();
                        screen.reloadData();
                    });
                },
                busyJob, title);
            (busyJob ? busyThread : slowThread) = s.currentThread();
        };
    }
};

}  // namespace

TEST_F(BrowserScreenTest, AStaleJobChangesNothingAndGivesItsHoldBackOnce) {
    write("a.txt");
    write("b.txt");
    show();
    HeldJobs jobs;
    jobs.install(*screen);
    ASSERT_EQ(GlobalUtil::holdCount(), 0);

    ASSERT_TRUE(longPress("a.txt"));
    ASSERT_TRUE(answer("Slow"));
    ASSERT_TRUE(driver.runUntil([&] { return jobs.slow->isReached(); }));
    EXPECT_EQ(GlobalUtil::holdCount(), 1);
    EXPECT_FALSE(screen->docWatcher()) << "the watcher is paused while the job runs";
    EXPECT_EQ(screen->totalSize(), 10u);

    // A new job: the old one is told to stop and the screen listens to the new one only.
    ASSERT_TRUE(longPress("b.txt"));
    ASSERT_TRUE(answer("Busy"));
    ASSERT_TRUE(driver.runUntil([&] { return jobs.busy->isReached(); }));
    EXPECT_TRUE(jobs.slowThread->isCancelled());
    EXPECT_EQ(GlobalUtil::holdCount(), 2) << "each running job holds once";
    EXPECT_TRUE(screen->isSearching()) << "the new job's overlay";
    EXPECT_EQ(screen->totalSize(), 20u);
    EXPECT_EQ(screen->selectedRows(), std::vector<std::string>{path("b.txt")});

    // The old job ends: its reports and end-of-job steps reach nothing.
    jobs.slow->release();
    ASSERT_TRUE(driver.runUntil([&] { return jobs.slowThread->isFinished() && GlobalUtil::holdCount() == 1; }));
    driver.pump();
    EXPECT_TRUE(screen->isSearching()) << "the stale job stopped the new job's overlay";
    EXPECT_EQ(screen->currentSize(), 0u);
    EXPECT_EQ(screen->totalSize(), 20u);
    EXPECT_EQ(screen->jobFrame().actionObject(), "");
    EXPECT_EQ(screen->selectedRows(), std::vector<std::string>{path("b.txt")});
    EXPECT_FALSE(screen->docWatcher()) << "the stale job resumed the watcher under the new job";
    EXPECT_TRUE(screen->isExecuting());

    // The current job ends: its steps run, the watcher resumes, no hold is left.
    jobs.busy->release();
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_EQ(GlobalUtil::holdCount(), 0);
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(screen->currentSize(), 7u);
    EXPECT_EQ(screen->jobFrame().actionObject(), "late");
    EXPECT_TRUE(screen->selectedRows().empty());
    EXPECT_TRUE(screen->docWatcher());
    EXPECT_TRUE(driver.tapBarItem("Action")) << "the toolbar takes touches again";
}

TEST_F(BrowserScreenTest, LeavingTheScreenWhileBusyCancelsTheJob) {
    write("Sub/f.txt");
    show();
    ASSERT_TRUE(tapItem("Sub"));
    auto sub = top();
    ASSERT_NE(sub, screen);
    HeldJobs jobs;
    jobs.install(*sub);
    ASSERT_TRUE(longPress("f.txt"));
    ASSERT_TRUE(answer("Busy"));
    ASSERT_TRUE(driver.runUntil([&] { return jobs.busy->isReached(); }));
    EXPECT_FALSE(driver.tapBarItem("Action")) << "no second job while one runs under the overlay";

    ASSERT_TRUE(driver.back());
    driver.pump();
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(jobs.busyThread->isCancelled());
    EXPECT_FALSE(sub->isSearching());
    EXPECT_TRUE(driver.tapBarItem("Action")) << "the toolbar is usable again";
    EXPECT_EQ(alertTag(), FileManagerController::kNoEditSheetTag);
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));

    jobs.busy->release();
    ASSERT_TRUE(driver.runUntil([&] { return jobs.busyThread->isFinished() && GlobalUtil::holdCount() == 0; }));
    driver.pump();
    EXPECT_EQ(sub->jobFrame().actionObject(), "") << "the cancelled job reported to the screen it left";
}

TEST_F(BrowserScreenTest, TheOverlaysCancelStopsTheJobAndTheMeasuringJobs) {
    write("a.txt");
    show();
    HeldJobs jobs;
    jobs.install(*screen);
    int cancelPosts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        FilePropertyBase::kCancelNotification, [&](const platform::Notification&) { ++cancelPosts; });
    ASSERT_TRUE(longPress("a.txt"));
    ASSERT_TRUE(answer("Busy"));
    ASSERT_TRUE(driver.runUntil([&] { return jobs.busy->isReached(); }));
    ASSERT_TRUE(driver.tapButton(BasicLocalizedString("Cancel")) ||
                driver.tapButton(FileBundleLocalizedString("Cancel")))
        << driver.dumpScreen();
    driver.pump();
    EXPECT_EQ(cancelPosts, 1);
    EXPECT_TRUE(jobs.busyThread->isCancelled());
    // The stopped job is still the screen's until it ends: its overlay stays over the screen it
    // still changes, and the watcher stays paused.
    EXPECT_TRUE(screen->isSearching());
    EXPECT_FALSE(screen->docWatcher());
    jobs.busy->release();
    ASSERT_TRUE(driver.runUntil([&] { return jobs.busyThread->isFinished() && GlobalUtil::holdCount() == 0; }));
    ASSERT_TRUE(driver.runUntil([&] { return !screen->isExecuting() && screen->docWatcher(); }));
    driver.pump();
    // Its end-of-job steps ran: the overlay went and the selection was emptied; the watcher is back.
    EXPECT_FALSE(screen->isSearching());
    EXPECT_TRUE(screen->selectedRows().empty());
    EXPECT_EQ(screen->jobFrame().actionObject(), "late");
    EXPECT_TRUE(driver.tapBarItem("Action")) << "the toolbar takes touches again";
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(BrowserScreenTest, TheDeleteJobRemovesTheSelectionAndGivesEverythingBack) {
    write("keep.txt");
    write("gone.txt");
    write("Tree/x/1.txt");
    write("Tree/x/2.txt");
    lock("Tree/x", "p");
    show();
    const auto watcherBefore = screen->docWatcher();
    select({"gone.txt", "Tree"});
    ASSERT_TRUE(driver.tapBarItem("Trash"));
    ASSERT_EQ(alertTag(), FileManagerController::kDeleteSheetTag);
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_EQ(alertTag(), FileManagerController::kDeleteTag);
    ASSERT_TRUE(answerPassword("p"));
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_FALSE(exists(path("gone.txt")));
    EXPECT_FALSE(exists(path("Tree")));
    EXPECT_TRUE(exists(path("keep.txt")));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(path("Tree/x")));
    EXPECT_EQ(GlobalUtil::holdCount(), 0);
    EXPECT_TRUE(screen->docWatcher());
    EXPECT_NE(screen->docWatcher(), watcherBefore) << "paused during the job and watching again after it";
    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->selectedRows().empty());
    EXPECT_EQ(screen->sectionsArray().size(), 1u);
    EXPECT_TRUE(rowOf("keep.txt"));
}

TEST_F(BrowserScreenTest, TheToolbarReactsAgainAfterAJobWhereverTheScreenWasMeanwhile) {
    write("a.txt");
    for (bool endsWhileAway : {false, true}) {
        SCOPED_TRACE(endsWhileAway);
        show();
        HeldJobs jobs;
        jobs.install(*screen);
        ASSERT_TRUE(longPress("a.txt"));
        ASSERT_TRUE(answer("Busy"));
        ASSERT_TRUE(driver.runUntil([&] { return jobs.busy->isReached(); }));
        EXPECT_FALSE(nav->toolbar()->isUserInteractionEnabled());

        // Another screen covers this one for a while (and the job may end meanwhile).
        auto other = std::make_shared<ViewController>();
        screen->presentViewController(other, false);
        driver.pump();
        if (endsWhileAway) {
            jobs.busy->release();
            ASSERT_TRUE(waitIdle());
        }
        other->dismissViewController(false);
        driver.pump();
        if (!endsWhileAway) {
            EXPECT_FALSE(nav->toolbar()->isUserInteractionEnabled()) << "still busy: no second job";
            jobs.busy->release();
            ASSERT_TRUE(waitIdle());
        }
        driver.pump();
        EXPECT_TRUE(driver.tapBarItem("Action")) << driver.dumpScreen();
        EXPECT_EQ(alertTag(), FileManagerController::kNoEditSheetTag);
        ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    }
}
