// Orientation.h — interface orientations and their masks (bit n stands for orientation n). Thread-safe (values).
#pragma once
#include <cstdint>

namespace platform::ui {

enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4
};

constexpr uint32_t orientationMask(InterfaceOrientation o) { return 1u << static_cast<uint32_t>(o); }
constexpr uint32_t kOrientationMaskAll = 30;
constexpr uint32_t kOrientationMaskAllButUpsideDown = 26;
constexpr bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}

}  // namespace platform::ui
