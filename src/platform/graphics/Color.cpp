#include "platform/graphics/Color.h"

#include <cmath>

#include <fmt/format.h>

namespace platform {

std::string Color::toString() const {
    if (alpha == 0) return "clear";
    // Rounds to the nearest: 0.5 becomes 128.
    auto c = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    std::string base;
    if (red == green && green == blue) {
        if (red == 1) base = "white";
        else if (red == 0) base = "black";
    }
    if (base.empty()) base = fmt::format("rgb({},{},{})", c(red), c(green), c(blue));
    return alpha == 1 ? base : fmt::format("{}@{:g}", base, alpha);
}

}  // namespace platform
