// TextMetrics.h — deterministic text measurement: every character advances by a fixed fraction of
// the font size and lines are a fixed multiple of it, so layouts built from text sizes are testable. Thread-safe.
#pragma once
#include <cstddef>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

class TextMetrics {
public:
    TextMetrics() = delete;

    // Width of one character: 0.5 of the size, 0.55 when bold.
    static double advance(const Font& font);
    // Height of one line: 1.2 times the size.
    static double lineHeight(const Font& font);
    // Characters (code points) of a UTF-8 text.
    static size_t characterCount(const std::string& text);
    // The size of `text` wrapped by words at `maxWidth` (no wrapping when <= 0), at most
    // `maxLines` lines (0: any); "\n" breaks a line. Both sides rounded up to whole points.
    static Size sizeOfText(const std::string& text, const Font& font, double maxWidth = 0, int maxLines = 0);
    // The number of lines `text` takes wrapped at `maxWidth`.
    static int lineCount(const std::string& text, const Font& font, double maxWidth);
};

}  // namespace platform::ui
