/*
 * Scans a stretch of text into lists of ranges, one list per kind of token, and turns those lists
 * into style runs. initPara copies the marks of the syntax definition into members first;
 * scanStretch then sets the bounds, clears the lists and lets parserDetail walk the text, each
 * scan step moving the shared currentIndex_. Embedded languages get highlighters of their own,
 * which scan the same text with the same absolute indexes and paint after the outer one. A scan
 * can also run on a copy and be taken over with adoptScan, and textEdited shifts the results along
 * with an edit without scanning again.
 */
#include "editor/highlight/CodeFormatParser.h"

#include <algorithm>

#include "editor/highlight/CodeFormatFactory.h"
#include "editor/syntax/EditorUtils.h"
#include "editor/syntax/FontUtils.h"

namespace {
// One shared empty string stands in for a missing text, so that t_ has a valid address even when
// there is nothing to scan.
const std::shared_ptr<const std::u16string>& emptyText() {
    static const auto empty = std::make_shared<const std::u16string>();
    return empty;
}
}  // namespace

platform::ui::Font CodeFormatParser::editorDefaultFont() { return FontUtils::fontSize(16); }

platform::Color CodeFormatParser::editorDefaultColor() { return platform::Color::blackColor(); }

// initPara keeps the address of what this returns, so the table must outlive the highlighter; a
// static one does.
const AttributeValueTable& CodeFormatParser::elementWithAttributeValue() const {
    static const AttributeValueTable empty;
    return empty;
}

std::optional<std::string> CodeFormatParser::defaultStxPath() const {
    return EditorUtils::sourceURLWithName(defaultStxName());
}

const std::u16string& CodeFormatParser::text() const { return textStorage_ ? *textStorage_ : *emptyText(); }

// Must run before a scan: the steps of parserDetail test the copied marks and the flags worked out
// here, not the definition itself.
void CodeFormatParser::initPara() {
    accessoryType_ = defaultAccessoryType();
    // An empty definition takes the place of a missing one, which lets scanKeyword use stxParser_
    // without a null test.
    if (!stxParser_) stxParser_ = std::make_shared<const StxParser>();
    const StxParser& stx = *stxParser_;
    // Only the first character of the escape string counts; 0 means the language has no escape.
    escape_ = stx.escape().empty() ? 0 : stx.escape()[0];
    splitCharacterSets_ = stx.splitCharacterSet();
    defaultTextColor_ = editorDefaultColor();
    suggestAttributeAndValue_ = &elementWithAttributeValue();
    // A page language may already have set its own second pair (see setSecondCommentPair).
    commentOn_ = stx.commentOn();
    commentOff_ = stx.commentOff();
    // The definition's pair is taken only when both halves are empty; a pair with just one half
    // set is left as it is.
    if (commentOn2_.empty() && commentOff2_.empty()) {
        commentOn2_ = stx.commentOn2();
        commentOff2_ = stx.commentOff2();
    }
    lineComment_ = stx.lineComment();
    lineComment2_ = stx.lineComment2();
    quotetion1_ = stx.quotetion1();
    quotetion2_ = stx.quotetion2();
    continueQuote_ = stx.continueQuote();
    // A block comment needs both marks. With one of them missing the flag stays false and
    // parserDetail does not try that pair.
    isMultilineComment1_ = !commentOn_.empty() && !commentOff_.empty();
    isMultilineComment2_ = !commentOn2_.empty() && !commentOff2_.empty();
    isLineComment1_ = !lineComment_.empty();
    isLineComment2_ = !lineComment2_.empty();
}

// Leaves isMultilineComment2_ alone, so it takes effect only if initPara runs afterwards and works
// out the flag from the new pair.
void CodeFormatParser::setSecondCommentPair(std::u16string on, std::u16string off) {
    commentOn2_ = std::move(on);
    commentOff2_ = std::move(off);
}

// ---- Scanning ----

