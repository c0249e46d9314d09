// EditorReadingPositionTest.cpp — the editor's reading position on its own, in front of a stand-in
// screen that says which document it shows, at which font size and where, and records where it is
// asked to scroll; the records are kept where the program keeps them, and read again by a second
// position as a reopening does.
#include <gtest/gtest.h>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "EditorCollaboratorFixture.h"
#include "editor/screen/EditorReadingPosition.h"

namespace {

// Both ways of scrolling go into one list with a word in front, so a test can tell "character 10"
// from "offset 10" and also sees an extra scroll or a wrong order.
struct PositionStandInScreen : EditorReadingPosition::Screen {
    EditorReadingPosition::Document positionDocument() override { return document; }
    double fontSize() override { return size; }
    double offsetY() override { return offset; }
    platform::Range visibleText() override { return visible; }
    void scrollToCharacter(uint64_t index) override { scrolled.push_back("character " + std::to_string(index)); }
    void scrollToOffset(double y) override { scrolled.push_back("offset " + std::to_string(int64_t(y))); }
    void tell(const std::string& message) override { told.push_back(message); }

    EditorReadingPosition::Document document;
    double size = 16, offset = 0;
    platform::Range visible{0, 0};
    std::vector<std::string> scrolled, told;
};

class EditorReadingPositionTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        EditorCollaboratorTest::SetUp();
        path = FileUtil::documentDirectory() + "/long.txt";
        // The two flags after the path say whether the document keeps a position at all, and
        // whether it was opened from the bookmark list.
        screen.document = {path, true, false};
    }
    // A reopening: a fresh position of `document` reads its record and brings the reader back.
    std::vector<std::string> reopen(EditorReadingPosition::Document document, double* size = nullptr) {
        // A second screen with its own list, so that only the scrolls of the reopening are
        // returned and the position can come only from the stored record.
        PositionStandInScreen again;
        again.document = std::move(document);
        EditorReadingPosition position{again};
        // The record is loaded first; the font size and the scroll that follow are both taken from
        // it.
        position.loadPageInfo();
        if (size) *size = position.lastPostionFont().pointSize;
        position.gotoLastPosition();
        return again.scrolled;
    }

    std::string path;
    PositionStandInScreen screen;
    // Declared after the screen it refers to: members are built in order and destroyed in reverse,
    // so the screen outlives the position.
    EditorReadingPosition position{screen};
};

}  // namespace

TEST_F(EditorReadingPositionTest, TheCharacterInSightComesBackAtAnotherFontSize) {
    screen.size = 22;
    screen.offset = 4321.7;
    // 400 characters show from 3000 on, so the middle is 3000 + 400 / 2 = 3200, the character
    // expected after reopening.
    screen.visible = {3000, 400};
    position.saveLastOpenBookMark();

    double size = 0;
    EXPECT_EQ(reopen({path, true, false}, &size), std::vector<std::string>{"character 3200"})
        << "the middle of what showed, not the offset, which the size changes";
    EXPECT_EQ(size, 22);
    auto record = UWebViewUtil::getLastOpenByPath(path);
    ASSERT_TRUE(record.has_value());
    // The offset is recorded as well, 4321.7 read back as 4321, even though a record that has a
    // character is reopened by that character.
    EXPECT_EQ(record->at(EditorReadingPosition::kScrollYKey).integerValue(), 4321);
}

// Stores both records for the same path with different sizes and places, so each result shows
// which of the two was read.
TEST_F(EditorReadingPositionTest, TheBookmarkIsTakenOnlyFromTheBookmarkList) {
    screen.size = 12;
    screen.offset = 900;
    screen.visible = {50, 10};
    position.saveLastOpenBookMark();
    screen.size = 30;
    screen.offset = 700;
    position.saveBookMark();
    // Exactly one message after both saves: keeping the last-open record is silent, and only the
    // bookmark is announced.
    EXPECT_EQ(screen.told.size(), 1u) << "the user is told the bookmark was added";

    struct Case {
        const char* what;
        EditorReadingPosition::Document document;
        double size;
        std::vector<std::string> scrolled;
    };
    const std::string other = FileUtil::documentDirectory() + "/other.txt";
    // The last-open record showed 10 characters from 50, which gives 50 + 10 / 2 = 55 at size 12;
    // the bookmark gives offset 700 at size 30. Where no record applies, the size is the default
    // 16 and nothing scrolls, not even to the top.
    const Case cases[] = {
        {"from the bookmark list: the bookmark's size and offset", {path, true, true}, 30, {"offset 700"}},
        {"any other opening: the last-open record", {path, true, false}, 12, {"character 55"}},
        {"a new file or an online document keeps none", {path, false, true}, 16, {}},
        {"a document never opened", {other, true, false}, 16, {}},
        {"a document without a bookmark, from the list: the last-open record", {other, true, true}, 16, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double size = 0;
        EXPECT_EQ(reopen(c.document, &size), c.scrolled);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(EditorReadingPositionTest, ARecordWithoutAUsableSizeOpensAtTheDefaultSize) {
    struct Case {
        const char* what;
        // Without a value the key is left out of the record altogether, which is a different case
        // from a stored zero.
        std::optional<platform::Value> size;
        double opens;
    };
    // 19.8 must open at 19: rounding would give 20.
    const Case cases[] = {
        {"none", std::nullopt, 16},
        {"zero", platform::Value(0), 16},
        {"not a number", platform::Value("large"), 16},
        {"a fraction, cut", platform::Value(19.8), 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is built by hand with an offset and no character, so the reopening falls back
        // to "offset 10". A bad size must not cost the reader the place.
        platform::Value::Dictionary record{{EditorReadingPosition::kScrollYKey, platform::Value(int64_t(10))}};
        if (c.size) record.emplace(EditorReadingPosition::kFontSizeKey, *c.size);
        UWebViewUtil::saveLastOpen(record, path);
        double size = 0;
        EXPECT_EQ(reopen({path, true, false}, &size), std::vector<std::string>{"offset 10"});
        EXPECT_EQ(size, c.opens);
    }
}
