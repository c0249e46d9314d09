// Where the editor's reader was: the last-open record and the bookmark, read and kept.
#include "editor/screen/EditorReadingPosition.h"

#include <algorithm>
#include <cmath>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "editor/syntax/FontUtils.h"
#include "platform/foundation/MainThread.h"

void EditorReadingPosition::loadPageInfo() {
    const Document doc = screen_.positionDocument();
    if (!doc.keepsPosition) return;
    if (doc.fromBookmark) {
        if (auto bookmark = CommonUtil::getBookMarkByPath(doc.path)) {
            openInfo_ = std::move(bookmark);
            return;
        }
    }
    openInfo_ = UWebViewUtil::getLastOpenByPath(doc.path);
}

platform::ui::Font EditorReadingPosition::lastPostionFont() const {
    if (!openInfo_) return FontUtils::fontSize(kDefaultFontSize);
    auto it = openInfo_->find(kFontSizeKey);
    const double size = it == openInfo_->end() ? 0 : std::trunc(it->second.doubleValue());
    // A record without a usable size (none, zero, not a number) opens at the default size.
    return FontUtils::fontSize(std::isfinite(size) && size >= 1 ? size : kDefaultFontSize);
}

void EditorReadingPosition::gotoLastPosition() {
    if (!openInfo_) return;
    auto value = [&](const char* key) -> int64_t {
        auto it = openInfo_->find(key);
        return it == openInfo_->end() ? 0 : it->second.integerValue();
    };
    if (const int64_t index = value(kTextStartKey); index != 0) {
        screen_.scrollToCharacter(static_cast<uint64_t>(std::max<int64_t>(index, 0)));
        return;
    }
    if (const int64_t y = value(kScrollYKey); y != 0) screen_.scrollToOffset(static_cast<double>(y));
}

void EditorReadingPosition::saveLastOpenBookMark() {
    platform::assertMainThread();
    const platform::Range visible = screen_.visibleText();
    platform::Value::Dictionary record{
        {kFontSizeKey, platform::Value(screen_.fontSize())},
        {kScrollYKey, platform::Value(static_cast<int64_t>(std::trunc(screen_.offsetY())))},
        {kIsSourceKey, platform::Value(true)},
        {kTextStartKey, platform::Value(static_cast<int64_t>(visible.location + visible.length / 2))},
    };
    UWebViewUtil::saveLastOpen(record, screen_.positionDocument().path);
}

void EditorReadingPosition::saveBookMark() {
    platform::assertMainThread();
    CommonUtil::saveBookMarkPath(screen_.positionDocument().path, static_cast<int64_t>(screen_.fontSize()),
                                 static_cast<int64_t>(screen_.offsetY()), true);
    screen_.tell(BasicLocalizedString("AddBookMarkSuccess"));
}
