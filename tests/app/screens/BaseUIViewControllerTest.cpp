// BaseUIViewControllerTest.cpp — the base screen: the busy overlay driven from several threads and
// the toolbar it makes untouchable, the notice's life on the virtual clock, the background picture
// and its fallbacks, the Cancel button of a modal screen, pop detection and the idle-timer hold.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/services/FileOpertion.h"
#include "UITestEnvironment.h"
#include "app/screens/BaseUIViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/TextMetrics.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Exercises the base screen inside a real window and navigation stack, with worker threads and a
// run loop whose clock the tests move by hand. A test prepares `screen`, calls show() to put it on
// the stack, then acts on it and reads its overlay, notice label or background view. Where a
// worker calls into the screen, the main thread keeps its loop running until a flag is set and
// joins the worker after that. The picture tests also depend on stored settings and on files in
// the background directory.
struct BaseUIViewControllerTest : UITestEnvironment {
    // The members are built with the fixture object, before SetUp runs. The window's fixed size is
    // what notice widths and positions are measured against.
    std::shared_ptr<Window> window = Window::create(Rect{0, 0, 320, 480});
    std::shared_ptr<BaseUIViewController> screen = BaseUIViewController::instance();
    std::shared_ptr<NavigationController> nav;

    // Wraps whatever `screen` holds at this moment, so a test that wants its own subclass has to
    // assign it before this call.
    void show() {
        nav = NavigationController::create(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    // Counts by concrete type among the direct subviews; each comparison adds 0 or 1. Tests use it
    // to prove that repeated or simultaneous starts leave a single overlay.
    size_t overlayCount() const {
        size_t n = 0;
        for (auto& sub : screen->view()->subviews()) n += std::dynamic_pointer_cast<UProgressView>(sub) != nullptr;
        return n;
    }
    // Writes a small but real JPEG, whatever extension the name has. The temporary stream closes
    // with the statement, so the file can be read as soon as the call returns.
    static void writePicture(const std::string& name) {
        std::string dir = FileOpertion::GetOtherBackgroundDirectory();
        std::filesystem::create_directories(dir);
        auto data = Image::filled(8, 8, Color::redColor()).jpegData(0.8);
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
};
}  // namespace

TEST_F(BaseUIViewControllerTest, TwoThreadsStartOneOverlayAndTheToolbarIgnoresTouchesMeanwhile) {
    int goes = 0;
    screen->setToolbarItems(
        {BarButtonItem::withTitle("Go", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++goes; })});
    show();
    nav->setToolbarHidden(false);
    Driver driver(window);
    // A tap before the overlay exists proves that the button works, so the refused tap later on
    // can be put down to the overlay.
    ASSERT_TRUE(driver.tapBarItem("Go"));
    ASSERT_EQ(goes, 1);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        screen->startAnimating("Worker");
        done = true;
    });
    // This call runs directly on the main thread, while the main loop does not turn until the next
    // line. Work that the worker hands to that loop therefore comes second, and the title is
    // "Main" however early the worker started.
    screen->startAnimating("Main");  // the main thread at the same time
    // The loop has to keep turning until the worker is through. Joining at once would block the
    // main thread while the worker may be waiting for it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10));
    worker.join();

    EXPECT_TRUE(screen->isSearching());
    EXPECT_EQ(overlayCount(), 1u);
    auto overlay = screen->activityView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->titleLbl()->text(), "Main") << "the call that reached the main thread first wins";
    EXPECT_FALSE(driver.tapBarItem("Go"));
    EXPECT_EQ(goes, 1) << "the toolbar ignores touches while the overlay shows";

    // Cleared before the second thread starts; left at true, it would end the wait below at once.
    done = false;
    std::thread stopper([&] {
        screen->stopAnimating();
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10));
    stopper.join();
    EXPECT_FALSE(screen->isSearching());
    EXPECT_FALSE(overlay->isAnimating());
    EXPECT_TRUE(driver.tapBarItem("Go"));
    EXPECT_EQ(goes, 2);

    screen->startAnimating("Again");
    EXPECT_EQ(screen->activityView(), overlay) << "the overlay is kept and shown again";
    EXPECT_EQ(overlay->titleLbl()->text(), "Again");
    EXPECT_TRUE(overlay->isAnimating());
    EXPECT_EQ(overlayCount(), 1u);
}

