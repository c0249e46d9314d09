// The markup scanning of CodeFormatParser: start tags with their attributes, end tags, whole
// elements with known content, directives in server blocks, and script and style content handed
// to nested highlighters.
#include "editor/highlight/CodeFormatParser.h"

namespace {
bool isSpaceOrGreat(char16_t c) { return c == u'>' || CharClassUtil::isWhiteOrLineBreak(c); }
bool isSpaceOrGreatOrEqual(char16_t c) { return c == u'=' || isSpaceOrGreat(c); }
}  // namespace

// The first unit must pass a stricter test than the rest, which may also be digits or a minus:
// "h1>" gives "h1", but "1h" gives the zero range and leaves the cursor where it was.
platform::Range CodeFormatParser::scanElementName() {
    if (currentIndex_ >= lastIndex_ || !isCurrentAlphaOrUnderLine(t_[currentIndex_])) return zeroRange();
    const int64_t start = currentIndex_;
    while (currentIndex_ < lastIndex_ && isCurrentAlphaOrNumberOrUnderlineOrMinus(t_[currentIndex_])) ++currentIndex_;
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)};
}

platform::Range CodeFormatParser::scanElementName(const CharTest& stop) {
    // A cursor beyond lastIndex_ is pulled back first, so the length cannot go negative. If the
    // first unit is already a stop, the range is empty and the cursor does not advance.
    const int64_t start = std::min(currentIndex_, lastIndex_);
    currentIndex_ = start;
    while (currentIndex_ < lastIndex_ && !stop(t_[currentIndex_])) ++currentIndex_;
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)};
}

platform::Range CodeFormatParser::scanElementNameWithSpaceAndGreat() { return scanElementName(isSpaceOrGreat); }

platform::Range CodeFormatParser::scanElementNameWithSpaceAndGreatAndEqual() {
    return scanElementName(isSpaceOrGreatOrEqual);
}

// Expects the cursor on the unit before the name and reads a start tag with its attributes. For
// "<a b=1>" at 0 the name is {1, 1}, the value of b is {5, 1} and the full range is {0, 7}. The
// goOn test lets a caller end the tag before a closing marker of its own.
std::shared_ptr<CodeElement> CodeFormatParser::scanHtmlElementWithCondition(const GoOnTest& goOn) {
    const int64_t open = currentIndex_;
    ++currentIndex_;  // past the character before the name ("<" in markup)
    if (currentIndex_ >= lastIndex_) {
        currentIndex_ = std::min(currentIndex_, lastIndex_);
        return nullptr;
    }
    const platform::Range name = scanElementName();
    if (name.length == 0) {
        // Without a name the cursor goes back to where it began, so the caller has to step on
        // itself or it would meet the same unit again.
        currentIndex_ = open;
        return nullptr;
    }
    auto element = CodeElement::instanceWithRange(name, CodeElement::kStartTag);
    while (goOn()) {
        skipWhiteChar();
        if (currentCharStatic() == u'>') {
            ++currentIndex_;
            break;
        }
        auto attribute = scanElementAttributes(goOn);
        // No attribute could be read here, so the cursor may not have moved; going round again
        // could loop forever.
        if (!attribute) break;
        element->addChild(std::move(attribute));
    }
    element->setFullRange({static_cast<uint64_t>(open), static_cast<uint64_t>(currentIndex_ - open)});
    return element;
}

std::shared_ptr<CodeElement> CodeFormatParser::scanElementAttributes(const GoOnTest& goOn) {
    // The caller skipped white space after its own test, which may have carried the cursor to the
    // limit, so the test is repeated.
    if (!goOn()) return nullptr;
    const platform::Range name = scanElementNameWithSpaceAndGreatAndEqual();
    if (name.length == 0) return nullptr;
    auto attribute = CodeElement::instanceWithRange(name, CodeElement::kAttribute);
    // White space is allowed on both sides of the equals sign, so "a = b" is one attribute with a
    // value, not several names.
    skipWhiteChar();
    const char16_t c = currentCharStatic();
    if (c == u'=') {
        ++currentIndex_;
        const char16_t q = skipWhiteChar();
        platform::Range value = zeroRange();
        if (q == u'"' || q == u'\'') value = scanQuoteWithChar(q, true);
        // If the quoted scan yields nothing, the value is read as unquoted text up to white space
        // or u'>'. If that is empty too, the attribute is kept without a value.
        if (value.length == 0) value = scanElementNameWithSpaceAndGreat();
        if (value.length > 0) attribute->setValue(CodeElement::instanceWithRange(value, CodeElement::kAttributeValue));
    }
    // The slash of "<br />" is no attribute.
    if (!attribute->value() && name.length == 1 && t_[name.location] == u'/') return nullptr;
    return attribute;
}

