// AppOtherUIViewControllerTest.cpp — background changes reach every loaded screen of the chain, on
// the main thread, and never a screen that has been destroyed; a destroyed screen of the
// AdDisplayer layer leaves no registration behind.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Common/Utils/media/BackgroundSettings.h"
#include "UITestEnvironment.h"
#include "app/screens/AdDisplayerController.h"
#include "app/screens/AppOtherUIViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using namespace platform;
using namespace platform::ui;

namespace {
std::atomic<int> gReloads{0};
std::atomic<int> gOffMainReloads{0};
std::atomic<int> gOthers{0};

// Counts its background reloads, and where they ran.
template <class Base>
struct Counting : Base {
    void setBackgroundImage() override {
        ++gReloads;
        if (!RunLoop::isMainThread()) ++gOffMainReloads;
        Base::setBackgroundImage();
    }
};

struct AppOtherUIViewControllerTest : UITestEnvironment {
    void SetUp() override {
        UITestEnvironment::SetUp();
        gReloads = 0;
        gOffMainReloads = 0;
        gOthers = 0;
    }
    static void post() {
        NotificationCenter::defaultCenter().postNotification(AppOtherUIViewController::kBackgroundChangeNotification);
    }
};
}  // namespace

TEST_F(AppOtherUIViewControllerTest, EveryLoadedScreenReloadsItsPicture) {
    auto plain = std::make_shared<Counting<AppOtherUIViewController>>();
    auto layer = std::make_shared<Counting<AdDisplayerController>>();
    auto unloaded = std::make_shared<Counting<AppOtherUIViewController>>();
    plain->view();
    layer->view();
    gReloads = 0;
    post();
    EXPECT_EQ(gReloads, 2) << "a screen whose view never loaded does not observe";

    // The user picks the built-in picture again: every screen shows it, opaque.
    BackgroundSettings::saveSystemTransparency(0.4);
    post();
    EXPECT_EQ(plain->imageView()->image().name, "Background.png");
    EXPECT_DOUBLE_EQ(plain->imageView()->alpha(), 1.0);
}

TEST_F(AppOtherUIViewControllerTest, PostFromAWorkerReloadsOnTheMainThread) {
    auto s = std::make_shared<Counting<AppOtherUIViewController>>();
    s->view();
    gReloads = 0;
    std::thread worker(post);
    worker.join();
    EXPECT_TRUE(RunLoop::main().runUntil([] { return gReloads.load() == 1; }, 10));
    EXPECT_EQ(gOffMainReloads, 0);
}

TEST_F(AppOtherUIViewControllerTest, DestroyedScreenIsNeverCalled) {
    const size_t before = NotificationCenter::defaultCenter().observerCount();
    auto s = std::make_shared<Counting<AppOtherUIViewController>>();
    s->view();
    EXPECT_GT(NotificationCenter::defaultCenter().observerCount(), before);

    // Workers keep posting while the main thread lets the screen go.
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            while (!stop) post();
        });
    RunLoop::main().runUntil([] { return gReloads.load() > 0; }, 10);
    s.reset();
    stop = true;
    for (auto& p : posters) p.join();
    RunLoop::main().pump();  // reloads queued for the main thread find the screen gone
    int seen = gReloads;
    post();
    RunLoop::main().pump();
    EXPECT_EQ(gReloads, seen);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before) << "its registration is gone";
}

TEST_F(AppOtherUIViewControllerTest, AdDisplayerLayerDropsEveryRegistrationWhenDestroyed) {
    struct Listener : AdDisplayerController {
        void viewDidLoad() override {
            AdDisplayerController::viewDidLoad();
            observe("SomethingNotification", [](const Notification&) { ++gOthers; });
            observe("", [](const Notification&) {});  // every notification
        }
    };
    const size_t before = NotificationCenter::defaultCenter().observerCount();
    auto s = std::make_shared<Listener>();
    s->view();
    NotificationCenter::defaultCenter().postNotification("SomethingNotification");
    EXPECT_EQ(gOthers, 1);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before + 3);
    s.reset();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before);
    NotificationCenter::defaultCenter().postNotification("SomethingNotification");
    EXPECT_EQ(gOthers, 1);
}