TEST_F(BaseUIViewControllerTest, ManyWorkersStartingAtOnceMakeOneOverlayWithProgress) {
    show();
    constexpr int kWorkers = 8;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    // The index is captured by value because the loop variable moves on while the workers run. The
    // rest is captured by reference, which holds because the threads are joined within this test.
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            screen->startAnimating("Job " + std::to_string(i), true, "msg");
            screen->setProgressTotal(200);
            screen->updateProgress(50);
            ++finished;
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished.load() == kWorkers; }, 10));
    for (auto& w : workers) w.join();
    EXPECT_EQ(overlayCount(), 1u);
    EXPECT_TRUE(screen->activityView()->isShowProgress());
    EXPECT_EQ(screen->totalSize(), 200u);
    // updateProgress adds to what is there: 8 workers with 50 each give 400, whatever order they
    // run in. So a start that finds the overlay already showing must not reset the progress, and
    // the total of 200 does not cap it.
    EXPECT_EQ(screen->activityView()->currentProgress(), 50.0 * kWorkers);
}

TEST_F(BaseUIViewControllerTest, UpdatesBeforeTheFirstStartShowNothing) {
    show();
    // Each of these calls has to cope with a missing overlay and must not create one;
    // startAnimating below is what makes it.
    screen->updateTitle("t");
    screen->updateAnimating("m");
    screen->setProgress(3);
    screen->updateProgress(1, "x");
    screen->stopAnimating();
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(screen->activityView(), nullptr);
    EXPECT_EQ(overlayCount(), 0u);

    screen->startAnimating();
    EXPECT_EQ(screen->activityView()->titleLbl()->text(), "Loading...");
    EXPECT_FALSE(screen->activityView()->isShowCancel()) << "the base screen has no cancel";
}

TEST_F(BaseUIViewControllerTest, OverlayOffersCancelWhenTheScreenAnswersIt) {
    struct JobScreen : BaseUIViewController {
        int cancels = 0;
        bool respondsToCancel() const override { return true; }
        void cancel() override { ++cancels; }
    };
    auto job = std::make_shared<JobScreen>();
    // `screen` and `job` share one object: the fixture works through the base pointer, while the
    // test reads the counter through the typed one.
    screen = job;
    show();
    screen->startAnimating("Copy");
    auto overlay = screen->activityView();
    ASSERT_TRUE(overlay->isShowCancel());
    // Sends the button's action directly instead of tapping through a driver, so this checks the
    // link from the button to cancel() and not touch handling.
    overlay->cancelBtn()->sendActionsForControlEvents(TouchUpInside);
    EXPECT_EQ(job->cancels, 1);
}

TEST_F(BaseUIViewControllerTest, NoticeSlidesInStaysTwoSecondsAndSlidesOut) {
    show();
    auto& v = screen->view();
    double width = v->bounds().width();
    screen->showMessage("Saved");
    auto label = screen->noticeLbl();
    ASSERT_TRUE(label);
    // The notice is as tall as its text wrapped to the view's width, plus 20 points. The same
    // formula gives the distance it moves when it slides out.
    double height = TextMetrics::sizeOfText("Saved", Font::boldSystemFont(15), width).height + 20;
    EXPECT_EQ(label->frame(), (Rect{0, 0, width, height})) << "slid in from the top";
    EXPECT_EQ(label->textColor(), Color::blackColor());
    EXPECT_EQ(label->backgroundColor(), Color::rgb(255, 245, 250));
    EXPECT_EQ(v->subviews().back(), label);
    EXPECT_FALSE(label->isUserInteractionEnabled()) << "a finger reaches what the notice lies over";

    // The steps add up to 2.49, 2.51, 2.99 and 3.01 seconds. They straddle the two moments that
    // matter: the slide out starts at 0.5 + 2.0 = 2.5, and another 0.5 later, at 3.0, the label is
    // hidden and its text emptied.
    RunLoop::main().advance(2.49);
    EXPECT_EQ(label->frame().minY(), 0) << "still in place";
    RunLoop::main().advance(0.02);
    // The frame holds its target as soon as the slide begins, so the full -height is read although
    // the movement has half a second to go.
    EXPECT_EQ(label->frame().minY(), -height) << "sliding out after 0.5 + 2.0 s";
    EXPECT_FALSE(label->isHidden());
    RunLoop::main().advance(0.48);
    EXPECT_EQ(label->text(), "Saved");
    RunLoop::main().advance(0.02);
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->text(), "");
}

