// LexicalParser.h — a character cursor over a UTF-16 text with fixed C-style language defaults
// (backslash escape, "//" and "/* */" comments, double and single quotes). A component of its own:
// the highlighters keep their cursor in CodeFormatParser.
//
// Not thread-safe.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"

class LexicalParser {
public:
    virtual ~LexicalParser() = default;

    bool isCanContinue() const { return currentIndex_ < lastIndex_; }
    bool isCanContinue(int64_t index) const { return index < lastIndex_; }
    bool isCanContinuePrevious() const { return currentIndex_ > 0; }
    // The character at the cursor, then the cursor moves on; 0 (and no move) at the end.
    char16_t currentChar();
    char16_t currentCharStatic() const { return currentCharStatic(currentIndex_); }
    // The character at `index`; 0 when the cursor is at the end.
    char16_t currentCharStatic(int64_t index) const;
    static char16_t currentCharStatic(std::u16string_view s, int64_t index);
    std::u16string currentString();
    std::u16string currentStringStatic() const;
    static std::u16string currentStringStatic(std::u16string_view s, int64_t index);
    std::u16string currentRange(platform::Range range) const { return currentRange(range, text_); }
    static std::u16string currentRange(platform::Range range, std::u16string_view source);

    virtual std::u16string escape() const { return u"\\"; }
    virtual std::u16string lineComment() const { return u"//"; }
    virtual std::u16string lineComment2() const { return u""; }
    virtual std::u16string quotetion() const { return u"\""; }
    virtual std::u16string quotetion2() const { return u"'"; }
    virtual std::u16string commentOn() const { return u"/*"; }
    virtual std::u16string commentOff() const { return u"*/"; }
    virtual std::u16string commentOn2() const { return u""; }
    virtual std::u16string commentOff2() const { return u""; }
    virtual bool isMultilineCommentRecurise() const { return false; }
    virtual bool isContinueQuote() const { return false; }

    int64_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int64_t i) { currentIndex_ = i; }
    int64_t lastIndex() const { return lastIndex_; }
    void setLastIndex(int64_t i) { lastIndex_ = i; }
    const std::u16string& text() const { return text_; }
    void setText(std::u16string_view t) { text_ = std::u16string(t); }
    std::vector<std::shared_ptr<LexicalParser>>& linkedLexParserList() { return linkedLexParserList_; }

private:
    int64_t currentIndex_ = 0;
    int64_t lastIndex_ = 0;
    std::u16string text_;
    std::vector<std::shared_ptr<LexicalParser>> linkedLexParserList_;
};