void CodeFormatParser::parserValueWithTextStorage(std::shared_ptr<const std::u16string> text, int64_t currentIndex,
                                                  int64_t lastIndex) {
    // A scan started from outside passes no marker search, so scanStretch makes a fresh one for
    // this text.
    scanStretch(std::move(text), currentIndex, lastIndex, nullptr);
}

void CodeFormatParser::scanStretch(std::shared_ptr<const std::u16string> text, int64_t currentIndex, int64_t lastIndex,
                                   std::shared_ptr<MarkerSearch> search) {
    // t_ is a bare pointer into textStorage_, so it and len_ must be set again each time the
    // storage changes.
    textStorage_ = text ? std::move(text) : emptyText();
    t_ = textStorage_->data();
    len_ = static_cast<int64_t>(textStorage_->size());
    // The bounds are forced into the text and into order: for a text of 10 units, 4 to 50 becomes
    // 4 to 10, and 8 to 3 becomes the empty stretch 8 to 8.
    const int64_t start = std::clamp<int64_t>(currentIndex, 0, len_);
    const int64_t end = std::clamp<int64_t>(lastIndex, start, len_);
    currentIndex_ = originIndex_ = start;
    lastIndex_ = end;
    // A nested scan receives the search of the outer one, as both look through the same text.
    markerSearch_ = search ? std::move(search) : std::make_shared<MarkerSearch>();
    parserBegin();
    // Steps over a byte order mark at the start of the stretch; originIndex_ still points to the
    // mark itself.
    if (currentIndex_ < lastIndex_ && t_[currentIndex_] == 0xFEFF) ++currentIndex_;
    parserStart();
    parserDetail();
    // Markup elements paint through the lists: names as keywords, attribute names, values as quotes.
    if (keywordsItems_.empty()) keywordsItems_.emplace_back();
    // Runs once per scan, after parserBegin has emptied the lists; repeating it would add each
    // element twice. Because values join the first quote list, isCurrentOffsetInQuote answers true
    // inside attribute values as well.
    for (const auto& element : elementItems_) {
        keywordsItems_[0].emplace_back(element->range(), element->type());
        for (const auto& attribute : element->children()) {
            attributesItems_.emplace_back(attribute->range(), attribute->type());
            if (attribute->value())
                quotetion1Items_.emplace_back(attribute->value()->range(), attribute->value()->type());
        }
    }
}

void CodeFormatParser::parserBegin() {
    attributesItems_.clear();
    // There is one list per keyword group but at least one in all, because markup names go into
    // group 0 even when the definition has no keywords. The lists are cleared rather than
    // replaced, so a repeated scan can reuse their memory.
    const size_t groups = std::max<size_t>(1, stxParser_ ? stxParser_->keywordItems().size() : 0);
    keywordsItems_.resize(groups);
    for (auto& list : keywordsItems_) list.clear();
    lineComment1Items_.clear();
    lineComment2Items_.clear();
    multilineComment1Items_.clear();
    multilineComment2Items_.clear();
    quotetion1Items_.clear();
    quotetion2Items_.clear();
    otherPatternItems_.clear();
    // Nested highlighters belong to one scan; the next scan makes them again from the stretches it
    // finds.
    otherFormatParser_.clear();
    elementItems_.clear();
}

