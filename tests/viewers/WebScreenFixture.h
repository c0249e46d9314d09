// WebScreenFixture.h — a web screen presented modally over a root screen in the application's
// window (a MyWindow, so that taps on the page are reported), on files made for the test in
// Documents; loads are waited for as real events.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Utils/files/FileUtil.h"
#include "UITestEnvironment.h"
#include "app/shell/MyWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/web/WebView.h"

namespace web_test {

namespace fs = std::filesystem;

class WebScreenTest : public UITestEnvironment {
public:
    void SetUp() override {
        UITestEnvironment::SetUp();
        docs = FileUtil::documentDirectory();
        fs::create_directories(docs);
        root = std::make_shared<platform::ui::ViewController>();
        rootNav = platform::ui::NavigationController::create(root);
        window = MyWindow::create();
        window->setRootViewController(rootNav);
        window->makeKeyAndVisible();
        platform::ui::Application::shared().setKeyWindow(window);
        window->layoutIfNeeded();
        driver = platform::ui::Driver(window);
        driver.pump();
    }

    std::string path(const std::string& rel) const { return docs + "/" + rel; }
    std::string write(const std::string& rel, const std::string& bytes) const {
        fs::create_directories(fs::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary) << bytes;
        return path(rel);
    }

    // `screen` in a navigation stack, presented modally over the root, its first load done.
    void present(const std::shared_ptr<platform::ui::ViewController>& screen) {
        nav = platform::ui::NavigationController::create(screen);
        root->presentViewController(nav, false);
        driver.advance(1);
        settle();
    }
    // Until no web view on screen is loading and no screen's page is on its way to one (the loads
    // and the reads post their reports to the main loop).
    void settle() {
        for (int i = 0; i < 5; ++i) {
            driver.runUntil([&] { return !anyLoading(); }, 10);
            driver.pump();
        }
    }
    bool anyLoading() const {
        if (platform::ui::ContentLoading::pendingCount() > 0) return true;
        for (auto& v : driver.findViews([](platform::ui::View& v) { return dynamic_cast<platform::ui::WebView*>(&v); }))
            if (std::static_pointer_cast<platform::ui::WebView>(v)->isLoading()) return true;
        return false;
    }
    std::string screenText() const { return driver.dumpScreen(); }

    std::string docs;
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::NavigationController> rootNav, nav;
    std::shared_ptr<MyWindow> window;
    platform::ui::Driver driver;
};

}  // namespace web_test
