/*
 * Derives the allowed orientations from the lock preferences, which lockedOrientation() reads
 * afresh at each call, so a changed lock counts from the next question.
 */
#include "app/shell/RotationRule.h"

#include "Common/Utils/settings/CommonUtil.h"

using platform::ui::InterfaceOrientation;

std::optional<InterfaceOrientation> RotationRule::lockedOrientation() {
    if (!CommonUtil::isLockOrientation()) return std::nullopt;
    int64_t stored = CommonUtil::getLockOrientation();
    // Checked before the cast: a stored 0 or 5 gives no lock, hence the full mask.
    if (stored < 1 || stored > 4) return std::nullopt;
    return static_cast<InterfaceOrientation>(stored);
}

uint32_t RotationRule::supportedInterfaceOrientations() {
    auto locked = lockedOrientation();
    return locked ? platform::ui::orientationMask(*locked) : platform::ui::kOrientationMaskAll;
}

bool RotationRule::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    auto locked = lockedOrientation();
    return !locked || *locked == o;
}