// The order of the tests decides what a character means. Block comments come before line comments,
// so with "--[[" and "--" as marks the longer one wins, and keywords come last, for whatever
// nothing else has claimed. Each round either moves the position forward or leaves the loop.
void CodeFormatParser::parserDetail() {
    while (currentIndex_ < lastIndex_) {
        const char16_t c = skipWhiteChar();
        if (c == 0 || currentIndex_ >= lastIndex_) break;
        const int64_t start = currentIndex_;
        // A step that claims the position must have moved past it; this keeps the loop finite
        // whatever a language's own step does.
        auto claimed = [&] {
            if (currentIndex_ <= start) currentIndex_ = start + 1;
        };
        if (scanOtherStartPattern()) {
            claimed();
            continue;
        }
        if (isMultilineComment1_ && matchesAt(currentIndex_, commentOn_)) {
            platform::Range r = scanMultilineComment(commentOn_, commentOff_);
            // An empty range means the comment is not closed within the stretch. The position has
            // not moved then, and the opening mark goes on to the later tests as ordinary text.
            if (r.length > 0) {
                addRangeToMultiline1Items(r);
                claimed();
                continue;
            }
        }
        if (isMultilineComment2_ && matchesAt(currentIndex_, commentOn2_)) {
            platform::Range r = scanMultilineComment(commentOn2_, commentOff2_);
            if (r.length > 0) {
                addRangeToMultiline2Items(r);
                claimed();
                continue;
            }
        }
        if (isLineComment1_ && matchesAt(currentIndex_, lineComment_)) {
            lineComment1Items_.emplace_back(scanLineComment(lineComment_), CodeRangeItem::kLineComment1);
            claimed();
            continue;
        }
        if (isLineComment2_ && matchesAt(currentIndex_, lineComment2_)) {
            lineComment2Items_.emplace_back(scanLineComment(lineComment2_), CodeRangeItem::kLineComment2);
            claimed();
            continue;
        }
        const char16_t q = currentCharStatic();
        // A quote character of 0 means that the definition has none.
        if (quotetion1_ != 0 && q == quotetion1_) {
            quotetion1Items_.emplace_back(scanQuoteWithChar(quotetion1_, continueQuote_), CodeRangeItem::kQuote1);
            claimed();
            continue;
        }
        if (quotetion2_ != 0 && q == quotetion2_) {
            quotetion2Items_.emplace_back(scanQuoteWithChar(quotetion2_, continueQuote_), CodeRangeItem::kQuote2);
            claimed();
            continue;
        }
        if (scanOtherPattern()) {
            claimed();
            continue;
        }
        // Tested after comments and quotes, so an end symbol inside one of those does not stop the
        // scan.
        if (isEndSymbol()) break;
        scanKeyword();
    }
}

bool CodeFormatParser::scanOtherStartPattern() {
    if (containsLanguageType_ != kRuby) return false;
    const char16_t c = currentCharStatic();
    // An unclosed "<%" answers false without moving, and the "<" is then treated like any other
    // character.
    if (c == u'<') return scanServerTag("rb", u"<%", u"%>");
    if (c == u'%' && (currentIndex_ == 0 || t_[currentIndex_ - 1] == u'\n')) {
        const platform::Range line = scanLineComment(u"%");
        if (line.length >= 2) {
            // The Ruby stretch takes the line feed before the "%" and leaves out the one after
            // the line; a line at the very start of the text starts at its "%".
            const uint64_t from = line.location == 0 ? 0 : line.location - 1;
            loadOtherExtensionParser("rb", {from, line.length - 1});
        }
    }
    return false;
}

void CodeFormatParser::addRangeToMultiline1Items(platform::Range range) {
    multilineComment1Items_.emplace_back(range, CodeRangeItem::kBlockComment1);
}

void CodeFormatParser::addRangeToMultiline2Items(platform::Range range) {
    multilineComment2Items_.emplace_back(range, CodeRangeItem::kBlockComment2);
}

// Bounded by the stretch, not by the text: with lastIndex_ at 20, a two-character mark at 19 does
// not match even if the text goes on. An empty mark never matches, so unset marks cannot hold up
// the scan.
bool CodeFormatParser::matchesAt(int64_t index, std::u16string_view s) const {
    if (s.empty() || index < 0 || lastIndex_ - index < static_cast<int64_t>(s.size())) return false;
    return std::u16string_view(t_ + index, s.size()) == s;
}

// Bounded by the whole text, so unlike matchesAt it can read beyond the stretch being scanned.
std::u16string_view CodeFormatParser::view(platform::Range r) const {
    if (r.location >= static_cast<uint64_t>(len_)) return {};
    return std::u16string_view(t_ + r.location, std::min<uint64_t>(r.length, static_cast<uint64_t>(len_) - r.location));
}

