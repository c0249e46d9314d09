// RotationRule.h — the application's one rotation rule: the orientation lock chosen in the
// preferences holds on every screen and every container.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/ui/controllers/Orientation.h"

class RotationRule {
public:
    RotationRule() = delete;

    // The locked interface orientation (1-4) while the lock is on; none while it is off. A stored
    // orientation outside 1-4 counts as no lock: a mask without any valid orientation would leave
    // the interface nowhere to turn.
    static std::optional<platform::ui::InterfaceOrientation> lockedOrientation();
    // The single bit of the locked orientation, else all four orientations (30), on every device.
    static uint32_t supportedInterfaceOrientations();
    // The interface may always try to turn; the mask above decides where to.
    static bool shouldAutorotate() { return true; }
    // Whether `o` is allowed: any orientation while unlocked, only the locked one otherwise.
    static bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o);
};
