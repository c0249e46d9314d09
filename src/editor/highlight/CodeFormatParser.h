// CodeFormatParser.h — the base of every highlighter: one forward scan of a stretch of UTF-16
// text that sorts what it finds into typed range lists (comments, quotes, keywords by group,
// markup elements and attributes, language patterns), nested highlighters for the stretches in
// another language, and the painting of those lists as attribute runs.
//
// A highlighter belongs to one text. The scan never fails: what does not parse is passed over and
// stays plain; "nothing found" is the range {0, 0}. Every scanner loop advances on every input
// and never reads past the end of its stretch; searches for closing markers go through one
// MarkerSearch per scan, so a scan stays linear in the text.
//
// Not thread-safe: one thread at a time uses a highlighter (the editor on the main thread, or the
// worker that made it); nested highlighters run inside their outer highlighter's scan. The editor
// scans a copy of its highlighter on a worker (copyForScan) and takes the scan over on the main
// thread (adoptScan); meanwhile its own answers from the last scan, moved with the text's changes
// (textEdited).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/highlight/AttributeRun.h"
#include "editor/highlight/CodeElement.h"
#include "editor/highlight/CodeFormatParserDelegate.h"
#include "editor/highlight/CodeRangeItem.h"
#include "editor/highlight/MarkerSearch.h"
#include "editor/syntax/CharacterSet.h"
#include "editor/syntax/StxParser.h"
#include "platform/foundation/Range.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

// Element -> attribute -> the values offered, in order (lower-case names).
using AttributeValueTable = std::map<std::u16string, std::map<std::u16string, std::vector<std::u16string>>>;

// The markup context of the word at the cursor (empty fields when not in markup).
struct SuggestContext {
    std::u16string eleName;
    platform::Range eleNameRange{0, 0};
    std::u16string attrName;
    platform::Range attrNameRange{0, 0};
    std::u16string attrValue;  // the value without its first and last character
    platform::Range attrValueRange{0, 0};
    int32_t searchTag = 0;  // 9 tag name, 11 attribute name, 12 value; 0 none
};

// The painting attributes of a style: the font and the foreground colour.
struct CodeTextAttributes {
    platform::ui::Font font;
    platform::Color color;
    bool operator==(const CodeTextAttributes&) const = default;
};

class CodeFormatParser : public std::enable_shared_from_this<CodeFormatParser> {
public:
    using CharTest = std::function<bool(char16_t)>;
    using GoOnTest = std::function<bool()>;

    // Language type numbers (the keyboard bar's key sets follow them).
    enum LanguageType : int32_t {
        kNone = 0,
        kHtml = 1,
        kShtml = 2,
        kAspCode = 3,
        kAspPage = 4,
        kPhpCode = 5,
        kPhpPage = 6,
        kJavaScript = 8,
        kJson = 9,
        kCss = 10,
        kVbScript = 11,
        kJava = 12,
        kJspCode = 13,
        kAssembler = 15,
        kC = 16,
        kCpp = 17,
        kObjc = 20,
        kSql = 21,
        kCSharp = 22,
        kAspxPage = 24,
        kVbNet = 25,
        kPerl = 26,
        kPython = 27,
        kRuby = 28,
        kErlang = 30,
        kXml = 31,
        kXsl = 32,
        kPlainText = 33,
    };
    // Word kinds asked for by the suggestions (1 to 16 are the keyword-group kinds).
    static constexpr int64_t kAttributeValues = 32;

    virtual ~CodeFormatParser() = default;

