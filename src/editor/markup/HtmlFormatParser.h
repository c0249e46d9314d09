// HtmlFormatParser.h — the markup highlighter: a scan that jumps from "<" to "<", recording
// comments, start tags with attributes and values, and end tags, and handing style-sheet and
// script content to nested highlighters; the base of the server-page, XML and XSL highlighters.
// It also completes tags as the user types and suggests tag names, attribute names, attribute
// values and the names of nearby files.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class HtmlFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "html5.stx"; }
    int32_t defaultAccessoryType() const override { return kHtml; }
    bool isSupportPreview() const override { return true; }
    const AttributeValueTable& elementWithAttributeValue() const override;
    // A name is the longest run of characters that are no word delimiters.
    platform::Range scanElementName() override;
    using CodeFormatParser::scanElementName;

    // Whether comments holding an include directive ("<!--#include ... -->") become elements.
    virtual bool isCheckIncludFile() const { return false; }
    // Takes the comment at `range` as a directive when the character after its opening marker
    // passes `eleBlock`: the directive's element (or, failing that, the comment) is recorded.
    bool checkIncludFile(platform::Range range, const CharTest& eleBlock);
    // The first start tag of the last scan named `name` (any case), or null.
    std::shared_ptr<CodeElement> findFirstElementByName(std::u16string_view name) const;
    // The text with the markup, comments and script and style content of the last scan removed.
    std::u16string getHtmlText() const;

    // ---- Suggestions and tag completion ----
    bool isCurrentOffsetNoSuggest(platform::Range range) const override;
    void loadSuggestItems(CodeFormatParserDelegate& delegate) override;
    bool isCanLoadSuggestItems(SuggestContext& context, const std::u16string& lastInputString, platform::Range selRange,
                               int64_t& stxFieldType) override;
    std::vector<std::u16string> searchText(const std::u16string& word, const std::u16string& tail,
                                           const SuggestContext& attri, int64_t stxFieldType) override;
    const std::vector<std::u16string>& greaterCharNoAction() const override;
    const std::vector<std::u16string>& greaterCharNoContent() const override;
    // The start tag that an end tag typed after `element` should close: every end tag up to there
    // cancels the first open element of its name (or nothing), and what remains open before the
    // element decides. Linear in the list (open elements are indexed by name).
    std::shared_ptr<CodeElement> getElementItemNeedEnd(const std::vector<std::shared_ptr<CodeElement>>& items,
                                                       const std::shared_ptr<CodeElement>& element) override;
    int64_t selectedKeywordsItemFocusDiff(platform::Range selection) override;
    // File-name completion: the files in `folder` whose names begin with `prefix` (any case), and
    // the files directly inside its folders whose names do, as paths relative to `folder`, sorted.
    // Nothing outside the application's container is listed, nor anything a lock keeps from the
    // text at `page` that the link is written in (the lock gate asked with the locks on the way to
    // it, its own among them, as opened).
    static void searchFiles(std::vector<std::u16string>& results, const std::string& folder,
                            const std::u16string& prefix, const std::string& page);

protected:
    void parserDetail() override;
    // The end tag at the cursor: "<", "/", a name and ">" with optional white space between.
    // Answers whether a "/" was found (the step is then taken, whatever follows).
    bool scanEndTag();
};
