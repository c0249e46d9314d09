// PrintAndWait.h — Print pressed on the print panel that is up, as a finger presses it, and the main
// loop run until the print's job has come to something: the job printed, or none (nothing to print,
// a range past the last page, a copy that could not be written). The deadline is generous: only a
// print that is stuck fails the test. Header only; main thread only.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "TestTime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/print/PrintInteractionController.h"

inline std::optional<platform::print::PrintJob> printAndWait(platform::print::PrintInteractionController& pc) {
    using platform::print::PrintInteractionController;
    // The job's end step may come after a deadline that failed the test: it finds its own state.
    auto printed = std::make_shared<std::optional<PrintInteractionController::Printed>>();
    if (!pc.print([printed](const PrintInteractionController::Printed& p) { *printed = p; })) return std::nullopt;
    EXPECT_TRUE(platform::RunLoop::main().runUntil([printed] { return printed->has_value(); }, testSeconds(60)))
        << "the print never ended";
    return *printed ? (*printed)->job : std::nullopt;
}
