// EditorReadingPosition.h — where the editor's reader was in a document, kept between openings: the
// last-open record (written as the screen closes or saves: the font size, the vertical offset and
// the character in the middle of what shows) and the bookmark (the font size and the offset, kept
// when the user adds it). An opening from the bookmark list takes the bookmark, any other the
// last-open record; a new file and an online document keep none. The reader comes back to the
// character kept, which stays in sight at another font size, or else to the offset.
//
// The position holds no screen: it asks its Screen for the document, the font size, what shows and
// where the text lies, and has it scroll. Main thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Common/Utils/settings/CommonUtil.h"
#include "platform/foundation/Range.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"

class EditorReadingPosition {
public:
    // The records' keys.
    static constexpr const char* kFontSizeKey = CommonUtil::kRecordFontSizeKey;
    static constexpr const char* kScrollYKey = CommonUtil::kRecordScrollYKey;
    static constexpr const char* kIsSourceKey = CommonUtil::kRecordIsSourceKey;
    // The character in the middle of the visible text; the editor's own last-open records only.
    static constexpr const char* kTextStartKey = "SYSTEM_BOOKMARK_TEXT_START";
    // The font size of a document opened without a usable record.
    static constexpr double kDefaultFontSize = 16;

    // The document whose position is kept.
    struct Document {
        std::string path;
        bool keepsPosition = true;  // false for a new file and an online document
        bool fromBookmark = false;  // opened from the bookmark list
    };

    class Screen {
    public:
        virtual ~Screen() = default;
        virtual Document positionDocument() = 0;
        // The text's font size, its vertical offset, and the characters that show.
        virtual double fontSize() = 0;
        virtual double offsetY() = 0;
        virtual platform::Range visibleText() = 0;
        // Brings the character at `index` into sight; scrolls the text to the offset `y`.
        virtual void scrollToCharacter(uint64_t index) = 0;
        virtual void scrollToOffset(double y) = 0;
        virtual void tell(const std::string& message) = 0;
    };

    explicit EditorReadingPosition(Screen& screen) : screen_(screen) {}
    EditorReadingPosition(const EditorReadingPosition&) = delete;
    EditorReadingPosition& operator=(const EditorReadingPosition&) = delete;

    // Reads the document's record (none for a document that keeps no position).
    void loadPageInfo();
    const std::optional<platform::Value::Dictionary>& openInfo() const { return openInfo_; }
    // The font the record asks for; the default size without a usable one.
    platform::ui::Font lastPostionFont() const;
    // Brings the reader back to the place the record holds.
    void gotoLastPosition();
    // Keeps the last-open record as the text shows now.
    void saveLastOpenBookMark();
    // Keeps the bookmark as the text shows now, and tells the user.
    void saveBookMark();

private:
    Screen& screen_;
    std::optional<platform::Value::Dictionary> openInfo_;
};
