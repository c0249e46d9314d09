// TextLines.h — the hard lines of a text (split at line feeds) and the rows they wrap into, kept
// per chunk of the text rather than per line.
//
// A text of millions of short lines must open, scroll and take keys without a record per line: a
// chunk of some 16 Ki units keeps its line feeds, the units before its first line feed and after its
// last, and the lengths of the lines that lie wholly inside it (the short ones counted by length,
// the longer ones listed), so a few hundred bytes stand for thousands of lines. From those the rows
// of every chunk at any width are summed without reading the text again. A question about one line
// (where it starts and ends, which row it begins on, which line holds a row) reads one chunk of the
// text at most; an edit counts again only the chunks it touched and its neighbours if they are small.
//
// The text stays its owner's: each question is handed the text, which must be the one counted (or
// edited into). Thread-safe (a value): counted on any thread (a job that read a text counts its
// lines, so that the view showing it need not), then used on one thread at a time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace platform::ui {

class TextLines {
public:
    // The units a chunk is cut at (a chunk holds from one to two of these, the text's last may hold fewer).
    static constexpr uint64_t kChunkUnits = 16384;

    // One hard line: its number (from 0), its first unit, its end (its line feed, or the end of the
    // text for the last line) and the rows of the lines before it.
    struct Line {
        size_t index = 0;
        uint64_t start = 0;
        uint64_t end = 0;
        uint64_t rowsBefore = 0;
        uint64_t length() const { return end - start; }
    };

    // The one empty line of an empty text.
    TextLines();
    // The lines of `text`.
    explicit TextLines(std::u16string_view text);

    // Counts the lines of `text` afresh, asking `cancelled` between chunks: false when it answered
    // true, and the lines are then as they were.
    [[nodiscard]] bool count(std::u16string_view text, const std::function<bool()>& cancelled);
    // `text` is the text after an edit that put `newLength` units at `location` in place of
    // `newLength - delta` units.
    void edit(std::u16string_view text, uint64_t location, uint64_t newLength, int64_t delta);

    // The units of the text counted.
    uint64_t length() const { return marks_.back().start; }
    // The characters a row holds (at least 1): a line of n units wraps into ceil(n / perRow) rows,
    // and an empty line takes one.
    uint64_t perRow() const { return perRow_; }
    void setPerRow(uint64_t perRow);

    size_t lineCount() const { return static_cast<size_t>(marks_.back().lines) + 1; }
    uint64_t rowCount() const { return marks_.back().rows + rowsOf(marks_.back().open); }

    // The line that holds unit `position` (the last line for the end of the text and past it).
    Line lineAt(std::u16string_view text, uint64_t position) const;
    // Line number `index` (the last line past the last).
    Line line(std::u16string_view text, size_t index) const;
    // The line that holds row `row` (from 0; the last line past the last row).
    Line lineOfRow(std::u16string_view text, uint64_t row) const;
    // The line after `line` (`line` itself when it is the last).
    Line next(std::u16string_view text, const Line& line) const;

private:
    // The lengths up to this are counted by length; longer lines inside a chunk are listed.
    static constexpr uint32_t kShortLine = 64;

    struct Chunk {
        uint32_t length = 0;
        uint32_t breaks = 0;  // line feeds
        uint32_t head = 0;    // units before the first line feed (all of them without one)
        uint32_t tail = 0;    // units after the last line feed
        // The lines between two of its line feeds: how many there are of each short length, and the
        // longer ones' lengths.
        std::array<uint32_t, kShortLine + 1> shortLines{};
        std::vector<uint32_t> longLines;
        uint64_t innerRows = 0;  // the rows of those lines at perRow_
    };
    // Where each chunk begins, summed over the chunks before it: its first unit, the line feeds
    // before it, the rows of the lines that ended before it, and the units of the line it begins in
    // that lie before it. One more mark than chunks: the last holds the sums of the whole text.
    struct Mark {
        uint64_t start = 0;
        uint64_t lines = 0;
        uint64_t rows = 0;
        uint64_t open = 0;
    };
    // Where a walk through a chunk has got to: the line it is in, that line's first unit, the rows
    // of the lines before it.
    struct Walk {
        size_t line = 0;
        uint64_t lineStart = 0;
        uint64_t rows = 0;
    };

    uint64_t rowsOf(uint64_t units) const { return units == 0 ? 1 : (units + perRow_ - 1) / perRow_; }
    uint64_t innerRowsOf(const Chunk& chunk) const;
    Chunk chunkOf(std::u16string_view units) const;
    // The chunks of `units`, cut evenly; false when `cancelled` answered true.
    bool cut(std::u16string_view units, std::vector<Chunk>& out, const std::function<bool()>& cancelled) const;
    void sum();
    // The chunk holding unit `position` (the last for the end of the text); the text has a chunk.
    size_t chunkHolding(uint64_t position) const;
    Walk walkFrom(size_t chunk) const;
    void pass(Walk& walk, uint64_t lineFeed) const;
    // Where the line `index` that holds unit `from` ends.
    uint64_t endOfLine(std::u16string_view text, size_t index, uint64_t from) const;

    std::vector<Chunk> chunks_;
    std::vector<Mark> marks_;
    uint64_t perRow_ = 1;
};

}  // namespace platform::ui
