// The suggestion support of CodeFormatParser: whether to suggest, and the keyword suggestions.
#include "editor/highlight/CodeFormatParser.h"

void CodeFormatParser::loadSuggestItems(CodeFormatParserDelegate& delegate) {
    delegate.onStartTimer();
    delegate.onLoadSuggestItems();
}

// Suggestions need a name character as the last unit typed, and a selection that
// isCurrentOffsetNoSuggest does not rule out. Here stxFieldType is left as the caller set it.
bool CodeFormatParser::isCanLoadSuggestItems(SuggestContext& context, const std::u16string& lastInputString,
                                             platform::Range selRange, int64_t& stxFieldType) {
    (void)context, (void)stxFieldType;
    if (lastInputString.empty() || !isCurrentAlphaOrNumberOrUnderlineOrMinus(lastInputString.back())) return false;
    return !isCurrentOffsetNoSuggest(selRange);
}

std::vector<std::u16string> CodeFormatParser::searchText(const std::u16string& word, const std::u16string& tail,
                                                         const SuggestContext& attri, int64_t stxFieldType) {
    (void)tail, (void)attri;
    std::vector<std::u16string> results;
    // An empty prefix would match every keyword.
    if (word.empty()) return results;
    searchText(CharClassUtil::toLower(word), stxFieldType, results, stxParser_->keywordItems());
    return results;
}

void CodeFormatParser::searchText(const std::u16string& lowerWord, int64_t stxFieldType,
                                  std::vector<std::u16string>& results,
                                  const std::vector<std::shared_ptr<CodeKeywordItem>>& keywordItems) {
    // The kind narrows the search only if some group has it. Kind 3 with groups 1 and 3 searches
    // just group 3; with groups 1 and 2 it searches both, so an unmatched kind does not empty the
    // list.
    bool anyOfKind = false;
    if (stxFieldType != 0)
        for (const auto& group : keywordItems) anyOfKind = anyOfKind || group->keywordType() == stxFieldType;
    for (const auto& group : keywordItems) {
        if (anyOfKind && group->keywordType() != stxFieldType) continue;
        const auto& lower = group->keywordsCaseOptions();
        // The lower-case list and keywords() must run in parallel: the prefix is tested on the
        // first, and the spelling at the same index in the second is returned. A keyword shorter
        // than the word does not match.
        for (size_t i = 0; i < lower.size(); ++i)
            if (lower[i].compare(0, lowerWord.size(), lowerWord) == 0) results.push_back(group->keywords()[i]);
    }
}

const std::vector<std::u16string>& CodeFormatParser::greaterCharNoAction() const {
    // Static because a reference is returned, which must outlive the call.
    static const std::vector<std::u16string> none;
    return none;
}

const std::vector<std::u16string>& CodeFormatParser::greaterCharNoContent() const { return greaterCharNoAction(); }

std::shared_ptr<CodeElement> CodeFormatParser::getElementItemNeedEnd(
    const std::vector<std::shared_ptr<CodeElement>>& items, const std::shared_ptr<CodeElement>& element) {
    (void)items, (void)element;
    return nullptr;
}

int64_t CodeFormatParser::selectedKeywordsItemFocusDiff(platform::Range selection) {
    (void)selection;
    return 0;
}

// Names the tag that is still open at the end of range: "<div id" with range {7, 0} gives "div".
// Outside a tag the result is nullopt, but a u'<' without a name after it gives an empty string.
std::optional<std::u16string> CodeFormatParser::scanElementNameWithRange(platform::Range range) {
    const platform::Range open = foundFirstPriority({range.end(), 0}, u'<', u'>');
    if (open.length == 0) return std::nullopt;
    const int64_t saved = currentIndex_;
    const int64_t savedLast = lastIndex_;
    // scanElementName stops at lastIndex_, which may lie before this tag, so the limit is widened
    // for the call. Both fields are put back afterwards so that a scan in progress goes on
    // unchanged.
    lastIndex_ = len_;
    currentIndex_ = static_cast<int64_t>(open.location) + 1;
    const platform::Range name = scanElementName();
    currentIndex_ = saved;
    lastIndex_ = savedLast;
    return std::u16string(view(name));
}
