// NavigationAutoRotate.h — the rotation answers of every navigation stack (each tab's and every
// modal one): the application's rule, except that the platform's print progress sheet may always
// turn, and the top screen decides about one given orientation.
#pragma once
#include <cstdint>

#include "platform/ui/controllers/NavigationController.h"

class NavigationAutoRotate : public platform::ui::NavigationRotationRules {
public:
    // The class name of the platform's print progress sheet, which answers every orientation.
    static constexpr const char* kPrintingProgressClassName = "UIPrintingProgressViewController";

    // Makes every navigation stack of the process answer by these rules; the application does it
    // once at launch, before its window shows.
    static void install();

    bool shouldAutorotate(platform::ui::NavigationController& nav) override;
    uint32_t supportedInterfaceOrientations(platform::ui::NavigationController& nav) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::NavigationController& nav,
                                                platform::ui::InterfaceOrientation o) override;
};