    // ---- Creation ----
    // A highlighter of class T on the syntax definition its class names (read from the "Basic"
    // bundle), prepared for scanning.
    template <typename T>
    static std::shared_ptr<T> instance() {
        return instanceWithStxFile<T>(std::nullopt, std::nullopt);
    }
    // The same on the given definition file; the class's own when none is given. The control file
    // is located but never read.
    template <typename T>
    static std::shared_ptr<T> instanceWithStxFile(const std::optional<std::string>& stxFile,
                                                  const std::optional<std::string>& ctlFile) {
        auto p = std::make_shared<T>();
        (void)ctlFile;
        CodeFormatParser& base = *p;
        base.stxParser_ = StxParser::instanceWithStxFile(stxFile ? stxFile : base.defaultStxPath());
        base.remake_ = &remakeAs<T>;
        base.initPara();
        return p;
    }
    // A highlighter of class T on an already read definition.
    template <typename T>
    static std::shared_ptr<T> instanceWithStxParser(std::shared_ptr<const StxParser> stx) {
        auto p = std::make_shared<T>();
        CodeFormatParser& base = *p;
        base.stxParser_ = stx ? std::move(stx) : std::make_shared<const StxParser>();
        base.remake_ = &remakeAs<T>;
        base.initPara();
        return p;
    }
    static platform::ui::Font editorDefaultFont();
    static platform::Color editorDefaultColor();

    // ---- Overridable: what the class is ----
    virtual std::string defaultStxName() const { return ""; }
    virtual std::string defaultCtlFile() const { return ""; }
    virtual int32_t defaultAccessoryType() const { return kNone; }
    virtual const AttributeValueTable& elementWithAttributeValue() const;
    virtual bool isSupportPreview() const { return false; }
    // Whether this is the plain-text highlighter, which the text storage never runs.
    virtual bool isPlainText() const { return false; }

    // ---- Scanning and painting ----
    // Scans units [currentIndex, lastIndex) of `text` (clamped to it) into fresh lists, making and
    // running the nested highlighters.
    virtual void parserValueWithTextStorage(std::shared_ptr<const std::u16string> text, int64_t currentIndex,
                                            int64_t lastIndex);
    // Appends the runs of the last scan in painting order (comments, quotes, keywords, attribute
    // names, the class's own, then every nested highlighter's), each later one winning.
    void addAttributesToTextStorage(std::vector<AttributeRun>& runs) const;
    // The same as a new list.
    std::vector<AttributeRun> attributeRuns() const;
    // How many runs the last scan paints (an upper bound, for reserving).
    size_t paintedItemCount() const;
    // The attributes painted for a style.
    CodeTextAttributes attributesForStyle(CodeStyle style) const;
    CodeTextAttributes commentAttributes() const { return attributesForStyle(CodeStyle::Comment); }
    CodeTextAttributes quotetionAttributes() const { return attributesForStyle(CodeStyle::Quote); }
    CodeTextAttributes keywordAttributes() const { return attributesForStyle(CodeStyle::Keyword); }
    CodeTextAttributes attributesAttributes() const { return attributesForStyle(CodeStyle::Attribute); }
    CodeTextAttributes otherAttributes() const { return attributesForStyle(CodeStyle::Other); }
    CodeTextAttributes defaultAttributes() const { return attributesForStyle(CodeStyle::Default); }

    // ---- A scan on another thread ----
    // A new highlighter of the same class on the same definition and settings, with nothing
    // scanned: the editor scans it on a worker while this one goes on answering.
    std::shared_ptr<CodeFormatParser> copyForScan() const;
    // Takes over the text, the lists and the nested highlighters of `scanned`'s last scan (a
    // copyForScan of this one, whose scan is left empty).
    void adoptScan(CodeFormatParser& scanned);
    // The text changed since the last scan: `text` is the text now, `edit` says what changed. The
    // ranges of the last scan, its nested highlighters' included, move with the change (as the
    // text's painted attributes do), so that the questions below stay answered, about the text as it
    // is, until a scan of it replaces them.
    void textEdited(std::shared_ptr<const std::u16string> text, const TextEdit& edit);