// A negative limit means the end of the stretch; any other limit is cut to the text and may lie
// past the stretch. The search is made on demand because textEdited drops it.
int64_t CodeFormatParser::findMarker(std::u16string_view marker, int64_t from, int64_t limit) {
    if (!markerSearch_) markerSearch_ = std::make_shared<MarkerSearch>();
    return markerSearch_->find(std::u16string_view(t_, static_cast<size_t>(len_)), marker, from,
                               limit < 0 ? lastIndex_ : std::min(limit, len_));
}

platform::Range CodeFormatParser::scanMultilineComment(std::u16string_view cmtOn, std::u16string_view cmtOff) {
    return scanMultilineComment(cmtOn, cmtOff, false, nullptr);
}

platform::Range CodeFormatParser::scanMultilineComment(std::u16string_view cmtOn, std::u16string_view cmtOff,
                                                       bool isCanIgnoreCmtOff, bool* isIgnoredCmtOff) {
    if (isIgnoredCmtOff) *isIgnoredCmtOff = false;
    if (cmtOff.empty() || !matchesAt(currentIndex_, cmtOn)) return zeroRange();
    const int64_t start = currentIndex_;
    const int64_t at = findMarker(cmtOff, start + static_cast<int64_t>(cmtOn.size()));
    if (at < 0) {
        // Without permission to ignore a missing end, the position stays put and the caller gets
        // an empty range. With it, the comment takes the rest of the stretch and the flag tells
        // the caller so.
        if (!isCanIgnoreCmtOff) return zeroRange();
        if (isIgnoredCmtOff) *isIgnoredCmtOff = true;
        currentIndex_ = lastIndex_;
        return {static_cast<uint64_t>(start), static_cast<uint64_t>(lastIndex_ - start)};
    }
    currentIndex_ = at + static_cast<int64_t>(cmtOff.size());
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(currentIndex_ - start)};
}

// Ends at a line feed or at the end of the stretch, so a comment in a nested language cannot run
// on into the outer one. A carriage return before the line feed counts as part of the comment.
platform::Range CodeFormatParser::scanLineComment(std::u16string_view marker) {
    if (!matchesAt(currentIndex_, marker)) return zeroRange();
    const int64_t start = currentIndex_;
    int64_t i = start + static_cast<int64_t>(marker.size());
    while (i < lastIndex_ && t_[i] != u'\n') ++i;
    if (i < lastIndex_) ++i;  // the line feed belongs to the comment
    currentIndex_ = i;
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(i - start)};
}

// A quote that is not closed still gives a range: up to but without the line feed, or, when quotes
// may continue over lines, to the end of the stretch.
platform::Range CodeFormatParser::scanQuoteWithChar(char16_t quote, bool continueQuote) {
    if (currentIndex_ >= lastIndex_ || t_[currentIndex_] != quote) return zeroRange();
    const int64_t start = currentIndex_;
    int64_t i = start + 1;
    while (i < lastIndex_) {
        const char16_t c = t_[i];
        if (c == u'\n') {
            if (!continueQuote) break;
            ++i;
            continue;
        }
        if (escape_ != 0 && c == escape_) {
            // The escape test comes first: an escape character equal to the quote never closes.
            const bool pair = i + 1 < lastIndex_ && (t_[i + 1] == quote || t_[i + 1] == escape_);
            // Two characters are skipped only for an escaped quote or an escaped escape. Before
            // anything else the escape counts alone, so a line feed after it still ends a quote
            // that may not continue. With a backslash as escape, "a\"b" gives {0, 6}: the pair at
            // 2 and 3 is stepped over and the quote at 5 closes.
            i += pair ? 2 : 1;
            continue;
        }
        ++i;
        if (c == quote) break;
    }
    currentIndex_ = i;
    return {static_cast<uint64_t>(start), static_cast<uint64_t>(i - start)};
}