// Searches forward for the end tag of name, ignoring case and allowing white space inside it, as
// in "< / name >". A match is added to elementItems_ and leaves the cursor after its u'>'. Names
// are compared whole, so "</scripts>" does not end "script".
platform::Range CodeFormatParser::scanEndNode(std::u16string_view name, bool returnStartIndex) {
    const int64_t origin = currentIndex_;
    int64_t lastOpen = -1;
    while (currentIndex_ < lastIndex_) {
        if (t_[currentIndex_] != u'<') {
            ++currentIndex_;
            continue;
        }
        const int64_t open = currentIndex_;
        lastOpen = open;
        ++currentIndex_;
        skipWhiteChar();
        // The unit that was not a slash has not been consumed, so in "<</b>" the second u'<' is
        // still tried as an opening.
        if (currentCharStatic() != u'/') continue;
        ++currentIndex_;
        skipWhiteChar();
        const platform::Range found = scanElementNameWithSpaceAndGreat();
        if (found.length == 0 || !CharClassUtil::equalsIgnoreCase(view(found), name)) continue;
        skipWhiteChar();
        if (currentCharStatic() != u'>') continue;
        ++currentIndex_;
        const platform::Range full{static_cast<uint64_t>(open), static_cast<uint64_t>(currentIndex_ - open)};
        auto end = CodeElement::instanceWithRange(found, CodeElement::kEndTag);
        end->setFullRange(full);
        elementItems_.push_back(std::move(end));
        return full;
    }
    // After a failed search the cursor stands at the end of the scanned part. With
    // returnStartIndex it goes back to the last u'<' seen, or to the origin if there was none.
    if (returnStartIndex) currentIndex_ = lastOpen >= 0 ? lastOpen : origin;
    return zeroRange();
}

std::optional<std::u16string> CodeFormatParser::unquotedAttributeValue(const CodeElement& element,
                                                                       std::u16string_view name) const {
    // Element ranges are positions in the whole text, so the view must start at 0 and not at the
    // element.
    auto value = element.findValueWithAttributeName(name, view({0, static_cast<uint64_t>(len_)}));
    if (!value) return std::nullopt;
    std::u16string_view v = CharClassUtil::trimChars(*value, u"\"");
    v = CharClassUtil::trimChars(v, u"'");
    return std::u16string(v);
}

// LANGUAGE is decisive when present, and TYPE is looked at only without it. Every value but the
// VBScript one counts as JavaScript, as does an attribute without a value or a tag with neither
// attribute.
bool CodeFormatParser::isJavascript(const CodeElement& element) const {
    const std::u16string_view text = view({0, static_cast<uint64_t>(len_)});
    if (element.attributeNamed(u"LANGUAGE", text))
        return !CharClassUtil::equalsIgnoreCase(unquotedAttributeValue(element, u"LANGUAGE").value_or(u""),
                                                u"VBScript");
    if (element.attributeNamed(u"TYPE", text))
        return !CharClassUtil::equalsIgnoreCase(unquotedAttributeValue(element, u"TYPE").value_or(u""),
                                                u"text/vbscript");
    return true;
}

bool CodeFormatParser::isScriptLoadSource(const CodeElement& element) const {
    auto src = unquotedAttributeValue(element, u"src");
    return src && !src->empty();
}

