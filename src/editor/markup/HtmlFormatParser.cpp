/*
 * Walks the markup from one "<" to the next and lets the scanners try each in a fixed order: the
 * early hook, the two kinds of comment, a start tag, an end tag, then the late hook. The first to
 * accept it records its result and moves the cursor on. The lists filled this way are what the
 * name lookup and the plain-text extraction read afterwards.
 */
#include "editor/markup/HtmlFormatParser.h"

#include <algorithm>

platform::Range HtmlFormatParser::scanElementName() {
    const int64_t start = currentIndex_;
    while (currentIndex_ < lastIndex_ && !splitCharacterSets_.contains(t_[currentIndex_])) ++currentIndex_;
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)};
}

void HtmlFormatParser::parserDetail() {
    while (currentIndex_ < lastIndex_) {
        const char16_t c = skipWhiteChar();
        if (currentIndex_ >= lastIndex_) break;
        if (c != u'<') {
            while (currentIndex_ < lastIndex_ && t_[currentIndex_] != u'<') ++currentIndex_;
            continue;
        }
        const int64_t start = currentIndex_;
        // A scanner may accept without having moved the cursor; forcing one step keeps the loop
        // from standing still for ever.
        auto claimed = [&] {
            if (currentIndex_ <= start) currentIndex_ = start + 1;
        };
        if (scanOtherStartPattern()) {
            claimed();
            continue;
        }
        if (isMultilineComment1_ && matchesAt(currentIndex_, commentOn_)) {
            const platform::Range r = scanMultilineComment(commentOn_, commentOff_);
            if (r.length > 0) {
                // checkIncludFile records the element or the comment itself when it answers true,
                // so the comment is added here only when it answers false.
                if (!isCheckIncludFile() || !checkIncludFile(r, [](char16_t ch) { return ch == u'#'; }))
                    multilineComment1Items_.emplace_back(r, CodeRangeItem::kBlockComment1);
                claimed();
                continue;
            }
        }
        if (isMultilineComment2_ && matchesAt(currentIndex_, commentOn2_)) {
            const platform::Range r = scanMultilineComment(commentOn2_, commentOff2_);
            if (r.length > 0) {
                multilineComment2Items_.emplace_back(r, CodeRangeItem::kBlockComment2);
                claimed();
                continue;
            }
        }
        // The end tag of a script or style element is recorded while its content is scanned; the
        // start tag goes before it, so the elements stay in text order.
        const size_t before = elementItems_.size();
        if (auto element = scanHtmlElement()) {
            elementItems_.insert(elementItems_.begin() + static_cast<std::ptrdiff_t>(before), std::move(element));
            claimed();
            continue;
        }
        if (scanEndTag()) {
            claimed();
            continue;
        }
        if (scanOtherPattern()) {
            claimed();
            continue;
        }
        // No scanner wanted this "<", as in "a < b", so it is passed as text.
        ++currentIndex_;
        while (currentIndex_ < lastIndex_ && t_[currentIndex_] != u'<') ++currentIndex_;
    }
}

bool HtmlFormatParser::scanEndTag() {
    const int64_t open = currentIndex_;
    ++currentIndex_;
    skipWhiteChar();
    if (currentCharStatic() != u'/') {
        // The cursor goes back to the "<" so that scanOtherPattern can try the same place.
        currentIndex_ = open;
        return false;
    }
    ++currentIndex_;
    skipWhiteChar();
    const platform::Range name = scanElementName();
    // From here on the "/" has been seen, so an incomplete end tag such as "</>" is consumed
    // without an element being recorded.
    if (name.length == 0) return true;
    skipWhiteChar();
    if (currentCharStatic() != u'>') return true;
    ++currentIndex_;
    auto end = CodeElement::instanceWithRange(name, CodeElement::kEndTag);
    end->setFullRange({static_cast<uint64_t>(open), static_cast<uint64_t>(currentIndex_ - open)});
    elementItems_.push_back(std::move(end));
    return true;
}

// Reads the inside of the comment as if it were a tag, with the cursor borrowed for the purpose
// and put back at the end.
bool HtmlFormatParser::checkIncludFile(platform::Range range, const CharTest& eleBlock) {
    const int64_t after = static_cast<int64_t>(range.location + commentOn_.size());
    if (after >= lastIndex_ || !eleBlock(t_[after])) return false;
    const int64_t saved = currentIndex_;
    // For a four-character marker at 10 the test looks at 14 and the scan starts at 13, so the
    // marker's last character stands where a tag would have its "<".
    currentIndex_ = after - 1;
    // Stopping before the closing marker keeps it out of the directive's attributes.
    const int64_t limit = static_cast<int64_t>(range.end()) - static_cast<int64_t>(commentOff_.size());
    auto element = scanHtmlElementWithCondition([this, limit] { return currentIndex_ < limit; });
    if (element) elementItems_.push_back(std::move(element));
    else multilineComment1Items_.emplace_back(range, CodeRangeItem::kBlockComment1);
    currentIndex_ = saved;
    return true;
}

std::shared_ptr<CodeElement> HtmlFormatParser::findFirstElementByName(std::u16string_view name) const {
    for (const auto& e : elementItems_)
        if (e->type() == CodeElement::kStartTag && CharClassUtil::equalsIgnoreCase(view(e->range()), name)) return e;
    return nullptr;
}

std::u16string HtmlFormatParser::getHtmlText() const {
    std::vector<platform::Range> cuts;
    for (const auto& e : elementItems_) cuts.push_back(e->fullRange());
    for (const auto& nested : otherFormatParser_) cuts.push_back(nested->visibleRange());
    for (const auto& c : multilineComment1Items_) cuts.push_back(c.fullRange());
    // Cutting from the back to the front keeps the locations of the cuts still to come valid:
    // removing five characters at 20 does not shift a cut at 10.
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const platform::Range& a, const platform::Range& b) { return a.location > b.location; });
    std::u16string out = text();
    for (const auto& r : cuts) {
        if (r.location >= out.size()) continue;
        out.erase(r.location, std::min<uint64_t>(r.length, out.size() - r.location));
    }
    return out;
}

bool HtmlFormatParser::isCurrentOffsetNoSuggest(platform::Range range) const {
    return isCurrentOffsetInComment(range) || isCurrentOffsetInOther(range);
}
