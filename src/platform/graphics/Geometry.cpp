/*
 * Turns a rectangle into text.
 */
#include "platform/graphics/Geometry.h"

#include <fmt/format.h>

namespace platform {

std::string Rect::toString() const {
    // `g` keeps six significant digits: 1234567 prints as 1.23457e+06.
    return fmt::format("({:g}, {:g}, {:g}, {:g})", origin.x, origin.y, size.width, size.height);
}

}  // namespace platform
