// AppOtherUIViewController.h — the base of screens without a table of their own (the editor, the
// viewers, the new-file screen) and, through the next layers, of every other screen: it reloads the
// background picture when the user changes it.
#pragma once
#include <memory>

#include "app/screens/BaseUIViewController.h"

class AppOtherUIViewController : public BaseUIViewController {
public:
    // Posted (no object) when the user's background picture changes.
    static constexpr const char* kBackgroundChangeNotification = "MFOtherBackgroundChangeNotification";

    static std::shared_ptr<AppOtherUIViewController> instance() { return std::make_shared<AppOtherUIViewController>(); }
    ~AppOtherUIViewController() override;

    // The base's loading, then the screen follows background changes.
    void viewDidLoad() override;
    void viewDidUnload() override;
    // Reloads the background picture; a post from another thread is carried to the main thread.
    virtual void BackgroundChange(const platform::Notification& notification);
    std::string className() const override { return "AppOtherUIViewController"; }

private:
    void stopObservingBackground();

    std::optional<platform::NotificationCenter::Token> backgroundToken_;
};