// Reads one word and looks it up. Comment and quote marks are tested only where such a word stops,
// so to be noticed right behind a word their first character must be a separator or the escape.
void CodeFormatParser::scanKeyword() {
    if (currentIndex_ >= lastIndex_) return;
    int64_t start = currentIndex_;
    // A separator at the position is stepped over, not made part of the word: in "(int x" the scan
    // starts at 0, looks up "int" as {1, 3} and stops at 4.
    if (splitCharacterSets_.contains(t_[currentIndex_])) start = currentIndex_ + 1;
    // Starting one further on guarantees progress, even for two separators in a row, where the
    // word is empty and nothing is looked up.
    int64_t i = currentIndex_ + 1;
    while (i < lastIndex_) {
        const char16_t c = t_[i];
        if ((escape_ != 0 && c == escape_) || splitCharacterSets_.contains(c)) break;
        ++i;
    }
    currentIndex_ = i;
    if (i <= start) return;
    const int64_t group = stxParser_->findKeyword(std::u16string_view(t_ + start, static_cast<size_t>(i - start)));
    // A negative group means the word is not a keyword; the upper bound protects the list access.
    if (group >= 0 && static_cast<size_t>(group) < keywordsItems_.size())
        keywordsItems_[static_cast<size_t>(group)].emplace_back(
            platform::Range{static_cast<uint64_t>(start), static_cast<uint64_t>(i - start)}, CodeRangeItem::kKeyword);
}

// More than a question: on a match it also cuts the stretch to just behind the symbol, so
// lastIndex_ afterwards tells where the language really ended.
bool CodeFormatParser::isEndSymbol() {
    if (endSymbol_.empty() || !matchesAt(currentIndex_, endSymbol_)) return false;
    lastIndex_ = currentIndex_ + static_cast<int64_t>(endSymbol_.size());
    currentIndex_ = lastIndex_;
    return true;
}

// The nested highlighter works on the same text object with absolute indexes, so its ranges need
// no shifting. The position of the outer scan is not touched; moving past the stretch is up to the
// caller.
std::shared_ptr<CodeFormatParser> CodeFormatParser::loadOtherExtensionParser(const std::string& ext,
                                                                             platform::Range range) {
    auto parser = CodeFormatFactory::codeFormatParserWithExtension(ext);
    parser->setVisibleRange(range);
    otherFormatParser_.push_back(parser);
    parser->scanStretch(textStorage_, static_cast<int64_t>(range.location), static_cast<int64_t>(range.end()),
                        markerSearch_);
    return parser;
}

bool CodeFormatParser::scanServerTag(const std::string& ext, std::u16string_view scriptBegin,
                                     std::u16string_view scriptEnd) {
    const platform::Range r = scanMultilineComment(scriptBegin, scriptEnd);
    if (r.length == 0) return false;
    // Leaves the marks out of the nested stretch: "<%= a %>" at 10 is {10, 8} and its inside {12,
    // 4}. The length cannot drop below zero, since the closing mark was searched for behind the
    // opening one.
    loadOtherExtensionParser(ext, {r.location + scriptBegin.size(), r.length - scriptBegin.size() - scriptEnd.size()});
    currentIndex_ = static_cast<int64_t>(r.end());
    return true;
}

// ---- A scan on another thread ----

std::shared_ptr<CodeFormatParser> CodeFormatParser::copyForScan() const {
    // remake_ makes a highlighter of the same class on the same shared definition; without it the
    // copy is a plain CodeFormatParser. Settings are copied but the token lists are not, so this
    // object can go on painting its old result while the copy scans.
    auto copy = remake_ ? remake_(stxParser_) : instanceWithStxParser<CodeFormatParser>(stxParser_);
    copy->containsLanguageType_ = containsLanguageType_;
    copy->accessoryType_ = accessoryType_;
    copy->extTag_ = extTag_;
    copy->folderPath_ = folderPath_;
    copy->fileName_ = fileName_;
    copy->defaultFont_ = defaultFont_;
    copy->defaultTextColor_ = defaultTextColor_;
    copy->tag_ = tag_;
    copy->copyScanState(*this);
    return copy;
}

