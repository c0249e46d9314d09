/*
 * Builds and searches the small tree of a markup tag. Names and values are kept as ranges, so the
 * look-ups by name take the text as an argument, and it must be the text the ranges currently
 * describe; followEdit keeps them in step when it changes. Both value look-ups go through
 * attributeNamed and then work on the value element of the attribute found.
 */
#include "editor/highlight/CodeElement.h"

#include <cstdio>

#include "Common/Utils/text/StringUtil.h"
#include "editor/syntax/CharClassUtil.h"
#include "platform/foundation/Utf.h"

namespace {
// Both ends count as inside, so a caret right after a name still belongs to it: {5, 3} holds {8,
// 0}.
bool contains(const platform::Range& outer, const platform::Range& inner) {
    return inner.location >= outer.location && inner.location + inner.length <= outer.location + outer.length;
}
}  // namespace

std::shared_ptr<CodeElement> CodeElement::instanceWithRange(platform::Range range, int32_t type) {
    auto e = std::make_shared<CodeElement>();
    e->range_ = range;
    e->type_ = type;
    return e;
}

// The child must not be null: it is written to before it is stored.
void CodeElement::addChild(std::shared_ptr<CodeElement> child) {
    child->parent_ = this;
    childItems_.push_back(std::move(child));
}

void CodeElement::setValue(std::shared_ptr<CodeElement> value) {
    if (value) value->parent_ = this;
    value_ = std::move(value);
}

// Goes down through attributes and values, so one call on a tag is enough; a further call on one
// of its attributes would shift that one twice.
void CodeElement::followEdit(const TextEdit& edit) {
    range_ = edit.moved(range_);
    fullRange_ = edit.moved(fullRange_);
    for (const auto& child : childItems_) child->followEdit(edit);
    if (value_) value_->followEdit(edit);
}

std::string CodeElement::description() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "<CodeElement:%p>Range:{%llu, %llu},FullRange:{%llu, %llu}",
                  static_cast<const void*>(this), static_cast<unsigned long long>(range_.location),
                  static_cast<unsigned long long>(range_.length), static_cast<unsigned long long>(fullRange_.location),
                  static_cast<unsigned long long>(fullRange_.length));
    return buf;
}

std::u16string_view CodeElement::textOf(platform::Range range, std::u16string_view text) {
    // substr shortens a length that is too long but throws for a start past the end, hence the
    // test.
    if (range.location >= text.size()) return {};
    return text.substr(range.location, range.length);
}

std::shared_ptr<CodeElement> CodeElement::attributeNamed(std::u16string_view name, std::u16string_view text) const {
    for (const auto& a : childItems_)
        if (CharClassUtil::equalsIgnoreCase(textOf(a->range(), text), name)) return a;
    return nullptr;
}

std::optional<std::u16string> CodeElement::findValueWithAttributeName(std::u16string_view name,
                                                                      std::u16string_view text) const {
    auto a = attributeNamed(name, text);
    if (!a || !a->value()) return std::nullopt;
    return std::u16string(textOf(a->value()->range(), text));
}

platform::Range CodeElement::findRangeWithAttriNameAndValue(std::u16string_view name, std::u16string_view value,
                                                            std::u16string_view text) const {
    auto a = attributeNamed(name, text);
    if (!a || !a->value()) return {0, 0};
    platform::Range r = a->value()->range();
    std::u16string_view v = textOf(r, text);
    if (v.size() < 3) return CharClassUtil::equalsIgnoreCase(v, value) ? r : platform::Range{0, 0};
    // The range shrinks with the quotes: a quoted value at {10, 7} becomes {11, 5}.
    if (v.front() == v.back() && (v.front() == u'"' || v.front() == u'\'')) r = {r.location + 1, r.length - 2};
    // Decoding serves the comparison alone; the answered range covers the raw text, where an
    // entity counts with all its characters.
    const std::u16string decoded = platform::Utf::toUtf16Lenient(
        StringUtil::decodeUrl(platform::Utf::toUtf8Lenient(std::u16string(textOf(r, text)))));
    return CharClassUtil::equalsIgnoreCase(decoded, value) ? r : platform::Range{0, 0};
}

std::shared_ptr<CodeElement> CodeElement::findElementByRange(platform::Range range) {
    if (contains(range_, range)) return shared_from_this();
    for (const auto& a : childItems_) {
        if (contains(a->range(), range)) return a;
        if (a->value() && contains(a->value()->range(), range)) return a->value();
    }
    return nullptr;
}
