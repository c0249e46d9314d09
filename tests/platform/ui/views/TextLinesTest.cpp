// TextLinesTest.cpp — the lines of texts of several chunks, kept per chunk, answer as the lines found
// one by one do: where each line starts and ends, which row it begins on, which line holds a
// position or a row, and the totals, at several widths, before and after edits that cross chunks;
// a count that is cancelled leaves the lines as they were, and a text view given lines counted of
// another text counts its own.
#include "platform/ui/views/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/views/TextView.h"

using platform::ui::TextLines;

namespace {

constexpr uint64_t kChunk = TextLines::kChunkUnits;

// The lines of `text` found one by one: each line's start, end and the rows before it.
std::vector<TextLines::Line> linesOneByOne(const std::u16string& text, uint64_t perRow) {
    std::vector<TextLines::Line> lines;
    uint64_t start = 0, rows = 0;
    for (uint64_t i = 0;; ++i) {
        if (i < text.size() && text[i] != u'\n') continue;
        lines.push_back({lines.size(), start, i, rows});
        const uint64_t units = i - start;
        rows += units == 0 ? 1 : (units + perRow - 1) / perRow;
        if (i >= text.size()) break;
        start = i + 1;
    }
    return lines;
}

uint64_t rowsOf(const TextLines::Line& line, uint64_t perRow) {
    return line.length() == 0 ? 1 : (line.length() + perRow - 1) / perRow;
}

std::string describe(const TextLines::Line& l) {
    return "line " + std::to_string(l.index) + " [" + std::to_string(l.start) + ", " + std::to_string(l.end) +
           ") after " + std::to_string(l.rowsBefore) + " rows";
}

// Every answer of `lines` about `text` against the lines found one by one: the totals, and each
// question for a sample of lines, positions and rows that takes in the first and the last, those
// at and around the chunks' seams, and an even spread.
void expectLinesOf(const std::u16string& text, const TextLines& lines) {
    SCOPED_TRACE("a text of " + std::to_string(text.size()) + " units, " + std::to_string(lines.perRow()) +
                 " characters a row");
    const uint64_t perRow = lines.perRow();
    const auto expected = linesOneByOne(text, perRow);
    const uint64_t rows = expected.back().rowsBefore + rowsOf(expected.back(), perRow);
    ASSERT_EQ(lines.length(), text.size());
    ASSERT_EQ(lines.lineCount(), expected.size());
    ASSERT_EQ(lines.rowCount(), rows);

    auto spread = [](uint64_t count, std::vector<uint64_t> also) {
        for (uint64_t i = 0; i < count; i += std::max<uint64_t>(1, count / 300)) also.push_back(i);
        also.push_back(count > 0 ? count - 1 : 0);
        return also;
    };
    std::vector<uint64_t> positions;
    for (uint64_t seam = 0; seam <= text.size() + kChunk; seam += kChunk / 2)
        for (uint64_t p = seam > 2 ? seam - 2 : 0; p <= seam + 2; ++p) positions.push_back(p);
    positions.push_back(text.size());
    for (uint64_t p : spread(text.size() + 1, positions)) {
        const auto holder = std::upper_bound(expected.begin(), expected.end(), p,
                                             [](uint64_t at, const TextLines::Line& l) { return at < l.start; }) -
                            1;
        const TextLines::Line got = lines.lineAt(text, p);
        ASSERT_EQ(describe(got), describe(*holder)) << "the line at unit " << p;
    }
    for (uint64_t i : spread(expected.size(), {expected.size()})) {
        const TextLines::Line& want = expected[std::min<uint64_t>(i, expected.size() - 1)];
        ASSERT_EQ(describe(lines.line(text, static_cast<size_t>(i))), describe(want)) << "line number " << i;
        const TextLines::Line after = lines.next(text, want);
        ASSERT_EQ(describe(after), describe(expected[std::min<uint64_t>(i + 1, expected.size() - 1)]))
            << "the line after " << i;
    }
    for (uint64_t r : spread(rows, {rows, rows + 5})) {
        const auto holder =
            std::upper_bound(expected.begin(), expected.end(), std::min(r, rows - 1),
                             [](uint64_t row, const TextLines::Line& l) { return row < l.rowsBefore; }) -
            1;
        ASSERT_EQ(describe(lines.lineOfRow(text, r)), describe(*holder)) << "the line of row " << r;
    }
}

std::u16string repeated(char16_t c, uint64_t count) { return std::u16string(static_cast<size_t>(count), c); }

// Lines of lengths that come round again, from empty ones to ones longer than a row and than the
// lengths counted one by one, some longer than a chunk.
std::u16string mixedLines(uint64_t units) {
    std::u16string text;
    for (uint64_t i = 0; text.size() < units; ++i) {
        const uint64_t length = i % 53 == 52 ? kChunk + 3 * i : (i * 37) % 211;
        text += repeated(u'a' + static_cast<char16_t>(i % 26), length);
        text += u'\n';
    }
    text.resize(static_cast<size_t>(units));
    return text;
}

const uint64_t kWidths[] = {1, 7, 38, 64, 65, 1000};

}  // namespace