// Takes the result over by moving the lists, which leaves the scanned copy without a result of its
// own.
void CodeFormatParser::adoptScan(CodeFormatParser& scanned) {
    textStorage_ = scanned.textStorage_ ? std::move(scanned.textStorage_) : emptyText();
    t_ = textStorage_->data();
    len_ = static_cast<int64_t>(textStorage_->size());
    // The copy has given its text away, so its pointer is set to the shared empty text instead of
    // staying in a string it no longer holds.
    scanned.textStorage_ = emptyText();
    scanned.t_ = scanned.textStorage_->data();
    scanned.len_ = 0;
    currentIndex_ = scanned.currentIndex_;
    lastIndex_ = scanned.lastIndex_;
    originIndex_ = scanned.originIndex_;
    otherFormatParser_ = std::move(scanned.otherFormatParser_);
    elementItems_ = std::move(scanned.elementItems_);
    keywordsItems_ = std::move(scanned.keywordsItems_);
    attributesItems_ = std::move(scanned.attributesItems_);
    otherPatternItems_ = std::move(scanned.otherPatternItems_);
    lineComment1Items_ = std::move(scanned.lineComment1Items_);
    lineComment2Items_ = std::move(scanned.lineComment2Items_);
    multilineComment1Items_ = std::move(scanned.multilineComment1Items_);
    multilineComment2Items_ = std::move(scanned.multilineComment2Items_);
    quotetion1Items_ = std::move(scanned.quotetion1Items_);
    quotetion2Items_ = std::move(scanned.quotetion2Items_);
    markerSearch_ = std::move(scanned.markerSearch_);
    copyScanState(scanned);
}

// Shifts what the last scan found so that colours stay in place until the next one; it does not
// look for new tokens or drop old ones.
void CodeFormatParser::textEdited(std::shared_ptr<const std::u16string> text, const TextEdit& edit) {
    textStorage_ = text ? std::move(text) : emptyText();
    t_ = textStorage_->data();
    len_ = static_cast<int64_t>(textStorage_->size());
    auto start = [&](int64_t i) {
        return static_cast<int64_t>(edit.movedStart(static_cast<uint64_t>(std::max<int64_t>(i, 0))));
    };
    auto end = [&](int64_t i) {
        return static_cast<int64_t>(edit.movedEnd(static_cast<uint64_t>(std::max<int64_t>(i, 0))));
    };
    originIndex_ = start(originIndex_);
    // The order matters: each bound is fitted to the one before it, which keeps originIndex_ <=
    // currentIndex_ <= lastIndex_ and gives clamp a valid interval.
    lastIndex_ = std::max(end(lastIndex_), originIndex_);
    currentIndex_ = std::clamp(end(currentIndex_), originIndex_, lastIndex_);
    visibleRange_ = edit.moved(visibleRange_);
    for (auto* list : {&lineComment1Items_, &lineComment2Items_, &multilineComment1Items_, &multilineComment2Items_,
                       &quotetion1Items_, &quotetion2Items_, &attributesItems_, &otherPatternItems_})
        for (auto& item : *list) item.followEdit(edit);
    for (auto& list : keywordsItems_)
        for (auto& item : list) item.followEdit(edit);
    // Elements keep ranges of their own besides the painted items made from them, so both have to
    // be moved.
    for (const auto& element : elementItems_) element->followEdit(edit);
    // Passes textStorage_ and not the parameter, which was moved from at the top.
    for (const auto& nested : otherFormatParser_) nested->textEdited(textStorage_, edit);
    // What the searches remembered was of the old text.
    markerSearch_.reset();
}

// ---- Painting ----

