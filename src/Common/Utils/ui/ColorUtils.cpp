/*
 * Builds a platform colour from byte components and an alpha.
 */
#include "Common/Utils/ui/ColorUtils.h"

platform::Color ColorUtils::colorFromRGB(uint8_t r, uint8_t g, uint8_t b, double alpha) {
    return platform::Color::rgb(r, g, b, alpha);
}
