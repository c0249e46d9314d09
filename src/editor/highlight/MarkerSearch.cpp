#include "editor/highlight/MarkerSearch.h"

int64_t MarkerSearch::find(const char16_t* text, std::u16string_view marker, int64_t from, int64_t limit) {
    const auto m = static_cast<int64_t>(marker.size());
    if (m == 0 || from < 0 || limit - from < m) return -1;
    auto it = memo_.find(marker);
    if (it == memo_.end()) it = memo_.emplace(std::u16string(marker), Memo{}).first;
    Memo& memo = it->second;
    // Nothing lies between the last search's start and what it found: a search from in between
    // finds the same, and a search past a failed one fails too.
    if (memo.limit == limit && from >= memo.from && (memo.at < 0 || from <= memo.at)) return memo.at;
    const std::u16string_view hay(text + from, static_cast<size_t>(limit - from));
    const size_t pos = hay.find(marker);
    const int64_t at = pos == std::u16string_view::npos ? -1 : from + static_cast<int64_t>(pos);
    steps_ += static_cast<uint64_t>(at < 0 ? limit - from : at - from + m);
    memo = {from, at, limit};
    return at;
}
