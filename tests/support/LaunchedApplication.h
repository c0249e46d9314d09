// LaunchedApplication.h — the application launched in this test's process, with the album screen
// as the root of its first tab and a driver on its window; for test programs that link the app
// and photolibrary libraries. Header only.
#pragma once
#include <functional>
#include <memory>

#include "Common/Utils/services/GlobalConfig.h"
#include "JobsEnd.h"
#include "UITestEnvironment.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MyWindow.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/ui/Driver.h"

class LaunchedApplication : public UITestEnvironment {
protected:
    void TearDown() override {
        // The environment ends the jobs first (the launch's clean-up among them), while the screens
        // they work for are still there; then what ending the screens started.
        UITestEnvironment::TearDown();
        delegate_.reset();
        driver_ = platform::ui::Driver();
        waitForJobsToEnd();
        GlobalConfig::resetForTesting();
        platform::photos::PhotoLibrary::setQuestions(nullptr);
    }

    // `configure` gives the delegate what the test's program gives it besides (a share server, say)
    // before it finishes launching.
    void launch(const std::function<void(AppDelegate&)>& configure = {}) {
        // The library's questions are put in alerts, as the program with a console puts them.
        platform::photos::PhotoLibrary::setQuestions(std::make_shared<platform::photos::PhotoLibraryAlerts>());
        // The device was asked for photo-library access before (the album list asks at start).
        if (auto library = platform::photos::PhotoLibrary::shared();
            library && library->authorizationStatus() == platform::photos::AuthorizationStatus::NotDetermined)
            library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        delegate_ = AppDelegate::create();
        delegate_->setFileManagerControllerFactory([] { return PhotoZeltoManager::instance(); });
        if (configure) configure(*delegate_);
        platform::ui::Application::shared().setDelegate(delegate_);
        platform::ui::Application::shared().finishLaunching();
        driver_ = platform::ui::Driver(delegate_->window());
        driver_.pump();
    }

    std::shared_ptr<AppDelegate> delegate_;
    platform::ui::Driver driver_;
};
