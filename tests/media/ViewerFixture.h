// ViewerFixture.h — the picture viewer pushed on a navigation stack in a window, on pictures made
// for the test, driven through the driver; the worker's reads are waited for as real events.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "DocumentsScreenTest.h"
#include "MediaFixtures.h"
#include "media/ImageViewScrollController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace viewer_test {

namespace fs = std::filesystem;

class ViewerTest : public DocumentsScreenTest {
public:
    void TearDown() override {
        if (viewer) viewer->pictureLoader().waitUntilIdle();
        ImageViewScrollController::setVideoPlayerOpener({});
        DocumentsScreenTest::TearDown();
    }

    // `n` small pictures p01.png, p02.png, ... in Documents/`folder`; their paths in order.
    std::vector<std::string> pictures(int n, const std::string& folder = "Album") {
        std::vector<std::string> out;
        fs::create_directories(fs::path(docs) / folder);
        for (int i = 1; i <= n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%02d.png", i);
            const std::string p = docs + "/" + folder + "/" + name;
            EXPECT_TRUE(fixtures::writeQuadrantPicture(p, 64 + i, 48));
            out.push_back(p);
        }
        return out;
    }
    static std::vector<ImageViewerItem> files(const std::vector<std::string>& paths) {
        std::vector<ImageViewerItem> out;
        for (auto& p : paths) out.push_back(ImageViewerItem::file(p));
        return out;
    }

    // The viewer on `items` at `start`, pushed over a root screen (as an album grid pushes it).
    // `beforePush` runs on the new viewer before it is shown (a test holds its worker there);
    // without `settled` the screen is as the push left it, its reads perhaps still on their way.
    std::shared_ptr<ImageViewScrollController> open(
        const std::vector<ImageViewerItem>& items, size_t start, bool system = false,
        const std::function<void(ImageViewScrollController&)>& beforePush = {}, bool settled = true) {
        viewer = ImageViewScrollController::instance();
        viewer->setElcAssets(items);
        if (start < items.size()) viewer->setCurrentItem(items[start]);
        viewer->setIsSystem(system);
        if (beforePush) beforePush(*viewer);
        root = std::make_shared<platform::ui::ViewController>();
        nav = platform::ui::NavigationController::create(root);
        window = platform::ui::Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        nav->pushViewController(viewer, false);
        window->layoutIfNeeded();
        driver = platform::ui::Driver(window);
        if (settled) settle();
        else driver.pump();
        return viewer;
    }

    // Until the worker has served every request and the pictures reached the pages.
    void settle() {
        for (int i = 0; i < 100; ++i) {
            viewer->pictureLoader().waitUntilIdle();
            driver.pump();
            if (!viewer->pictureLoader().isLoading() && viewer->pictureLoader().pending().empty()) break;
        }
        driver.pump();
    }

    // The entry each slot shows (-1 for an empty slot or a page without entry).
    std::vector<int64_t> slots() const {
        std::vector<int64_t> out;
        for (auto& p : viewer->paging().imageViews())
            out.push_back(p && p->imageIndex() != kNoImageIndex ? int64_t(p->imageIndex()) : -1);
        return out;
    }
    std::shared_ptr<ImageScrollView> page() const { return viewer->getCurrentScrollView(); }

    // A single tap on the picture on screen, and the wait for it to count as single.
    void tapPicture() {
        ASSERT_TRUE(page());
        ASSERT_TRUE(driver.tapView(page()->imageView())) << driver.dumpScreen();
        driver.advance(TapDetectingImageView::kSingleTapDelay);
    }
    bool doubleTapPicture() {
        bool ok = driver.tapView(page()->imageView(), 2);
        driver.pump();
        return ok;
    }
    // Taps a toolbar item, showing the bars first when they are hidden.
    bool tapTool(int64_t tag) {
        if (!viewer->bars().areShown()) tapPicture();
        bool ok = driver.tapBarItemWithTag(tag);
        driver.pump();
        return ok;
    }
    bool barsShown() const { return viewer->bars().areShown() && !nav->isNavigationBarHidden(); }

    std::shared_ptr<ImageViewScrollController> viewer;
    std::shared_ptr<platform::ui::ViewController> root;
};

}  // namespace viewer_test