    // ---- Questions for the editor ----
    // Whether some item overlaps or touches `range` (ends inclusive).
    static bool isRangeInItems(platform::Range range, const std::vector<CodeRangeItem>& items);
    bool isCurrentOffsetInComment(platform::Range range) const;
    bool isCurrentOffsetInQuote(platform::Range range) const;
    bool isCurrentOffsetInOther(platform::Range range) const;
    // No suggestions here: comment, quote or pattern (markup allows quotes).
    virtual bool isCurrentOffsetNoSuggest(platform::Range range) const;
    // The highlighter of the language at the cursor: itself when accessoryType is its own, else the
    // first direct nested highlighter of that language, else itself.
    std::shared_ptr<CodeFormatParser> getCodeFormatParserByAccessoryType();
    // The language tag (see the C and C++ highlighter); nothing acts on it.
    virtual std::string checkTag(const std::u16string& text);

    // ---- Suggestions and tag completion ----
    // After every text change: restarts the colouring timer, then asks for suggestions.
    virtual void loadSuggestItems(CodeFormatParserDelegate& delegate);
    // Whether suggestions are wanted for the last input at `selRange`; markup fills the context and
    // the word kind (the caller presets the kind to 0).
    virtual bool isCanLoadSuggestItems(SuggestContext& context, const std::u16string& lastInputString,
                                       platform::Range selRange, int64_t& stxFieldType);
    // The suggestions for `word` (none for an empty word).
    virtual std::vector<std::u16string> searchText(const std::u16string& word, const std::u16string& tail,
                                                   const SuggestContext& attri, int64_t stxFieldType);
    // Appends the keywords of `keywordItems` whose lower-cased form begins with `lowerWord`.
    static void searchText(const std::u16string& lowerWord, int64_t stxFieldType, std::vector<std::u16string>& results,
                           const std::vector<std::shared_ptr<CodeKeywordItem>>& keywordItems);
    virtual const std::vector<std::u16string>& greaterCharNoAction() const;
    virtual const std::vector<std::u16string>& greaterCharNoContent() const;
    virtual std::shared_ptr<CodeElement> getElementItemNeedEnd(const std::vector<std::shared_ptr<CodeElement>>& items,
                                                               const std::shared_ptr<CodeElement>& element);
    // How far the caret moves past an inserted suggestion.
    virtual int64_t selectedKeywordsItemFocusDiff(platform::Range selection);
    // The word after the nearest "<" before the range's end with no ">" between; none without one.
    std::optional<std::u16string> scanElementNameWithRange(platform::Range range);
    // The last item starting at or before range's start (the last item of the list when the first
    // starts after it); null for an empty list.
    template <typename Item>
    static const Item* getRangeDistanceNearItems(platform::Range range, const std::vector<Item>& items);
    // The first item starting after range's start; null for none.
    template <typename Item>
    static const Item* getRangeDistanceNearItemsNext(platform::Range range, const std::vector<Item>& items);

