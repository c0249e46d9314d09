// LaunchedApplication.h — the application launched in this test's process, with the album screen
// as the root of its first tab and a driver on its window; for test programs that link the app
// and photolibrary libraries. Header only.
#pragma once
#include <chrono>
#include <memory>
#include <thread>

#include "Common/Utils/services/GlobalConfig.h"
#include "UITestEnvironment.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MyWindow.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Driver.h"

class LaunchedApplication : public UITestEnvironment {
protected:
    void TearDown() override {
        if (auto t = delegate_ ? delegate_->clearTempThread() : nullptr) t->waitUntilFinished(10);
        UITestEnvironment::TearDown();
        delegate_.reset();
        driver_ = platform::ui::Driver();
        waitForJobsToEnd();
        GlobalConfig::resetForTesting();
    }

    // Jobs the screens started (thumbnails, moves) may still be running once the screens are gone:
    // the process must not exit under them (a picture decoder loading its modules while the
    // libraries are being unloaded aborts the test program after the test has passed). The main
    // loop keeps turning meanwhile, since a job may be waiting for it.
    static void waitForJobsToEnd() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (platform::Thread::runningCount() > 0 && std::chrono::steady_clock::now() < limit) {
            platform::RunLoop::main().pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(platform::Thread::runningCount(), 0u) << "a job outlived its screens by 30 s";
    }

    void launch() {
        // The device was asked for photo-library access before (the album list asks at start).
        if (auto library = platform::photos::PhotoLibrary::shared();
            library && library->authorizationStatus() == platform::photos::AuthorizationStatus::NotDetermined)
            library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        delegate_ = AppDelegate::create();
        delegate_->setFileManagerControllerFactory([] { return PhotoZeltoManager::instance(); });
        platform::ui::Application::shared().setDelegate(delegate_);
        platform::ui::Application::shared().finishLaunching();
        driver_ = platform::ui::Driver(delegate_->window());
        driver_.pump();
    }

    std::shared_ptr<AppDelegate> delegate_;
    platform::ui::Driver driver_;
};
