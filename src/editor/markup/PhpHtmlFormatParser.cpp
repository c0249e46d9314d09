#include "editor/markup/PhpHtmlFormatParser.h"

bool PhpHtmlFormatParser::scanOtherPattern() {
    if (!matchesAt(currentIndex_, u"<?php")) return false;
    const auto php = static_cast<uint64_t>(currentIndex_ + 2);
    if (keywordsItems_.empty()) keywordsItems_.emplace_back();
    keywordsItems_[0].emplace_back(platform::Range{php, 3}, CodeElement::kStartTag);
    auto code = loadOtherExtensionParser("phpcore", {php + 3, static_cast<uint64_t>(lastIndex_) - (php + 3)});
    // The PHP code ends after its "?>" (or at the end); the page goes on from there.
    currentIndex_ = std::max<int64_t>(code->lastIndex(), static_cast<int64_t>(php + 3));
    return true;
}
