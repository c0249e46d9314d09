// PdfViewerFixture.h — the PDF viewer presented in a navigation stack in a window, on PDFs the
// test writes into Documents, driven through the driver under the virtual clock; open() returns
// once the screen's job has opened the document.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/Utils/files/FileUtil.h"
#include "PdfFixtures.h"
#include "TestTime.h"
#include "UITestEnvironment.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "viewers/PDFViewScrollController.h"

namespace pdf_test {

class PdfViewerTest : public UITestEnvironment {
public:
    void SetUp() override {
        UITestEnvironment::SetUp();
        docs = FileUtil::documentDirectory();
        std::filesystem::create_directories(docs);
    }

    // `count` Letter pages "Page 1", "Page 2", ... in Documents/`name`.
    std::string pdf(size_t count, const std::string& name = "book.pdf") {
        const std::string path = docs + "/" + name;
        EXPECT_TRUE(fixtures::writePdfPages(path, count));
        return path;
    }

    std::shared_ptr<PDFViewScrollController> open(const std::string& path, bool fromBookmark = false,
                                                  bool supportBookmark = true) {
        viewer = PDFViewScrollController::instance();
        viewer->setFilepath(path);
        viewer->setIsLoadFromBookMark(fromBookmark);
        viewer->setIsSupportBookMark(supportBookmark);
        root = std::make_shared<platform::ui::ViewController>();
        rootNav = platform::ui::NavigationController::create(root);
        window = platform::ui::Window::create();
        window->setRootViewController(rootNav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        nav = platform::ui::NavigationController::create(viewer);
        root->presentViewController(nav, false);
        window->layoutIfNeeded();
        driver = platform::ui::Driver(window);
        driver.pump();
        // The document is opened on the screen's job; its pages show once it is in.
        EXPECT_TRUE(driver.runUntil([this] { return viewer->pdfDocument() != nullptr; }, testSeconds(60)));
        driver.pump();
        return viewer;
    }

    // The pages the three slots show (1-based; 0 for an empty slot), in slot order.
    std::vector<int64_t> slotPages() const {
        std::vector<int64_t> out;
        for (auto& v : viewer->imageViews()) out.push_back(v && v->imageView() ? v->imageView()->currentPage() : 0);
        return out;
    }

    // The pager comes to rest on page `index` (0-based), as after the user's swipe; returns once the
    // page shows (a page the document has not found yet is found on the screen's job first).
    void swipeTo(uint64_t index) {
        viewer->scrollView()->setContentOffset(viewer->frameForPageAtIndex(index).origin);
        driver.pump();
        EXPECT_TRUE(waitForPage(index)) << index;
    }

    // Runs the loop until page `index` (0-based) shows in a slot; false at the deadline.
    bool waitForPage(uint64_t index) {
        const bool shown =
            driver.runUntil([&] { return viewer->findImageViewByIndex(index) != nullptr; }, testSeconds(60));
        driver.pump();
        return shown;
    }

    std::string docs;
    std::shared_ptr<PDFViewScrollController> viewer;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::NavigationController> rootNav, nav;
    std::shared_ptr<platform::ui::Window> window;
    platform::ui::Driver driver{nullptr};
};

}  // namespace pdf_test
