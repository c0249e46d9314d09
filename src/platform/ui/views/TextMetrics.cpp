/*
 * Measures text by counting characters instead of reading glyphs. sizeOfText and lineCount turn a
 * width into characters per line, and wrap returns the length of each resulting line. Width then
 * comes from the longest line and height from their number.
 */
#include "platform/ui/views/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Utf.h"

namespace platform::ui {

double TextMetrics::advance(const Font& font) { return font.pointSize * (font.bold ? 0.55 : 0.5); }

double TextMetrics::lineHeight(const Font& font) { return font.pointSize * 1.2; }

size_t TextMetrics::characterCount(const std::string& text) { return Utf::characterCount(text); }

namespace {
// The widths, in characters, of the lines `text` wraps into at `perLine` characters (0: no wrap).
std::vector<size_t> wrap(const std::string& text, size_t perLine) {
    std::vector<size_t> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        size_t cur = 0;
        bool any = false;
        size_t pos = 0;
        while (pos <= para.size()) {
            size_t sp = para.find(' ', pos);
            std::string word = para.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
            size_t w = TextMetrics::characterCount(word);
            // The extra 1 is the space before the word. "aaa bb" at 5 per line needs 3 + 1 + 2 =
            // 6, so it becomes lines of 3 and 2.
            size_t need = any ? cur + 1 + w : w;
            if (perLine == 0 || need <= perLine) {
                cur = need;
                // Set even for an empty word, so that leading and repeated spaces keep their
                // width.
                any = true;
            } else {
                if (any) lines.push_back(cur);
                // A word longer than a line is broken by characters.
                while (w > perLine) {
                    // A word of 12 at 5 per line gives 5 and 5 and leaves 2, to which following
                    // words can still be added.
                    lines.push_back(perLine);
                    w -= perLine;
                }
                cur = w;
                any = true;
            }
            if (sp == std::string::npos) break;
            pos = sp + 1;
        }
        // Runs for empty paragraphs too, so "a\n" has two lines and the result is never empty, as
        // max_element in sizeOfText requires.
        lines.push_back(cur);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}
}  // namespace

Size TextMetrics::sizeOfText(const std::string& text, const Font& font, double maxWidth, int maxLines) {
    if (text.empty()) return {0, 0};
    double adv = advance(font);
    // A width of 100 with an advance of 8.5 holds 11 characters. The minimum of 1 matters because
    // 0 tells wrap not to wrap at all.
    size_t perLine = maxWidth > 0 ? std::max<size_t>(1, static_cast<size_t>(std::floor(maxWidth / adv))) : 0;
    auto lines = wrap(text, perLine);
    // Cut before the widest line is sought, so dropped lines don't affect the width.
    if (maxLines > 0 && lines.size() > static_cast<size_t>(maxLines)) lines.resize(static_cast<size_t>(maxLines));
    size_t widest = *std::max_element(lines.begin(), lines.end());
    return {std::ceil(static_cast<double>(widest) * adv),
            std::ceil(static_cast<double>(lines.size()) * lineHeight(font))};
}

int TextMetrics::lineCount(const std::string& text, const Font& font, double maxWidth) {
    if (text.empty()) return 0;
    size_t perLine = maxWidth > 0 ? std::max<size_t>(1, static_cast<size_t>(std::floor(maxWidth / advance(font)))) : 0;
    return static_cast<int>(wrap(text, perLine).size());
}

}  // namespace platform::ui
