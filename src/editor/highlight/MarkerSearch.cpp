#include "editor/highlight/MarkerSearch.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "MarkerSearch";

// The hashes of the indexes: polynomials of the units modulo the prime 2^61 - 1. A collision costs
// only a comparison (every candidate is compared with the marker) and counts as work.
constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
constexpr uint64_t kBase = 0x5DEECE66DULL;
// An index costs about this much work per unit of the text (its hashes and their sorting).
constexpr uint64_t kIndexWorkPerUnit = 4;

uint64_t reduce(uint64_t r) { return r >= kPrime ? r - kPrime : r; }

uint64_t mulMod(uint64_t a, uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return reduce(reduce((static_cast<uint64_t>(p) & kPrime) + static_cast<uint64_t>(p >> 61)));
}

// A short window's hash keeps its first unit in its first bits: a bucket is taken from all of them.
size_t bucketOf(uint64_t hash, int shift) { return (hash * 0x9E3779B97F4A7C15ULL) >> shift; }

uint64_t hashOf(std::u16string_view units) {
    uint64_t h = 0;
    for (char16_t u : units) h = reduce(mulMod(h, kBase) + u + 1);
    return h;
}
}  // namespace

int64_t MarkerSearch::find(std::u16string_view text, std::u16string_view marker, int64_t from, int64_t limit) {
    const auto m = static_cast<int64_t>(marker.size());
    limit = std::min(limit, static_cast<int64_t>(text.size()));
    if (m == 0 || from < 0 || limit - from < m) return -1;
    if (budget_ == 0) budget_ = std::max(kLeastWork, kWorkPerUnit * static_cast<uint64_t>(text.size()));
    auto it = memo_.find(marker);
    const bool known = it != memo_.end();
    int64_t searchFrom = from;
    if (known) {
        const int64_t answer = remembered(it->second, m, from, limit, &searchFrom);
        if (answer != -2) return answer;
    }
    // Past the bound nothing more is searched; what is given up on is not remembered as known.
    auto giveUp = [&] {
        if (!gaveUp_)
            PZ_LOG_DEBUG(kLogClass, __func__, "gave up after {} units of searches in a text of {}", steps_,
                         text.size());
        gaveUp_ = true;
        return -1;
    };
    if (steps_ >= budget_) return giveUp();
    int64_t at;
    if (auto index = indexes_.find(marker.size()); index != indexes_.end()) {
        at = searchIndex(text, index->second, marker, searchFrom, limit);
        if (at == -2) return giveUp();
    } else {
        // A search looks no further than the work left allows.
        const int64_t reach = searchFrom + static_cast<int64_t>(budget_ - steps_);
        at = searchText(text, marker, searchFrom, std::min(limit, reach));
        if (!known) ++lengthMarkers_[marker.size()];
        if (at < 0 && reach < limit) return giveUp();
    }
    const Memo memo{from, at, limit};
    if (known) it->second = memo;
    else memo_.emplace(std::u16string(marker), memo);
    // Different markers of one length that keep searching far: the places of that length are
    // indexed once, while the bound allows it.
    const uint64_t n = text.size();
    if (!indexes_.contains(marker.size()) && lengthMarkers_[marker.size()] >= 2 &&
        lengthWork_[marker.size()] >= n / 2 && n < std::numeric_limits<uint32_t>::max() &&
        steps_ + kIndexWorkPerUnit * n <= budget_)
        buildIndex(text, marker.size());
    return at;
}

int64_t MarkerSearch::remembered(const Memo& memo, int64_t m, int64_t from, int64_t limit, int64_t* searchFrom) {
    *searchFrom = from;
    if (from < memo.from) return -2;
    if (memo.at >= 0) {
        // Nothing lies between the last search's start and what it found (an occurrence that starts
        // before it ends before it ends, so within any limit it fits): a search from in between
        // finds the same when it fits, and nothing otherwise.
        if (from <= memo.at) return memo.at + m <= limit ? memo.at : -1;
        return -2;
    }
    // Nothing lies after the last search's start up to its limit.
    if (limit <= memo.limit) return -1;
    *searchFrom = std::max(from, memo.limit - m + 1);
    return -2;
}