void CodeFormatParser::addAttributesToTextStorage(std::vector<AttributeRun>& runs) const {
    // The order of the calls is the order of precedence, as later runs win: keywords lie over
    // quotes and comments, attribute names over keywords, and nested languages over everything of
    // the outer one.
    auto paint = [&](const std::vector<CodeRangeItem>& items, CodeStyle style) {
        for (const auto& item : items) runs.push_back({item.range(), style});
    };
    paint(lineComment1Items_, CodeStyle::Comment);
    paint(lineComment2Items_, CodeStyle::Comment);
    paint(multilineComment1Items_, CodeStyle::Comment);
    paint(multilineComment2Items_, CodeStyle::Comment);
    paint(quotetion1Items_, CodeStyle::Quote);
    paint(quotetion2Items_, CodeStyle::Quote);
    for (const auto& list : keywordsItems_) paint(list, CodeStyle::Keyword);
    paint(attributesItems_, CodeStyle::Attribute);
    setOtherAttributesToTextStorage(runs);
    for (const auto& nested : otherFormatParser_) nested->addAttributesToTextStorage(runs);
}

std::vector<AttributeRun> CodeFormatParser::attributeRuns() const {
    std::vector<AttributeRun> runs;
    // The count only sizes the buffer. The runs may overlap, as they are not flattened here.
    runs.reserve(paintedItemCount());
    addAttributesToTextStorage(runs);
    return runs;
}

// Should cover the same lists as addAttributesToTextStorage; a wrong count changes how memory is
// reserved, not the result.
size_t CodeFormatParser::paintedItemCount() const {
    size_t n = lineComment1Items_.size() + lineComment2Items_.size() + multilineComment1Items_.size() +
               multilineComment2Items_.size() + quotetion1Items_.size() + quotetion2Items_.size() +
               attributesItems_.size() + otherPatternItems_.size();
    for (const auto& list : keywordsItems_) n += list.size();
    for (const auto& nested : otherFormatParser_) n += nested->paintedItemCount();
    return n;
}

CodeTextAttributes CodeFormatParser::attributesForStyle(CodeStyle style) const {
    return {defaultFont_, AttributeRunUtil::colorForStyle(style, defaultTextColor_)};
}

// ---- Questions ----

bool CodeFormatParser::isRangeInItems(platform::Range range, const std::vector<CodeRangeItem>& items) {
    for (const auto& item : items) {
        const auto& r = item.range();
        // Touching counts as inside, at both ends: for an item {10, 5} a caret at 15 is still in
        // it, a caret at 16 is not.
        if (r.location <= range.location + range.length && range.location <= r.location + r.length) return true;
    }
    return false;
}

// Looks at this highlighter's own lists; comments found by nested highlighters are not included.
bool CodeFormatParser::isCurrentOffsetInComment(platform::Range range) const {
    return isRangeInItems(range, lineComment1Items_) || isRangeInItems(range, lineComment2Items_) ||
           isRangeInItems(range, multilineComment1Items_) || isRangeInItems(range, multilineComment2Items_);
}

bool CodeFormatParser::isCurrentOffsetInQuote(platform::Range range) const {
    return isRangeInItems(range, quotetion1Items_) || isRangeInItems(range, quotetion2Items_);
}

bool CodeFormatParser::isCurrentOffsetInOther(platform::Range range) const {
    return isRangeInItems(range, otherPatternItems_);
}

bool CodeFormatParser::isCurrentOffsetNoSuggest(platform::Range range) const {
    return isCurrentOffsetInComment(range) || isCurrentOffsetInQuote(range) || isCurrentOffsetInOther(range);
}

// Answers the first nested highlighter whose default type is the current one, and this highlighter
// itself when none fits, so the result is never null.
std::shared_ptr<CodeFormatParser> CodeFormatParser::getCodeFormatParserByAccessoryType() {
    if (accessoryType_ == defaultAccessoryType()) return shared_from_this();
    for (const auto& nested : otherFormatParser_)
        if (nested->defaultAccessoryType() == accessoryType_) return nested;
    return shared_from_this();
}

std::string CodeFormatParser::checkTag(const std::u16string& text) {
    (void)text;
    return tag_;
}
