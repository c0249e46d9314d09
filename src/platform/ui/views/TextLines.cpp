/*
 * Answers line and row questions about a large text from per-chunk summaries. cut splits the text
 * and chunkOf condenses each piece; sum then turns the chunks into running totals in marks_.
 * Lookups binary-search those marks for a chunk and walk its units from there. Whatever changes
 * chunks_ or perRow_ must end in sum, because the lookups, length and rowCount trust marks_ to be
 * current.
 */
#include "platform/ui/views/TextLines.h"

#include <algorithm>

namespace platform::ui {

TextLines::TextLines() : marks_(1) {}

TextLines::TextLines(std::u16string_view text) : marks_(1) {
    cut(text, chunks_, {});
    sum();
}

// Works on a local vector and swaps it in after the last piece, so a cancelled count leaves both
// chunks_ and marks_ as they were.
bool TextLines::count(std::u16string_view text, const std::function<bool()>& cancelled) {
    std::vector<Chunk> chunks;
    if (!cut(text, chunks, cancelled)) return false;
    chunks_ = std::move(chunks);
    sum();
    return true;
}

void TextLines::setPerRow(uint64_t perRow) {
    // rowsOf divides by perRow_, so zero must not get through.
    perRow = std::max<uint64_t>(perRow, 1);
    if (perRow == perRow_) return;
    perRow_ = perRow;
    // The stored line lengths are enough to work out the rows again, which is why no text is
    // needed here.
    for (auto& chunk : chunks_) chunk.innerRows = innerRowsOf(chunk);
    sum();
}

uint64_t TextLines::innerRowsOf(const Chunk& chunk) const {
    uint64_t rows = 0;
    for (uint32_t units = 0; units <= kShortLine; ++units) rows += chunk.shortLines[units] * rowsOf(units);
    for (uint32_t units : chunk.longLines) rows += rowsOf(units);
    return rows;
}

// For "ab\ncd\n\ne" the length is 8, head 2, breaks 3 and tail 1, and the inner lines have lengths
// 2 and 0. Head and tail stay out of innerRows because their lines may go on in the neighbouring
// chunks.
TextLines::Chunk TextLines::chunkOf(std::u16string_view units) const {
    Chunk chunk;
    chunk.length = static_cast<uint32_t>(units.size());
    const char16_t* p = units.data();
    const size_t n = units.size();
    size_t i = 0;
    while (i < n && p[i] != u'\n') ++i;
    chunk.head = static_cast<uint32_t>(i);
    // Without a line feed the whole chunk is part of one line; breaks stays 0, which tells sum to
    // add the length to the open line.
    if (i == n) {
        chunk.tail = chunk.length;
        return chunk;
    }
    size_t last = i;
    uint32_t breaks = 1;
    for (++i; i < n; ++i) {
        if (p[i] != u'\n') continue;
        const auto line = static_cast<uint32_t>(i - last - 1);
        if (line <= kShortLine) ++chunk.shortLines[line];
        else chunk.longLines.push_back(line);
        last = i;
        ++breaks;
    }
    chunk.breaks = breaks;
    chunk.tail = static_cast<uint32_t>(n - last - 1);
    chunk.innerRows = innerRowsOf(chunk);
    return chunk;
}

bool TextLines::cut(std::u16string_view units, std::vector<Chunk>& out, const std::function<bool()>& cancelled) const {
    const uint64_t n = units.size();
    if (n == 0) return true;
    // Even pieces of one to two chunk lengths (fewer units only when there are fewer in all).
    const uint64_t pieces = std::max<uint64_t>(1, n / kChunkUnits);
    // 40001 units make 2 pieces with base 20000 and longer 1, so the sizes are 20001 and 20000.
    // Spreading the remainder avoids a small last chunk.
    const uint64_t base = n / pieces, longer = n % pieces;
    out.reserve(out.size() + pieces);
    uint64_t at = 0;
    for (uint64_t k = 0; k < pieces; ++k) {
        if (cancelled && cancelled()) return false;
        const uint64_t size = base + (k < longer ? 1 : 0);
        out.push_back(chunkOf(units.substr(at, size)));
        at += size;
    }
    return true;
}

// Carries the unfinished line over chunk borders in m.open and counts its rows once its line feed
// turns up. With 10 units a row, 7 open units and a head of 2 make one line of 9, hence 1 row,
// where rounding the parts apart would give 2.
void TextLines::sum() {
    marks_.resize(chunks_.size() + 1);
    Mark m;
    for (size_t k = 0; k < chunks_.size(); ++k) {
        marks_[k] = m;
        const Chunk& c = chunks_[k];
        if (c.breaks == 0) {
            m.open += c.length;
        } else {
            m.rows += rowsOf(m.open + c.head) + c.innerRows;
            m.lines += c.breaks;
            m.open = c.tail;
        }
        m.start += c.length;
    }
    marks_.back() = m;
}

void TextLines::edit(std::u16string_view text, uint64_t location, uint64_t newLength, int64_t delta) {
    const uint64_t oldLength = length();
    // End of the replaced units in the old text: 5 units put at 10 in place of 3 have delta 2, so
    // oldEnd is 10 + 5 - 2 = 13.
    const auto oldEnd = static_cast<int64_t>(location + newLength) - delta;
    if (chunks_.empty() || static_cast<int64_t>(text.size()) - delta != static_cast<int64_t>(oldLength) ||
        oldEnd < static_cast<int64_t>(location) || static_cast<uint64_t>(oldEnd) > oldLength) {
        // A whole new text (or an edit that does not fit the text counted): all of it again.
        std::vector<Chunk> all;
        cut(text, all, {});
        chunks_ = std::move(all);
        sum();
        return;
    }
    size_t first = chunkHolding(location);
    // oldEnd is exclusive, so the last replaced unit is at oldEnd - 1. A pure insertion replaces
    // none and touches just the chunk found for its location.
    size_t last = static_cast<uint64_t>(oldEnd) > location ? chunkHolding(static_cast<uint64_t>(oldEnd) - 1) : first;
    // Small neighbours join the chunks counted again, so that no two small chunks stay side by side.
    if (first > 0 && chunks_[first - 1].length < kChunkUnits) --first;
    if (last + 1 < chunks_.size() && chunks_[last + 1].length < kChunkUnits) ++last;
    // marks_ still describes the old text. The start of the first chunk lies at or before the edit
    // and needs no shift, while the end lies after it and moves by delta.
    const uint64_t from = marks_[first].start;
    const auto to = static_cast<uint64_t>(static_cast<int64_t>(marks_[last + 1].start) + delta);
    std::vector<Chunk> fresh;
    // If the edit removed everything in these chunks, cut adds nothing and the erase below simply
    // drops them.
    cut(text.substr(from, to - from), fresh, {});
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                  chunks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    sum();
}

size_t TextLines::chunkHolding(uint64_t position) const {
    // The last chunk that begins at or before the position.
    auto it = std::upper_bound(marks_.begin(), marks_.end() - 1, position,
                               [](uint64_t p, const Mark& m) { return p < m.start; });
    // The search leaves out the closing mark, so the end of the text maps to the last chunk. With
    // no chunks the subtraction would wrap, hence the checks for empty chunks_ in the callers.
    return static_cast<size_t>(it - marks_.begin()) - 1;
}

TextLines::Walk TextLines::walkFrom(size_t chunk) const {
    const Mark& m = marks_[chunk];
    // The line's start can lie in an earlier chunk, since m.open counts the units already passed.
    return {static_cast<size_t>(m.lines), m.start - m.open, m.rows};
}

void TextLines::pass(Walk& walk, uint64_t lineFeed) const {
    walk.rows += rowsOf(lineFeed - walk.lineStart);
    ++walk.line;
    walk.lineStart = lineFeed + 1;
}

uint64_t TextLines::endOfLine(std::u16string_view text, size_t index, uint64_t from) const {
    const uint64_t n = length();
    // The last line has no line feed to look for and ends with the text.
    if (index + 1 >= lineCount() || from >= n) return n;
    // Its line feed is in the chunk of `from` or, for a line longer than that, in the chunk that
    // holds line feed number index + 1.
    const size_t k = chunkHolding(from);
    for (uint64_t j = from; j < marks_[k + 1].start; ++j)
        if (text[j] == u'\n') return j;
    const auto wanted = static_cast<uint64_t>(index) + 1;
    auto it = std::lower_bound(marks_.begin(), marks_.end(), wanted,
                               [](const Mark& m, uint64_t lines) { return m.lines < lines; });
    // The mark found is the first with at least `wanted` line feeds before it, so the chunk just
    // ahead of it contains that line feed. Long stretches between are skipped unread.
    const size_t holder = static_cast<size_t>(it - marks_.begin()) - 1;
    uint64_t seen = marks_[holder].lines;
    for (uint64_t j = marks_[holder].start; j < marks_[holder + 1].start; ++j)
        if (text[j] == u'\n' && ++seen == wanted) return j;
    return n;
}

TextLines::Line TextLines::lineAt(std::u16string_view text, uint64_t position) const {
    if (chunks_.empty()) return {};
    position = std::min(position, length());
    const size_t k = chunkHolding(position);
    Walk walk = walkFrom(k);
    // Line feeds strictly before the position are passed, so a position on a line feed belongs to
    // the line it ends.
    for (uint64_t j = marks_[k].start; j < position; ++j)
        if (text[j] == u'\n') pass(walk, j);
    return {walk.line, walk.lineStart, endOfLine(text, walk.line, position), walk.rows};
}

TextLines::Line TextLines::line(std::u16string_view text, size_t index) const {
    index = std::min(index, lineCount() - 1);
    if (index == 0) return {0, 0, endOfLine(text, 0, 0), 0};
    // The chunk that holds line feed number `index`, the one that ends the line before.
    auto it = std::lower_bound(marks_.begin(), marks_.end(), static_cast<uint64_t>(index),
                               [](const Mark& m, uint64_t lines) { return m.lines < lines; });
    const size_t k = static_cast<size_t>(it - marks_.begin()) - 1;
    Walk walk = walkFrom(k);
    // Stops right after the line feed that ends the previous line, when walk.lineStart is the
    // first unit of the line wanted.
    for (uint64_t j = marks_[k].start; walk.line < index && j < marks_[k + 1].start; ++j)
        if (text[j] == u'\n') pass(walk, j);
    return {walk.line, walk.lineStart, endOfLine(text, walk.line, walk.lineStart), walk.rows};
}

TextLines::Line TextLines::lineOfRow(std::u16string_view text, uint64_t row) const {
    if (chunks_.empty()) return {};
    row = std::min(row, rowCount() - 1);
    // The last chunk that begins before the row: a line that ends in it holds the row, or the last line does.
    auto it = std::upper_bound(marks_.begin(), marks_.end(), row, [](uint64_t r, const Mark& m) { return r < m.rows; });
    // When the row is in the last line this can be the closing mark; walkFrom then gives that line
    // directly and the loop below has nothing to read.
    const size_t k = static_cast<size_t>(it - marks_.begin()) - 1;
    Walk walk = walkFrom(k);
    const uint64_t n = length();
    for (uint64_t j = marks_[k].start; j < n; ++j) {
        if (text[j] != u'\n') continue;
        if (walk.rows + rowsOf(j - walk.lineStart) > row) return {walk.line, walk.lineStart, j, walk.rows};
        pass(walk, j);
    }
    return {walk.line, walk.lineStart, n, walk.rows};
}

TextLines::Line TextLines::next(std::u16string_view text, const Line& line) const {
    if (line.end >= length()) return line;
    const uint64_t start = line.end + 1;
    // Extends the totals already in `line`, so stepping through consecutive lines needs no new
    // search for the row number.
    return {line.index + 1, start, endOfLine(text, line.index + 1, start), line.rowsBefore + rowsOf(line.length())};
}

}  // namespace platform::ui