TEST_F(BaseUIViewControllerTest, LaterNoticeReusesTheLabelAndLivesItsOwnTime) {
    show();
    screen->showFailureMessage("First");
    auto label = screen->noticeLbl();
    EXPECT_EQ(label->textColor(), Color::redColor());
    EXPECT_EQ(label->backgroundColor(), Color::rgb(242, 253, 219));
    RunLoop::main().advance(2.0);
    std::string longText(400, 'w');
    // Puts a space at index 9, 19, 29 and so on, which gives words of nine letters that can wrap
    // at the view's width.
    for (size_t i = 9; i < longText.size(); i += 10) longText[i] = ' ';
    screen->showBottomMessage(longText);
    EXPECT_EQ(screen->noticeLbl(), label) << "one label";
    double width = screen->view()->bounds().width();
    double height = TextMetrics::sizeOfText(longText, Font::boldSystemFont(15), width).height + 20;
    EXPECT_GT(height, 3 * TextMetrics::lineHeight(Font::boldSystemFont(15))) << "a long text wraps";
    EXPECT_EQ(label->frame(), (Rect{0, screen->view()->bounds().height() - height, width, height}))
        << "slid in from the bottom";
    // The first notice started at 0 and would hide the label at 3.0. The second started at 2.0 and
    // ends at 5.0. This step reaches 4.9, where a leftover timer of the first would already have
    // hidden the label or emptied its text.
    RunLoop::main().advance(2.9);  // the first notice's timers are over by now
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), longText);
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(label->isHidden());
}

TEST_F(BaseUIViewControllerTest, NoticeFromAWorkerThreadShowsOnTheMainThread) {
    show();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        screen->showFailedMessage("Failed");
        done = true;
    });
    // As with the overlay, the main loop is kept running while the worker is inside its call, and
    // the join comes after the flag.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10));
    worker.join();
    ASSERT_TRUE(screen->noticeLbl());
    EXPECT_EQ(screen->noticeLbl()->text(), "Failed");
    EXPECT_EQ(screen->noticeLbl()->textColor(), Color::redColor());
}

TEST_F(BaseUIViewControllerTest, NoticeFontFollowsTheDevice) {
    // The idiom is shared by the whole process, so it is set before the screen loads and put back
    // at the end. The check between is an EXPECT, so the reset is reached even when the font is
    // wrong.
    Device::setIdiom(UserInterfaceIdiom::Pad);
    show();
    screen->showMessage("Hi", true);
    EXPECT_EQ(screen->noticeLbl()->font(), Font::boldSystemFont(20));
    Device::setIdiom(UserInterfaceIdiom::Phone);
}

TEST_F(BaseUIViewControllerTest, BackgroundPictureChoices) {
    struct NoBackground : BaseUIViewController {
        bool initIsLoadBackground() override { return false; }
    };
    struct Case {
        const char* what;
        bool loads;
        const char* storedName;  // nullptr: none chosen
        bool writeFile;
        // Compared with isSystemBackground, which is true whenever no chosen picture is in use.
        // That includes the last case, where there is no picture at all, so it has to be read
        // together with expectPicture.
        bool expectDefault;
        bool expectPicture;
        double alpha;
    };
    const Case cases[] = {
        {"nothing chosen: the built-in picture, opaque", true, nullptr, false, true, true, 1.0},
        {"a chosen picture with the stored transparency", true, "Default1.png", true, false, true, 0.3},
        {"a chosen picture whose file is gone: the built-in one", true, "Default1.png", false, true, true, 1.0},
        {"a screen without background still gets an empty layer", false, nullptr, false, true, false, 1.0},
    };
    // Stored once for all cases, yet only the case with a usable chosen picture may show 0.3. The
    // others must stay at 1.0, so the transparency belongs to the chosen picture and not to the
    // layer.
    BackgroundSettings::saveSystemTransparency(0.3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings and files outlive each round of the loop. Removing the directory, then setting
        // or deleting the stored name, keeps one case from leaking into the next; the third case
        // relies on a name whose file is gone.
        std::filesystem::remove_all(FileOpertion::GetOtherBackgroundDirectory());
        if (c.writeFile) writePicture(c.storedName);
        if (c.storedName) BackgroundSettings::saveOtherBackgroundName(c.storedName);
        else UserDefaults::standard().removeObjectForKey("SystemOtherBackgroundImage");

        std::shared_ptr<BaseUIViewController> s =
            c.loads ? BaseUIViewController::instance() : std::make_shared<NoBackground>();
        auto& v = s->view();
        ASSERT_TRUE(s->imageView());
        EXPECT_EQ(v->subviews().front(), s->imageView()) << "the bottom layer";
        EXPECT_EQ(s->imageView()->frame(), v->bounds());
        EXPECT_EQ(s->imageView()->contentMode(), 2);
        EXPECT_EQ(s->isExistsBackgroundImage(), c.expectPicture);
        EXPECT_EQ(s->isSystemBackground(), c.expectDefault);
        EXPECT_DOUBLE_EQ(s->imageView()->alpha(), c.alpha);
        if (c.expectPicture && c.expectDefault) {
            EXPECT_EQ(s->imageView()->image().name, "Background.png");
        }
    }
}