    // ---- Cursor operations (UTF-16 indexes into the text; 0 as a character means none) ----
    bool isCanContinue() const { return currentIndex_ < lastIndex_; }
    bool isCanContinue(int64_t index) const { return index < lastIndex_; }
    bool isCanContinuePrevious() const { return currentIndex_ > 0; }
    char16_t currentCharStatic() const { return currentCharStatic(currentIndex_); }
    char16_t currentCharStaticChecked() const { return currentCharStatic(currentIndex_); }
    char16_t currentCharStatic(int64_t index) const {
        return (index >= 0 && index < lastIndex_ && index < len_) ? t_[index] : 0;
    }
    char16_t currentCharStaticChecked(int64_t index) const {
        return (currentIndex_ < lastIndex_ && index >= 0 && index < len_) ? t_[index] : 0;
    }
    static char16_t currentCharStatic(std::u16string_view s, int64_t index) {
        return (index >= 0 && static_cast<size_t>(index) < s.size()) ? s[static_cast<size_t>(index)] : 0;
    }
    std::u16string currentString();
    std::u16string currentStringStatic() const;
    static std::u16string currentStringStatic(std::u16string_view s, int64_t index);
    std::u16string currentRange(platform::Range range) const;
    static std::u16string currentRange(platform::Range range, std::u16string_view source);
    char16_t getNextOneChar() const { return getNextOneChar(currentIndex_); }
    char16_t getNextOneChar(int64_t index) const { return currentCharStatic(index + 1); }
    char16_t getNextCharIgnoreWhiteSpace() const { return getNextCharIgnoreWhiteSpace(currentIndex_); }
    char16_t getNextCharIgnoreWhiteSpace(int64_t index) const;
    char16_t previousOneChar() const { return previousOneChar(currentIndex_); }
    char16_t previousOneChar(int64_t index) const { return (index > 0 && index - 1 < len_) ? t_[index - 1] : 0; }
    char16_t previousOneCharWithCondition(const CharTest& test, int64_t index) const;
    char16_t previousOneCharWithCondition(const CharTest& test) const {
        return previousOneCharWithCondition(test, currentIndex_);
    }
    // Back over white space only (no line breaks), as the pattern scanners look.
    char16_t previousCharSkippingSpaces(int64_t index) const;
    char16_t previousCharIgnoreWhiteSpace() const { return previousCharIgnoreWhiteSpace(currentIndex_); }
    char16_t previousCharIgnoreWhiteSpace(int64_t index) const;
    int64_t previousCharWithCondition(const CharTest& test, char16_t compareCh, int64_t index) const;
    char16_t skipWhiteChar();
    char16_t skipSpaceNoNewLineChar();
    char16_t skipDeliterChar();
    void skipNotAlphaOrUnderline();
    bool isEmptySpaceChar() const { return isEmptySpaceChar(currentCharStatic()); }
    static bool isEmptySpaceChar(char16_t c) { return CharClassUtil::isWhiteOrLineBreak(c); }
    bool isDeliterChar() const { return isDeliterChar(currentCharStatic()); }
    bool isDeliterChar(char16_t c) const { return splitCharacterSets_.contains(c); }
    bool isCurrentAlpha() const { return CharClassUtil::isAsciiLetter(currentCharStatic()); }
    bool isCurrentAlphaOrUnderLine() const { return isCurrentAlphaOrUnderLine(currentCharStatic()); }
    static bool isCurrentAlphaOrUnderLine(char16_t c) { return c == u'_' || CharClassUtil::isLetter(c); }
    bool isCurrentAlphaOrNumber() const {
        char16_t c = currentCharStatic();
        return CharClassUtil::isLetter(c) || CharClassUtil::isDigit(c);
    }
    bool isCurrentAlphaOrNumberOrUnderline() const { return isCurrentAlphaOrNumberOrUnderline(currentCharStatic()); }
    static bool isCurrentAlphaOrNumberOrUnderline(char16_t c) {
        return c == u'_' || CharClassUtil::isLetter(c) || CharClassUtil::isDigit(c);
    }
    bool isCurrentAlphaOrNumberOrUnderlineOrMinus() const {
        return isCurrentAlphaOrNumberOrUnderlineOrMinus(currentCharStatic());
    }
    static bool isCurrentAlphaOrNumberOrUnderlineOrMinus(char16_t c) {
        return c == u'-' || isCurrentAlphaOrNumberOrUnderline(c);
    }
    platform::Range scanKeywords(std::u16string_view s);
    platform::Range foundFirstPriority(platform::Range range, char16_t first, char16_t second) const;
    platform::Range scanPreviousElementName(const CharTest& test);
    std::u16string previousStringBySplitChar(std::u16string_view text, int64_t index) const;

