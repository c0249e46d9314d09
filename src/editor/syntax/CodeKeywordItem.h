// CodeKeywordItem.h — one named group of keywords of a syntax definition, with its kind and the
// lookup table from keyword to group index.
//
// Built once while a syntax definition is read, then only read: thread-safe once built.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/syntax/U16Hash.h"

class CodeKeywordItem {
public:
    // Group kinds, decided by the group's title; the suggestions ask for words of one kind.
    static constexpr int64_t kOtherWords = 1;
    static constexpr int64_t kReservedWords = 2;  // tag names and reserved words
    static constexpr int64_t kAttributes = 4;
    static constexpr int64_t kFunctions = 8;
    static constexpr int64_t kObjects = 16;

    // A new empty group whose kind follows from the title.
    static std::shared_ptr<CodeKeywordItem> instanceWithTitle(const std::u16string& title);
    // The kind of a group titled `title`: the first of "tags"/"reserved"/"keywords",
    // "properties"/"attributes", "methods"/"functions", "objects"/"class" the lower-cased title
    // contains, else kOtherWords.
    static int64_t keywordTypeForTitle(const std::u16string& title);

    // Fills the group from its body: the text after the header line at `startIndex` up to the next
    // "#KEYWORD=" (any case) or the end of `text`.
    void parserText(const std::u16string& text, size_t startIndex);
    // Appends a keyword as written and its lower-cased form.
    void addItem(const std::u16string& keyword);
    // keyword (lower-cased unless `caseSensitive`) -> indexTag.
    void generatePatternHashTable(bool caseSensitive);

    int64_t keywordType() const { return keywordType_; }
    const std::u16string& title() const { return title_; }
    const std::u16string& comment() const { return comment_; }
    uint64_t indexTag() const { return indexTag_; }
    void setIndexTag(uint64_t index) { indexTag_ = index; }
    const std::vector<std::u16string>& keywords() const { return keywords_; }
    const std::vector<std::u16string>& keywordsCaseOptions() const { return keywordsCaseOptions_; }
    const U16Map<uint64_t>& patternHashTable() const { return patternHashTable_; }

private:
    // One trimmed, non-empty body line.
    void addBodyLine(std::u16string_view line);

    int64_t keywordType_ = kOtherWords;
    std::u16string title_;
    std::u16string comment_;
    uint64_t indexTag_ = 0;
    std::vector<std::u16string> keywords_;
    std::vector<std::u16string> keywordsCaseOptions_;
    U16Map<uint64_t> patternHashTable_;
};
