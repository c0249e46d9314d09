// CodeRangeItem.h — a typed range that a scan found: a comment, a quote, a keyword, a pattern.
//
// A value; the highlighters keep them in lists in text order. Not thread-safe (owned by one
// highlighter).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/highlight/TextEdit.h"
#include "platform/foundation/Range.h"

class CodeRangeItem {
public:
    // What a range is; the painting colour follows from the list it is in.
    static constexpr int32_t kLineComment1 = 0;
    static constexpr int32_t kLineComment2 = 1;
    static constexpr int32_t kBlockComment1 = 2;
    static constexpr int32_t kBlockComment2 = 3;
    static constexpr int32_t kQuote1 = 4;  // also other string-like regions
    static constexpr int32_t kQuote2 = 5;
    static constexpr int32_t kPattern = 6;  // a regular-expression literal
    static constexpr int32_t kKeyword = 7;

    CodeRangeItem() = default;
    CodeRangeItem(platform::Range range, int32_t type) : type_(type), range_(range), fullRange_(range) {}
    CodeRangeItem(const CodeRangeItem& o) : type_(o.type_), range_(o.range_), fullRange_(o.fullRange_) {
        if (o.childItems_) childItems_ = std::make_unique<std::vector<CodeRangeItem>>(*o.childItems_);
    }
    CodeRangeItem& operator=(const CodeRangeItem& o) {
        if (this != &o) *this = CodeRangeItem(o);
        return *this;
    }
    CodeRangeItem(CodeRangeItem&&) noexcept = default;
    CodeRangeItem& operator=(CodeRangeItem&&) noexcept = default;

    static CodeRangeItem instanceWithRange(platform::Range range, int32_t type) { return {range, type}; }

    // Children are held by value, in order; the list is made on the first child. The scanners
    // build no trees, so a child keeps no link back to its parent.
    void addChild(CodeRangeItem child) {
        if (!childItems_) childItems_ = std::make_unique<std::vector<CodeRangeItem>>();
        childItems_->push_back(std::move(child));
    }
    const std::vector<CodeRangeItem>& children() const {
        static const std::vector<CodeRangeItem> none;
        return childItems_ ? *childItems_ : none;
    }

    int32_t type() const { return type_; }
    const platform::Range& range() const { return range_; }
    const platform::Range& fullRange() const { return fullRange_; }
    void setFullRange(platform::Range r) { fullRange_ = r; }
    // Moves the ranges (its children's too) with a change of the text.
    void followEdit(const TextEdit& edit) {
        range_ = edit.moved(range_);
        fullRange_ = edit.moved(fullRange_);
        if (childItems_)
            for (auto& child : *childItems_) child.followEdit(edit);
    }
    // "{location, length}".
    std::string description() const {
        return "{" + std::to_string(range_.location) + ", " + std::to_string(range_.length) + "}";
    }

private:
    int32_t type_ = 0;
    platform::Range range_{0, 0};
    platform::Range fullRange_{0, 0};
    std::unique_ptr<std::vector<CodeRangeItem>> childItems_;
};