    // ---- Scanning steps (also used by the subclasses and the editor) ----
    // A block comment from `cmtOn` at the cursor through `cmtOff`; {0, 0} and the cursor unmoved
    // when there is no closer before the end.
    platform::Range scanMultilineComment(std::u16string_view cmtOn, std::u16string_view cmtOff);
    // The same, but with `isCanIgnoreCmtOff` an unclosed comment runs to the end and
    // `isIgnoredCmtOff` says so.
    platform::Range scanMultilineComment(std::u16string_view cmtOn, std::u16string_view cmtOff, bool isCanIgnoreCmtOff,
                                         bool* isIgnoredCmtOff);
    // A line comment from `marker` at the cursor through the next line feed.
    platform::Range scanLineComment(std::u16string_view marker);
    // A quote of `quote` at the cursor (over line breaks with `continueQuote`); an unclosed quote
    // runs to the end.
    platform::Range scanQuoteWithChar(char16_t quote, bool continueQuote);
    // One word; records it when it is a keyword. Always advances.
    void scanKeyword();
    bool isEndSymbol();
    // A nested highlighter of registry key `ext` scans `range` of the same text.
    std::shared_ptr<CodeFormatParser> loadOtherExtensionParser(const std::string& ext, platform::Range range);
    // A server block from `scriptBegin` to `scriptEnd` at the cursor whose inside a nested
    // highlighter of `ext` scans.
    bool scanServerTag(const std::string& ext, std::u16string_view scriptBegin, std::u16string_view scriptEnd);

    // ---- Markup scanning ----
    virtual platform::Range scanElementName();
    platform::Range scanElementName(const CharTest& stop);
    platform::Range scanElementNameWithSpaceAndGreat();
    platform::Range scanElementNameWithSpaceAndGreatAndEqual();
    platform::Range skipTextWithCondition(const CharTest& stop) { return scanElementName(stop); }
    std::shared_ptr<CodeElement> scanHtmlElementWithCondition(const GoOnTest& goOn);
    std::shared_ptr<CodeElement> scanHtmlElement();
    std::shared_ptr<CodeElement> scanHtmlElement(bool flag) {
        (void)flag;
        return scanHtmlElement();
    }
    std::shared_ptr<CodeElement> scanElementAttributes(const GoOnTest& goOn);
    platform::Range scanEndNode(std::u16string_view name, bool returnStartIndex);
    platform::Range scanElementBeginEnd(std::u16string_view name, platform::Range& innerRange);
    std::shared_ptr<CodeElement> scanIncludeElement(std::u16string_view scriptBegin, std::u16string_view scriptEnd,
                                                    platform::Range range);
    bool isJavascript(const CodeElement& element) const;
    bool isScriptLoadSource(const CodeElement& element) const;
    // The value of `element`'s attribute `name` without surrounding double and single quotes;
    // none when the attribute or its value is missing.
    std::optional<std::u16string> unquotedAttributeValue(const CodeElement& element, std::u16string_view name) const;

