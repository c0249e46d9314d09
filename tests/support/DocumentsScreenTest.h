// DocumentsScreenTest.h — a UI test over a fresh Documents folder: files written into it by their
// path below it, and a root screen in a navigation stack in a new window on screen, driven through
// the driver. The test ends once the browser screens on the stack have ended their jobs. Header
// only; main thread only.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "UITestEnvironment.h"
#include "browser/FileManagerController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

class DocumentsScreenTest : public UITestEnvironment {
public:
    void SetUp() override {
        UITestEnvironment::SetUp();
        docs = FileUtil::documentDirectory();
        std::filesystem::create_directories(docs);
    }
    void TearDown() override {
        // Every job of the test has ended and handed its screen back before the next test.
        if (nav) driver.runUntil([&] { return !anyExecuting(); }, 20);
        UITestEnvironment::TearDown();
    }

    // Whether a browser screen on the stack is running a job.
    bool anyExecuting() const {
        for (auto& vc : nav->viewControllers())
            if (auto b = std::dynamic_pointer_cast<FileManagerController>(vc); b && b->isExecuting()) return true;
        return false;
    }

    std::string path(const std::string& rel) const { return docs + "/" + rel; }
    // A file at Documents/`rel` holding `text`, with the folders above it.
    void write(const std::string& rel, const std::string& text = "x") const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary) << text;
    }
    void lock(const std::string& rel, const std::string& password) const {
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(path(rel), password)) << rel;
    }

    // `root` in a navigation stack in a new window, on screen.
    void mount(const std::shared_ptr<platform::ui::ViewController>& root) {
        nav = platform::ui::NavigationController::create(root);
        window = platform::ui::Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        driver = platform::ui::Driver(window);
        driver.pump();
    }

    std::string docs;
    std::shared_ptr<platform::ui::NavigationController> nav;
    std::shared_ptr<platform::ui::Window> window;
    platform::ui::Driver driver;
};
