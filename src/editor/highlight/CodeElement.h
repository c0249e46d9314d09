// CodeElement.h — a markup node found by a scan: a start tag with its attributes, an attribute
// with its value, an end tag, or the stretch of a nested language.
//
// A start tag owns its attributes and an attribute its value; `parent` points back without
// owning. Not thread-safe (owned by one highlighter's scan).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/highlight/TextEdit.h"
#include "platform/foundation/Range.h"

class CodeElement : public std::enable_shared_from_this<CodeElement> {
public:
    static constexpr int32_t kNestedStretch = 0;
    static constexpr int32_t kStartTag = 9;
    static constexpr int32_t kEndTag = 10;
    static constexpr int32_t kAttribute = 11;
    static constexpr int32_t kAttributeValue = 12;

    static std::shared_ptr<CodeElement> instanceWithRange(platform::Range range, int32_t type);

    // Makes this element the child's parent and appends it.
    void addChild(std::shared_ptr<CodeElement> child);
    const std::vector<std::shared_ptr<CodeElement>>& children() const { return childItems_; }

    int32_t type() const { return type_; }
    const std::u16string& title() const { return title_; }
    void setTitle(std::u16string t) { title_ = std::move(t); }
    CodeElement* parent() const { return parent_; }
    const std::shared_ptr<CodeElement>& value() const { return value_; }
    // Makes this element the value's parent.
    void setValue(std::shared_ptr<CodeElement> value);
    // Start and end tag: the name; attribute: its name; value: as written, quotes included.
    const platform::Range& range() const { return range_; }
    // Start tag: "<" to just after ">" (or where the scan stopped); end tag: the whole "</name>";
    // nested stretch: the stretch.
    const platform::Range& fullRange() const { return fullRange_; }
    void setFullRange(platform::Range r) { fullRange_ = r; }
    // Moves the ranges (its attributes' and value's too) with a change of the text.
    void followEdit(const TextEdit& edit);
    std::string description() const;

    // The text of the value of the first attribute named `name` (any case), quotes included; none
    // when there is no such attribute or it has no value.
    std::optional<std::u16string> findValueWithAttributeName(std::u16string_view name, std::u16string_view text) const;
    // The range of the value of the first attribute named `name`, when that value equals `value`
    // ignoring case: a quoted value of three or more characters is compared inside its quotes with
    // the entities &quot; &amp; &lt; &gt; &apos; &nbsp; decoded, and the range inside the quotes is
    // answered. {0, 0} otherwise.
    platform::Range findRangeWithAttriNameAndValue(std::u16string_view name, std::u16string_view value,
                                                   std::u16string_view text) const;
    // This element when its range holds `range` (both ends inclusive); else the first attribute
    // whose name or value holds it (the attribute or the value); else null.
    std::shared_ptr<CodeElement> findElementByRange(platform::Range range);

    // The first attribute named `name` (any case), or null.
    std::shared_ptr<CodeElement> attributeNamed(std::u16string_view name, std::u16string_view text) const;
    // The text of `range` in `text`, clamped.
    static std::u16string_view textOf(platform::Range range, std::u16string_view text);

private:
    int32_t type_ = 0;
    std::u16string title_;
    CodeElement* parent_ = nullptr;
    std::shared_ptr<CodeElement> value_;
    std::vector<std::shared_ptr<CodeElement>> childItems_;
    platform::Range range_{0, 0};
    platform::Range fullRange_{0, 0};
};
