// TabBarCustomController.h — the application's tab bar: the selected tab's screen answers every
// rotation question, so the orientation lock holds whichever tab shows.
#pragma once
#include <memory>

#include "platform/ui/controllers/TabBarController.h"

class TabBarCustomController : public platform::ui::TabBarController {
public:
    static std::shared_ptr<TabBarCustomController> instance() { return std::make_shared<TabBarCustomController>(); }

    // Each asks the selected screen; with no tab, the application's rule.
    bool shouldAutorotate() override;
    uint32_t supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) override;
    std::string className() const override { return "TabBarCustomController"; }
};