TEST_F(BaseUIViewControllerTest, PictureInANavigationStackSkinsTheBars) {
    // The bars are skinned as a result of the screen being shown inside a navigation controller;
    // the test itself sets no colour or picture on them.
    show();
    EXPECT_EQ(nav->navigationBarTitleColor(), Color::whiteColor());
    EXPECT_EQ(nav->navigationBarBackgroundImage().name, "Skin/0/nav_bar.png");
    EXPECT_EQ(nav->toolbar()->backgroundImage().name, "Skin/0/nav_bar.png");
    EXPECT_EQ(screen->edgesForExtendedLayout(), 0);
}

TEST_F(BaseUIViewControllerTest, CancelClosesTheModalScreen) {
    show();
    auto modal = BaseUIViewController::instance();
    // Set before the screen is wrapped and presented; the Cancel item is then expected on the left
    // of its navigation item.
    modal->setIsCanCanceled(true);
    auto modalNav = NavigationController::create(modal);
    screen->myPresentModalViewController(modalNav, false);
    EXPECT_TRUE(modal->isModalController());
    EXPECT_FALSE(screen->isModalController());
    // Asked of the screen that does the presenting, and true there: it tells that something is
    // presented on top of it, whereas isModalController is true on the presented side.
    EXPECT_TRUE(screen->isPresentedViewController());
    ASSERT_TRUE(modal->navigationItem().leftBarButtonItem());
    EXPECT_EQ(modal->navigationItem().leftBarButtonItem()->systemItem(), SystemItem::Cancel);

    Driver driver(window);
    ASSERT_TRUE(driver.tapBarItem("Cancel"));
    // The dismissal started by the button needs time on the clock before the presenter lets go of
    // the modal screen.
    RunLoop::main().advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(modal->isModalController());

    // Done closes the same way, and from a worker thread too.
    auto done = BaseUIViewController::instance();
    done->createDone();
    // Presented without a navigation controller this time, so isModalController has to recognise a
    // bare modal screen as well as one inside a stack.
    screen->myPresentModalViewController(done, false);
    EXPECT_TRUE(done->isModalController());
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        done->myDismissModalViewControllerAnimatedOnMain(false);
        finished = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished.load(); }, 10));
    worker.join();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(BaseUIViewControllerTest, PopAndLeaveAreToldApartFromPushes) {
    struct Recorder : BaseUIViewController {
        std::vector<std::pair<bool, bool>> seen;  // isPopCurrentController, isMoveFromCurrentController
        void viewWillDisappear(bool animated) override {
            BaseUIViewController::viewWillDisappear(animated);
            // The answers are taken while the screen is disappearing, which is when a subclass has
            // to tell a pop from a push.
            seen.emplace_back(isPopCurrentController(), isMoveFromCurrentController());
        }
    };
    show();
    auto second = std::make_shared<Recorder>();
    nav->pushViewController(second, false);
    EXPECT_FALSE(second->isPopCurrentController()) << "on top of a stack of two";
    // The stack grows to screen, second, cover, and `second` records its first entry, with both
    // answers false. The next pop uncovers it and records nothing; the last one removes it and
    // records the second entry, with both true.
    nav->pushViewController(BaseUIViewController::instance(), false);  // covered by a push
    nav->popViewController(false);
    nav->popViewController(false);  // popped
    ASSERT_EQ(second->seen.size(), 2u);
    EXPECT_EQ(second->seen[0], std::make_pair(false, false));
    EXPECT_EQ(second->seen[1], std::make_pair(true, true));
}

TEST_F(BaseUIViewControllerTest, IdleTimerHolds) {
    // Holds are counted: two calls make 2, the first lockScreen leaves 1 and the second 0. The
    // state reads as unlocked while the count is above zero, so each unLockScreen needs a matching
    // lockScreen. The loop is pumped before each check so that queued changes have been applied.
    screen->unLockScreen();
    screen->unLockScreen();
    RunLoop::main().pump();
    EXPECT_TRUE(screen->isUnLockScreen());
    screen->lockScreen();
    RunLoop::main().pump();
    EXPECT_TRUE(screen->isUnLockScreen()) << "one hold is left";
    screen->lockScreen();
    RunLoop::main().pump();
    EXPECT_FALSE(screen->isUnLockScreen());
}
