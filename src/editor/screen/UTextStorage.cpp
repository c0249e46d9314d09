/*
 * Keeps the colours of an edited text in step with it, while the costly scan runs elsewhere. An
 * edit goes through processEditing, which snapshots the text, tells the highlighter what moved and
 * has textChanged raise version_ and ask for a scan. The owner takes scanOfText(), calls run() on
 * it and returns it to scanned(), which accepts it only if version_ has not moved since. Painting
 * needs both isProcessEditing_ and scanCurrent_, so whichever is set last brings it about.
 */
#include "editor/screen/UTextStorage.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ui = platform::ui;

namespace {
const char* styleName(CodeStyle style) {
    switch (style) {
        case CodeStyle::Comment:
            return "comment";
        case CodeStyle::Quote:
            return "quote";
        case CodeStyle::Keyword:
            return "keyword";
        case CodeStyle::Attribute:
            return "attribute";
        case CodeStyle::Other:
            return "other";
        case CodeStyle::Default:
            break;
    }
    return "";
}
}  // namespace

// Works only on the Scan's own members, never on the storage, which may be edited meanwhile.
// Without a parser or a text it leaves the colours empty.
void UTextStorage::Scan::run() {
    if (!parser || !text) return;
    const auto length = static_cast<int64_t>(text->size());
    parser->parserValueWithTextStorage(text, 0, length);
    colours = AttributeRunUtil::flatten(parser->attributeRuns(), text->size());
}

UTextStorage::UTextStorage(std::shared_ptr<CodeFormatParser> formatParser) : formatParser_(std::move(formatParser)) {}

void UTextStorage::setFormatParser(std::shared_ptr<CodeFormatParser> parser) {
    formatParser_ = std::move(parser);
    // The new highlighter gets the present text first, because textChanged may call the owner
    // straight away.
    if (formatParser_ && !formatParser_->isPlainText()) formatParser_->textEdited(text_, TextEdit{});
    textChanged();
}

ui::TextAttributes UTextStorage::defaultInfos() const {
    if (!formatParser_) return {ui::Font::systemFont(16), platform::Color::blackColor(), {}};
    const CodeTextAttributes a = formatParser_->defaultAttributes();
    return {a.font, a.color, {}};
}

ui::TextAttributes UTextStorage::attributesForStyle(CodeStyle style) const {
    if (!formatParser_ || style == CodeStyle::Default) return defaultInfos();
    const CodeTextAttributes a = formatParser_->attributesForStyle(style);
    return {a.font, a.color, styleName(style)};
}

UTextStorage::Scan UTextStorage::scanOfText() const {
    Scan scan;
    scan.version = version_;
    scan.text = text_;
    if (formatParser_) scan.parser = formatParser_->copyForScan();
    return scan;
}

// A scan made at version 4 is refused once an edit has made the version 5. A refused scan is left
// as it was; an accepted one gives up its colours.
bool UTextStorage::scanned(Scan& scan) {
    if (!formatParser_ || formatParser_->isPlainText() || !scan.parser || scan.version != version_) return false;
    formatParser_->adoptScan(*scan.parser);
    colours_ = std::move(scan.colours);
    scanCurrent_ = true;
    ++parseCount_;
    if (isProcessEditing_) paintColours();
    return true;
}

void UTextStorage::textChanged() {
    // The version rises before the callback, so a scan requested inside it already carries the new
    // number.
    ++version_;
    scanCurrent_ = false;
    colours_.clear();
    if (scanWanted_) scanWanted_();
}

void UTextStorage::processEditing() {
    if (!formatParser_ || formatParser_->isPlainText()) return;
    isOnlyRender_ = false;
    // A change of attributes alone keeps the version and the colours, so a repaint can still use
    // the last scan.
    if (editedMask() & ui::EditedCharacters) {
        // The highlighter keeps the text it answers about (its questions read it later), so it gets
        // a snapshot: the storage goes on changing. The scan of it is the owner's, off this thread.
        const uint64_t length = this->length();
        const platform::Range edited = editedRange();
        const int64_t delta = changeInLength();
        // Replacing one character at 4 of a ten-character text by three gives length 12 and delta
        // 2: oldLength is 10, newEnd 7 and oldEnd 5.
        const uint64_t oldLength = static_cast<uint64_t>(static_cast<int64_t>(length) - delta);
        const uint64_t at = std::min(edited.found() ? edited.location : length, length);
        const uint64_t newEnd = std::min(at + edited.length, length);
        text_ = std::make_shared<const std::u16string>(string());
        const auto oldEnd =
            static_cast<uint64_t>(std::max<int64_t>(static_cast<int64_t>(newEnd) - delta, static_cast<int64_t>(at)));
        formatParser_->textEdited(text_, TextEdit{at, oldEnd, delta, oldLength});
        textChanged();
    }
    // A paint waits for the scan of the text as it is.
    if (isProcessEditing_ && scanCurrent_) paintColours();
}

void UTextStorage::paintColours() {
    // Lowered before paint(), so that an edit pass started by painting would not paint again.
    isProcessEditing_ = false;
    // One set of attributes per style, looked up once.
    ui::TextAttributes styles[6];
    // The style's number is the index here and below, so every CodeStyle must stay below 6.
    for (int s = 0; s < 6; ++s) styles[s] = attributesForStyle(static_cast<CodeStyle>(s));
    painted_.clear();
    painted_.reserve(colours_.size());
    for (const auto& run : colours_) painted_.emplace_back(run.range, styles[static_cast<int>(run.style)]);
    ++paintCount_;
    paint(defaultInfos(), painted_);
}
