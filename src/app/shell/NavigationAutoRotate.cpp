/*
 * Answers the rotation questions of navigation stacks once install() has set an instance as their
 * rules. Whether to turn and which orientations are allowed come from RotationRule, while a
 * question about one orientation goes to the top screen if there is one.
 */
#include "app/shell/NavigationAutoRotate.h"

#include <memory>

#include "app/shell/RotationRule.h"

using platform::ui::InterfaceOrientation;
using platform::ui::NavigationController;

void NavigationAutoRotate::install() {
    NavigationController::setRotationRules(std::make_shared<NavigationAutoRotate>());
}

bool NavigationAutoRotate::shouldAutorotate(NavigationController&) { return RotationRule::shouldAutorotate(); }

uint32_t NavigationAutoRotate::supportedInterfaceOrientations(NavigationController& nav) {
    auto top = nav.topViewController();
    // The print sheet gets every orientation even while the lock is on.
    if (top && top->className() == kPrintingProgressClassName) return platform::ui::kOrientationMaskAll;
    return RotationRule::supportedInterfaceOrientations();
}

bool NavigationAutoRotate::shouldAutorotateToInterfaceOrientation(NavigationController& nav, InterfaceOrientation o) {
    auto top = nav.topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(o)
               : RotationRule::shouldAutorotateToInterfaceOrientation(o);
}
