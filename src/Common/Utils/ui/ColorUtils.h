// ColorUtils.h — colours from 0-255 components. Thread-safe (values).
#pragma once
#include <cstdint>

#include "platform/graphics/Color.h"

class ColorUtils {
public:
    ColorUtils() = delete;

    // Each component divided by 255.
    static platform::Color colorFromRGB(uint8_t r, uint8_t g, uint8_t b, double alpha = 1.0);
};