// Reads a start tag; for script and style it also finds the end tag, gives the content between
// them to a nested highlighter and leaves the cursor after the end tag. For other elements the
// cursor stays after the start tag.
std::shared_ptr<CodeElement> CodeFormatParser::scanHtmlElement() {
    auto element = scanHtmlElementWithCondition([this] { return currentIndex_ < lastIndex_; });
    if (!element) return nullptr;
    const int64_t contentStart = currentIndex_;
    const std::u16string_view name = view(element->range());
    if (CharClassUtil::equalsIgnoreCase(name, u"script")) {
        // With a source to load, the content gets no nested highlighter, and the cursor stays
        // right after the start tag.
        if (isScriptLoadSource(*element)) return element;
        const platform::Range end = scanEndNode(u"script", false);
        if (end.length == 0) return element;
        // The content runs from the end of the start tag to the u'<' of the end tag:
        // "<script>x</script>" at 0 has its end tag at {9, 9}, so the content is {8, 1}.
        const platform::Range content{static_cast<uint64_t>(contentStart),
                                      end.location - static_cast<uint64_t>(contentStart)};
        const auto runat = unquotedAttributeValue(*element, u"runat");
        if (!runat || !CharClassUtil::equalsIgnoreCase(*runat, u"server")) {
            loadOtherExtensionParser(isJavascript(*element) ? "js" : "vbs", content);
        } else {
            const auto language = unquotedAttributeValue(*element, u"LANGUAGE");
            // Server script is taken as cs when no language is given. A language other than cs or
            // vb gets no nested highlighter, yet its content is still passed over.
            if (!language || CharClassUtil::equalsIgnoreCase(*language, u"cs")) loadOtherExtensionParser("cs", content);
            else if (CharClassUtil::equalsIgnoreCase(*language, u"vb")) loadOtherExtensionParser("vb", content);
        }
        currentIndex_ = static_cast<int64_t>(end.end());
    } else if (CharClassUtil::equalsIgnoreCase(name, u"style")) {
        const platform::Range end = scanEndNode(u"style", false);
        if (end.length > 0) {
            loadOtherExtensionParser(
                "css", {static_cast<uint64_t>(contentStart), end.location - static_cast<uint64_t>(contentStart)});
            currentIndex_ = static_cast<int64_t>(end.end());
        }
    }
    return element;
}

// Matches an element through its first closer, without counting nested ones. "<a>x</a>" at 0 with
// name "a" returns {0, 8} and sets innerRange to {3, 1}. On failure the result and innerRange are
// both the zero range.
platform::Range CodeFormatParser::scanElementBeginEnd(std::u16string_view name, platform::Range& innerRange) {
    const int64_t origin = currentIndex_;
    innerRange = zeroRange();
    if (currentCharStatic() != u'<' || !matchesAt(currentIndex_ + 1, name)) return zeroRange();
    // Through the scan's search, as for every closer: many openers without a ">" after them would
    // each walk to the end of the text.
    const int64_t i = findMarker(u">", currentIndex_ + 1 + static_cast<int64_t>(name.size()));
    if (i < 0) return zeroRange();
    const int64_t contentStart = i + 1;
    std::u16string closer = u"</";
    closer += name;
    const int64_t at = findMarker(closer, contentStart);
    if (at < 0) return zeroRange();
    currentIndex_ = at + static_cast<int64_t>(closer.size());
    // The closer was searched without its u'>', so "</a" is also found in "</ab>"; this check
    // rejects that and puts the cursor back.
    if (skipWhiteChar() != u'>') {
        currentIndex_ = origin;
        return zeroRange();
    }
    ++currentIndex_;
    innerRange = {static_cast<uint64_t>(contentStart), static_cast<uint64_t>(at - contentStart)};
    return {static_cast<uint64_t>(origin), static_cast<uint64_t>(currentIndex_ - origin)};
}

std::shared_ptr<CodeElement> CodeFormatParser::scanIncludeElement(std::u16string_view scriptBegin,
                                                                  std::u16string_view scriptEnd,
                                                                  platform::Range range) {
    // An empty marker would put the cursor one unit before the range, which is -1 for a range at
    // 0.
    if (scriptBegin.empty()) return nullptr;
    currentIndex_ = static_cast<int64_t>(range.location + scriptBegin.size()) - 1;
    skipNotAlphaOrUnderline();
    // The element scan steps over one unit before it reads the name, so the cursor must stand just
    // before the first letter.
    --currentIndex_;
    // Attributes must not run into the closing marker. For "<%@ page a=1 %>" at 0 with "%>" as
    // scriptEnd, the limit is 15 - 2 = 13, the position of the u'%'.
    const int64_t limit = static_cast<int64_t>(range.end()) - static_cast<int64_t>(scriptEnd.size());
    return scanHtmlElementWithCondition([this, limit] { return currentIndex_ < limit; });
}