    // ---- State ----
    int64_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int64_t i) { currentIndex_ = i; }
    int64_t lastIndex() const { return lastIndex_; }
    void setLastIndex(int64_t i) { lastIndex_ = i; }
    int64_t originIndex() const { return originIndex_; }
    platform::Range zeroRange() const { return {0, 0}; }
    bool isNeedEndSymbol() const { return isNeedEndSymbol_; }
    bool hasNoChangeCharacter() const { return hasNoChangeCharacter_; }
    void setHasNoChangeCharacter(bool on) { hasNoChangeCharacter_ = on; }
    bool isIgnoreLastInput() const { return isIgnoreLastInput_; }
    void setIsIgnoreLastInput(bool on) { isIgnoreLastInput_ = on; }
    char16_t escape() const { return escape_; }
    int32_t containsLanguageType() const { return containsLanguageType_; }
    void setContainsLanguageType(int32_t t) { containsLanguageType_ = t; }
    int32_t accessoryType() const { return accessoryType_; }
    void setAccessoryType(int32_t t) { accessoryType_ = t; }
    const std::u16string& endSymbol() const { return endSymbol_; }
    // The scanned text (empty before the first scan).
    const std::u16string& text() const;
    const std::shared_ptr<const std::u16string>& textStorage() const { return textStorage_; }
    const platform::Color& defaultTextColor() const { return defaultTextColor_; }
    const platform::ui::Font& defaultFont() const { return defaultFont_; }
    void setDefaultFont(const platform::ui::Font& f) { defaultFont_ = f; }
    const std::string& extTag() const { return extTag_; }
    void setExtTag(std::string t) { extTag_ = std::move(t); }
    const std::shared_ptr<const StxParser>& stxParser() const { return stxParser_; }
    const std::u16string& searchTerm() const { return searchTerm_; }
    void setSearchTerm(std::u16string s) { searchTerm_ = std::move(s); }
    const std::string& tag() const { return tag_; }
    uint64_t searchTermLocation() const { return searchTermLocation_; }
    void setSearchTermLocation(uint64_t l) { searchTermLocation_ = l; }
    const std::vector<std::shared_ptr<CodeFormatParser>>& otherFormatParser() const { return otherFormatParser_; }
    const std::vector<std::shared_ptr<CodeElement>>& elementItems() const { return elementItems_; }
    const std::vector<std::vector<CodeRangeItem>>& keywordsItems() const { return keywordsItems_; }
    const std::vector<CodeRangeItem>& attributesItems() const { return attributesItems_; }
    const std::vector<CodeRangeItem>& otherPatternItems() const { return otherPatternItems_; }
    const std::vector<CodeRangeItem>& lineComment1Items() const { return lineComment1Items_; }
    const std::vector<CodeRangeItem>& lineComment2Items() const { return lineComment2Items_; }
    const std::vector<CodeRangeItem>& multilineComment1Items() const { return multilineComment1Items_; }
    const std::vector<CodeRangeItem>& multilineComment2Items() const { return multilineComment2Items_; }
    const std::vector<CodeRangeItem>& quotetion1Items() const { return quotetion1Items_; }
    const std::vector<CodeRangeItem>& quotetion2Items() const { return quotetion2Items_; }
    const std::u16string& lastInputString() const { return lastInputString_; }
    void setLastInputString(std::u16string s) { lastInputString_ = std::move(s); }
    const AttributeValueTable& suggestAttributeAndValue() const { return *suggestAttributeAndValue_; }
    const std::string& folderPath() const { return folderPath_; }
    void setFolderPath(std::string p) { folderPath_ = std::move(p); }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string n) { fileName_ = std::move(n); }
    const platform::Range& visibleRange() const { return visibleRange_; }
    void setVisibleRange(platform::Range r) { visibleRange_ = r; }
    bool isLineComment1() const { return isLineComment1_; }
    bool isLineComment2() const { return isLineComment2_; }
    bool isMultilineComment1() const { return isMultilineComment1_; }
    bool isMultilineComment2() const { return isMultilineComment2_; }
    // Text units that the marker searches of the last scan examined.
    uint64_t markerSearchSteps() const { return markerSearch_ ? markerSearch_->steps() : 0; }

