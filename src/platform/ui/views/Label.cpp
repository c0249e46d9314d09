/*
 * Measures a label's text and describes it for the dump.
 */
#include "platform/ui/views/Label.h"

#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

Size Label::sizeThatFits(Size size) const {
    // A single-line label passes width 0, ignoring the offered width.
    return TextMetrics::sizeOfText(text_, font_, lines_ == 1 ? 0 : size.width, lines_);
}

std::string Label::describeSelf() const {
    if (text_.empty()) return {};
    return "Label " + quotedText(text_);
}

}  // namespace platform::ui
