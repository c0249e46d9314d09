// StxParser.h — a parsed syntax-definition file (".stx"): the language's quote characters, escape
// character, comment markers, word delimiters and flags, and its ordered keyword groups.
//
// The format: setting lines "#NAME=value" (settings belong before the first group), and keyword
// groups opened by "#KEYWORD=title" whose body lines are the keywords (";" lines are comments,
// "^" quotes a keyword that would otherwise read as a comment or a lone "#").
//
// Filled once when made and never changed after: a parser is shared by every highlighter of its
// language, on any thread (thread-safe).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/syntax/CharacterSet.h"
#include "editor/syntax/CodeKeywordItem.h"
#include "editor/syntax/U16Hash.h"

class StxParser {
public:
    // A parser filled from the file at `path`. No path, no file or an undecodable file give an
    // empty parser: no settings, no groups, every field empty (no escape character either).
    static std::shared_ptr<StxParser> instanceWithStxFile(const std::optional<std::string>& path);
    // A parser filled from a definition's text.
    static std::shared_ptr<StxParser> instanceWithText(const std::u16string& text);
    // Decodes a definition file: UTF-8 (a byte-order mark is dropped), else the detected charset.
    static std::optional<std::u16string> readDefinitionFile(const std::string& path);

    // The index of the group of `word` (lower-cased first unless the language is case-sensitive),
    // or -1.
    int64_t findKeyword(std::u16string_view word) const;

    const std::map<std::string, std::string>& formatInfo() const { return formatInfo_; }
    bool continueQuote() const { return continueQuote_; }
    bool caseSensive() const { return caseSensive_; }
    bool isHtmlEmbeded() const { return isHtmlEmbeded_; }
    char16_t quotetion1() const { return quotetion1_; }
    char16_t quotetion2() const { return quotetion2_; }
    const std::vector<std::shared_ptr<CodeKeywordItem>>& keywordItems() const { return keywordItems_; }
    const std::u16string& escape() const { return escape_; }
    const std::u16string& lineComment() const { return lineComment_; }
    const std::u16string& lineComment2() const { return lineComment2_; }
    const std::u16string& commentOn() const { return commentOn_; }
    const std::u16string& commentOff() const { return commentOff_; }
    const std::u16string& commentOn2() const { return commentOn2_; }
    const std::u16string& commentOff2() const { return commentOff2_; }
    const std::u16string& delimiter() const { return delimiter_; }
    const std::u16string& scriptBegin() const { return scriptBegin_; }
    const std::u16string& scriptEnd() const { return scriptEnd_; }
    const U16Map<uint64_t>& allKeywords() const { return allKeywords_; }

    // The word delimiters as a set: white space, line breaks and every character of `delimiter`.
    const CharacterSet& splitCharacterSet() const { return splitCharacterSet_; }

private:
    void parse(const std::u16string& text);
    void deriveFields();
    std::u16string setting(const char* name) const;
    bool flag(const char* name) const;

    std::map<std::string, std::string> formatInfo_;
    bool continueQuote_ = false;
    bool caseSensive_ = false;
    bool isHtmlEmbeded_ = false;
    char16_t quotetion1_ = 0;
    char16_t quotetion2_ = 0;
    std::vector<std::shared_ptr<CodeKeywordItem>> keywordItems_;
    std::u16string escape_;
    std::u16string lineComment_, lineComment2_;
    std::u16string commentOn_, commentOff_, commentOn2_, commentOff2_;
    std::u16string delimiter_;
    std::u16string scriptBegin_, scriptEnd_;
    U16Map<uint64_t> allKeywords_;
    CharacterSet splitCharacterSet_ = CharacterSet::make(true, true);
    size_t longestKeyword_ = 0;
};