protected:
    // ---- Overridable: how the scan goes ----
    virtual void initPara();
    virtual void parserStart() {}
    virtual void parserDetail();
    virtual bool scanOtherStartPattern();
    virtual bool scanOtherPattern() { return false; }
    virtual void addRangeToMultiline1Items(platform::Range range);
    virtual void addRangeToMultiline2Items(platform::Range range);
    virtual void setOtherAttributesToTextStorage(std::vector<AttributeRun>& runs) const { (void)runs; }
    // What a class keeps from one scan for the next (the ASP.NET files: the language their last
    // directive named): given to a copy for a scan, and taken back from the scan taken over.
    virtual void copyScanState(const CodeFormatParser& from) { (void)from; }

    // Runs a scan with the given search memory (shared with the outer highlighter when nested).
    void scanStretch(std::shared_ptr<const std::u16string> text, int64_t currentIndex, int64_t lastIndex,
                     std::shared_ptr<MarkerSearch> search);
    // Empties every list, keeping one keyword list per group.
    void parserBegin();
    // The first occurrence of `marker` at or after `from` that ends by `limit` (default lastIndex);
    // -1 for none.
    int64_t findMarker(std::u16string_view marker, int64_t from, int64_t limit = -1);
    // Whether the text at `index` begins with `s`, within the stretch.
    bool matchesAt(int64_t index, std::u16string_view s) const;
    std::u16string_view view(platform::Range r) const;
    // The path of the class's definition in the "Basic" bundle.
    std::optional<std::string> defaultStxPath() const;
    // The block-comment markers in use (a page language may set its own second pair).
    void setSecondCommentPair(std::u16string on, std::u16string off);

    // Scan state.
    int64_t currentIndex_ = 0;
    int64_t lastIndex_ = 0;
    int64_t originIndex_ = 0;
    bool isNeedEndSymbol_ = false;
    bool hasNoChangeCharacter_ = false;
    bool isIgnoreLastInput_ = false;
    bool isLineComment1_ = false, isLineComment2_ = false;
    bool isMultilineComment1_ = false, isMultilineComment2_ = false;
    char16_t escape_ = 0;
    int32_t containsLanguageType_ = 0;
    int32_t accessoryType_ = 0;
    std::u16string endSymbol_;
    std::shared_ptr<const std::u16string> textStorage_;
    const char16_t* t_ = u"";  // textStorage_'s units
    int64_t len_ = 0;          // and their count
    platform::Color defaultTextColor_ = editorDefaultColor();
    platform::ui::Font defaultFont_ = editorDefaultFont();
    std::string extTag_;
    std::shared_ptr<const StxParser> stxParser_;
    std::u16string searchTerm_;
    std::string tag_;
    uint64_t searchTermLocation_ = 0;
    std::vector<std::shared_ptr<CodeFormatParser>> otherFormatParser_;
    CharacterSet emptyCharsSet_ = CharacterSet::make(true, true);
    CharacterSet whiteSpaceCharset_ = CharacterSet::make(true, false);
    CharacterSet splitCharacterSets_ = CharacterSet::make(true, true);
    std::vector<std::shared_ptr<CodeElement>> elementItems_;
    std::vector<std::vector<CodeRangeItem>> keywordsItems_;
    std::vector<CodeRangeItem> attributesItems_;
    std::vector<CodeRangeItem> otherPatternItems_;
    std::vector<CodeRangeItem> lineComment1Items_, lineComment2Items_;
    std::vector<CodeRangeItem> multilineComment1Items_, multilineComment2Items_;
    std::vector<CodeRangeItem> quotetion1Items_, quotetion2Items_;
    std::u16string lastInputString_;
    const AttributeValueTable* suggestAttributeAndValue_ = nullptr;
    std::string folderPath_, fileName_;
    platform::Range visibleRange_{0, 0};
    // The markers and quote characters of the definition, kept at hand for the scan.
    std::u16string commentOn_, commentOff_, commentOn2_, commentOff2_, lineComment_, lineComment2_;
    char16_t quotetion1_ = 0, quotetion2_ = 0;
    bool continueQuote_ = false;
    std::shared_ptr<MarkerSearch> markerSearch_;

private:
    using Remake = std::shared_ptr<CodeFormatParser> (*)(std::shared_ptr<const StxParser>);
    template <typename T>
    static std::shared_ptr<CodeFormatParser> remakeAs(std::shared_ptr<const StxParser> stx) {
        return instanceWithStxParser<T>(std::move(stx));
    }
    // Makes a new highlighter of this one's class (copyForScan).
    Remake remake_ = nullptr;
};

template <typename Item>
const Item* CodeFormatParser::getRangeDistanceNearItems(platform::Range range, const std::vector<Item>& items) {
    if (items.empty()) return nullptr;
    auto start = [](const Item& i) -> uint64_t {
        if constexpr (requires { i->range(); }) return i->range().location;
        else return i.range().location;
    };
    if (start(items.front()) > range.location) return &items.back();
    const Item* found = &items.front();
    for (const auto& item : items) {
        if (start(item) > range.location) break;
        found = &item;
    }
    return found;
}

template <typename Item>
const Item* CodeFormatParser::getRangeDistanceNearItemsNext(platform::Range range, const std::vector<Item>& items) {
    for (const auto& item : items) {
        uint64_t s;
        if constexpr (requires { item->range(); }) s = item->range().location;
        else s = item.range().location;
        if (s > range.location) return &item;
    }
    return nullptr;
}
