/*
 * Takes in a text and its stretch without scanning.
 */
#include "editor/languages/OtherTextFileFormatParser.h"

#include <algorithm>

void OtherTextFileFormatParser::parserValueWithTextStorage(std::shared_ptr<const std::u16string> text,
                                                           int64_t currentIndex, int64_t lastIndex) {
    textStorage_ = text ? std::move(text) : std::make_shared<const std::u16string>();
    t_ = textStorage_->data();
    len_ = static_cast<int64_t>(textStorage_->size());
    // The start is clamped first because it bounds the end: 5 to 3 in ten units becomes 5 to 5.
    currentIndex_ = originIndex_ = std::clamp<int64_t>(currentIndex, 0, len_);
    lastIndex_ = std::clamp<int64_t>(lastIndex, currentIndex_, len_);
}
