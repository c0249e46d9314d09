// AlertAnswers.h — what a test reads of the alert or sheet on top, and its answer as a finger gives
// it (the main loop then runs the answer's steps).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertController.h"

// The titles of the top alert's buttons, in order; empty when none is on screen.
inline std::vector<std::string> topAlertButtons(const platform::ui::Driver& driver) {
    std::vector<std::string> out;
    if (auto a = driver.topAlert())
        for (int64_t i = 0; i < a->numberOfButtons(); ++i) out.push_back(a->buttonTitleAtIndex(i));
    return out;
}

// Taps the top alert's button titled `button`; false when there is no such alert or button.
inline bool answerTopAlert(platform::ui::Driver& driver, const std::string& button) {
    const bool ok = driver.answerAlert(button);
    driver.pump();
    return ok;
}
