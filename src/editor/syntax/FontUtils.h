// FontUtils.h — the editor's fonts.
//
// Thread-safe.
#pragma once
#include "platform/graphics/Font.h"

class FontUtils {
public:
    FontUtils() = delete;
    // The system font of `size` points.
    static platform::ui::Font fontSize(double size) { return platform::ui::Font::systemFont(size); }
};