TEST(TextLines, TextsOfSeveralChunksAnswerAsTheirLinesFoundOneByOne) {
    const struct {
        const char* name;
        std::u16string text;
    } texts[] = {
        {"empty", u""},
        {"one short line", u"abc"},
        {"only line feeds", repeated(u'\n', 3 * kChunk + kChunk / 2)},
        {"a line longer than three chunks between short ones",
         u"first\nsecond\n" + repeated(u'x', 3 * kChunk + 11) + u"\nlast"},
        {"one line of four chunks", repeated(u'y', 4 * kChunk)},
        {"lines of every length, ending with a line feed", mixedLines(5 * kChunk + 100) + u"\n"},
        {"a line feed on each seam",
         [] {
             std::u16string t = repeated(u'z', 4 * kChunk);
             for (uint64_t i = kChunk - 1; i < t.size(); i += kChunk) t[i] = u'\n';
             return t;
         }()},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        TextLines lines(t.text);
        for (uint64_t width : kWidths) {
            lines.setPerRow(width);
            expectLinesOf(t.text, lines);
        }
        TextLines counted;
        counted.setPerRow(38);
        ASSERT_TRUE(counted.count(t.text, [] { return false; }));
        expectLinesOf(t.text, counted);
    }
}

TEST(TextLines, EditsAcrossChunksKeepTheLinesAsTheTextHasThem) {
    constexpr uint64_t kEnd = UINT64_MAX;
    // Each edit replaces `length` units at `at` (both cut to the text), or all but the last
    // `leaving` units from `at`, with `inserted`; one after the other on one text.
    const struct {
        const char* name;
        uint64_t at;
        uint64_t length;
        std::u16string inserted;
        std::optional<uint64_t> leaving;
    } edits[] = {
        {"a key typed at the start", 0, 0, u"k", {}},
        {"a line feed typed inside a line longer than a chunk", 2 * kChunk + 5, 0, u"\n", {}},
        {"a selection across a seam deleted", kChunk - 40, 90, u"", {}},
        {"three chunks of lines pasted in the middle", 3 * kChunk, 0, mixedLines(3 * kChunk), {}},
        {"a line feed deleted, joining two lines", kChunk + 1, 1, u"", {}},
        {"a few units replaced by lines", 4 * kChunk + 7, 3, u"\n\n\nabc\n", {}},
        {"text added at the end", kEnd, 0, u"\nmore at the end", {}},
        {"all but the first and last chunk deleted", kChunk, 0, u"", kChunk},
        {"everything but a few units deleted", 3, 0, u"", 3},
        {"everything deleted", 0, 0, u"", 0},
        {"a text typed into nothing", 0, 0, u"new\ntext", {}},
    };
    std::u16string text = mixedLines(6 * kChunk);
    TextLines lines(text);
    lines.setPerRow(38);
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const uint64_t at = std::min<uint64_t>(e.at, text.size());
        const uint64_t length = e.leaving ? text.size() - at - *e.leaving : std::min(e.length, text.size() - at);
        text.replace(static_cast<size_t>(at), static_cast<size_t>(length), e.inserted);
        lines.edit(text, at, e.inserted.size(), static_cast<int64_t>(e.inserted.size()) - static_cast<int64_t>(length));
        expectLinesOf(text, lines);
        lines.setPerRow(7);
        expectLinesOf(text, lines);
        lines.setPerRow(38);
    }
}

TEST(TextLines, ACancelledCountLeavesTheLinesAsTheyWere) {
    const std::u16string before = u"one\ntwo\n";
    TextLines lines(before);
    int asked = 0;
    EXPECT_FALSE(lines.count(repeated(u'\n', 4 * kChunk), [&asked] { return ++asked > 2; }));
    EXPECT_EQ(asked, 3) << "asked between chunks, and it stopped at the first yes";
    expectLinesOf(before, lines);
}

TEST(TextLines, ATextViewGivenTheLinesOfAnotherTextCountsItsOwn) {
    auto view = platform::ui::TextView::create({0, 0, 320, 480});
    const std::u16string text = u"a\nb\nc";
    view->setString(std::u16string(text), TextLines(u"x"));
    EXPECT_EQ(view->lineCount(), 3u);
    EXPECT_EQ(view->lineStart(2), 4u);
    const std::u16string many = repeated(u'\n', 2 * kChunk);
    view->setString(std::u16string(many), TextLines(many));
    EXPECT_EQ(view->lineCount(), 2 * kChunk + 1);
    EXPECT_EQ(view->lineOfPosition(kChunk + 1), kChunk + 1);
}
