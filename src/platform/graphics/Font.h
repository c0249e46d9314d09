// Font.h — a system font of a point size, regular or bold.
#pragma once

namespace platform::ui {

struct Font {
    double pointSize = 17;
    bool bold = false;

    static Font systemFont(double size) { return {size, false}; }
    static Font boldSystemFont(double size) { return {size, true}; }
    // The platform's standard sizes.
    static double systemFontSize() { return 14; }
    static double labelFontSize() { return 17; }
    bool operator==(const Font&) const = default;
};

}  // namespace platform::ui