int64_t MarkerSearch::searchText(std::u16string_view text, std::u16string_view marker, int64_t from, int64_t limit) {
    const auto m = static_cast<int64_t>(marker.size());
    if (limit - from < m) return -1;
    const std::u16string_view hay = text.substr(static_cast<size_t>(from), static_cast<size_t>(limit - from));
    const size_t pos = hay.find(marker);
    const int64_t at = pos == std::u16string_view::npos ? -1 : from + static_cast<int64_t>(pos);
    const auto examined = static_cast<uint64_t>(at < 0 ? limit - from : at - from + m);
    steps_ += examined;
    lengthWork_[marker.size()] += examined;
    return at;
}

void MarkerSearch::buildIndex(std::u16string_view text, size_t length) {
    const size_t n = text.size();
    if (length == 0 || length > n) return;
    // The hash of every window of `length` units, rolled along the text.
    uint64_t power = 1;  // the base to the length
    for (size_t i = 0; i < length; ++i) power = mulMod(power, kBase);
    const size_t count = n - length + 1;
    std::vector<uint64_t> hashes;
    hashes.reserve(count);
    uint64_t h = hashOf(text.substr(0, length));
    for (size_t p = 0;; ++p) {
        hashes.push_back(h);
        if (p + 1 == count) break;
        const uint64_t out = mulMod(text[p] + 1, power);
        h = reduce(mulMod(h, kBase) + text[p + length] + 1);
        h = h >= out ? h - out : h + kPrime - out;
    }
    // About one bucket per place; the places go into their buckets in the order of the text.
    LengthIndex index;
    const int bits = std::clamp(static_cast<int>(std::bit_width(count)), 8, 24);
    index.shift = 64 - bits;
    index.starts.assign((size_t{1} << bits) + 1, 0);
    for (uint64_t hash : hashes) ++index.starts[bucketOf(hash, index.shift) + 1];
    for (size_t b = 1; b < index.starts.size(); ++b) index.starts[b] += index.starts[b - 1];
    std::vector<uint32_t> next(index.starts.begin(), index.starts.end() - 1);
    index.places.resize(count);
    for (size_t p = 0; p < count; ++p)
        index.places[next[bucketOf(hashes[p], index.shift)]++] = {hashes[p], static_cast<uint32_t>(p)};
    steps_ += kIndexWorkPerUnit * n;
    indexes_.emplace(length, std::move(index));
}

int64_t MarkerSearch::searchIndex(std::u16string_view text, const LengthIndex& index, std::u16string_view marker,
                                  int64_t from, int64_t limit) {
    const size_t m = marker.size();
    const uint64_t wanted = hashOf(marker);
    steps_ += m;
    // The bucket of the marker's hash, from the first place at or after `from` on.
    const size_t bucket = bucketOf(wanted, index.shift);
    const auto begin = index.places.begin() + index.starts[bucket];
    const auto end = index.places.begin() + index.starts[bucket + 1];
    const auto start = static_cast<uint32_t>(std::clamp<int64_t>(from, 0, std::numeric_limits<uint32_t>::max()));
    for (auto it = std::lower_bound(begin, end, start, [](const auto&e, uint32_t at) { return e.second < at; });
         it != end; ++it) {
        const auto place = static_cast<int64_t>(it->second);
        if (place + static_cast<int64_t>(m) > limit) return -1;  // the places that follow lie further on
        // Places of other units in the bucket, or of units that only share the marker's hash, cost
        // work each.
        if (steps_ >= budget_) return -2;
        ++steps_;
        if (it->first != wanted) continue;
        steps_ += m;
        if (text.substr(it->second, m) == marker) return place;
    }
    return -1;
}
