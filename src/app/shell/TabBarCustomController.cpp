/*
 * Passes each rotation question to the selected tab's screen and falls back to RotationRule when
 * no tab is selected. The selection is looked up at every call, so the answer follows a change of
 * tab without any state kept here.
 */
#include "app/shell/TabBarCustomController.h"

#include "app/shell/RotationRule.h"

bool TabBarCustomController::shouldAutorotate() {
    auto sel = selectedViewController();
    return sel ? sel->shouldAutorotate() : RotationRule::shouldAutorotate();
}

uint32_t TabBarCustomController::supportedInterfaceOrientations() {
    auto sel = selectedViewController();
    return sel ? sel->supportedInterfaceOrientations() : RotationRule::supportedInterfaceOrientations();
}

bool TabBarCustomController::shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) {
    auto sel = selectedViewController();
    return sel ? sel->shouldAutorotateToInterfaceOrientation(o)
               : RotationRule::shouldAutorotateToInterfaceOrientation(o);
}
