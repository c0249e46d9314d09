#include "editor/screen/UTextStorage.h"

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

UTextStorage::UTextStorage(std::shared_ptr<CodeFormatParser> formatParser) : formatParser_(std::move(formatParser)) {}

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

void UTextStorage::processEditing() {
    if (!formatParser_ || formatParser_->isPlainText()) return;
    if (isOnlyRender_) {
        isOnlyRender_ = false;
    } else {
        // The highlighter keeps the text it parsed (its questions read it later), so it gets a
        // snapshot: the storage goes on changing.
        formatParser_->parserValueWithTextStorage(std::make_shared<const std::u16string>(string()), 0,
                                                  static_cast<int64_t>(length()));
        ++parseCount_;
    }
    if (!isProcessEditing_) return;
    const auto runs = AttributeRunUtil::flatten(formatParser_->attributeRuns(), length());
    // One set of attributes per style, looked up once.
    ui::TextAttributes styles[6];
    for (int s = 0; s < 6; ++s) styles[s] = attributesForStyle(static_cast<CodeStyle>(s));
    std::vector<std::pair<platform::Range, ui::TextAttributes>> painted;
    painted.reserve(runs.size());
    for (const auto& run : runs) painted.emplace_back(run.range, styles[static_cast<int>(run.style)]);
    paint(defaultInfos(), painted);
    isProcessEditing_ = false;
    ++paintCount_;
}
