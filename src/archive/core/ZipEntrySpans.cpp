/*
 * Judges a zip by byte ranges alone: no data is decompressed, only headers are read. check()
 * drives it. It first has findShift() set shift_ from the end records, then has spanOf() turn each
 * directory record into a start and end, and finally sorts those spans to compare neighbours.
 * spanOf() relies on shift_, so findShift() must have succeeded before it. File positions have
 * shift_ added when something is read, while spans stay in the zip's own unshifted offsets.
 */
#include "archive/core/ZipEntrySpans.h"

#include <minizip/ioapi.h>

#include <algorithm>
#include <array>

#include "archive/core/DeclaredSize.h"
#include "archive/core/MinizipStream.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "ZipEntrySpans";

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kRecordSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kRecordSize = 46;
constexpr size_t kLocalSize = 30;
// The end record lies in the last bytes of the file: itself and a comment of at most 65,535 bytes.
constexpr size_t kEndWindow = 65535 + kEndSize;
constexpr uint32_t kInZip64 = 0xFFFFFFFFu;

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Zip numbers are little-endian and may stand at any alignment, so they are put together byte by
// byte: 50 4b 05 06 reads as 0x06054b50.
uint32_t u32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint64_t u64(const unsigned char* p) { return uint64_t{u32(p)} | (uint64_t{u32(p + 4)} << 32); }

}  // namespace

ZipEntrySpans::ZipEntrySpans(int fd) : stream_(std::make_unique<MinizipStream>(fd)) {}

// Defined here, where MinizipStream is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ZipEntrySpans::~ZipEntrySpans() = default;

// A short read counts as failure, so callers never parse a partly filled buffer.
bool ZipEntrySpans::readAt(uint64_t at, void* data, size_t size) {
    return stream_->seek(static_cast<int64_t>(at), ZLIB_FILEFUNC_SEEK_SET) && stream_->read(data, size) == size;
}

bool ZipEntrySpans::findShift() {
    const uint64_t size = stream_->size();
    if (size < kEndSize) return false;
    // The last end record of the file, as a reader looking from the end finds it.
    const size_t window = static_cast<size_t>(std::min<uint64_t>(size, kEndWindow));
    std::vector<unsigned char> tail(window);
    if (!readAt(size - window, tail.data(), window)) return false;
    // One past the last place a whole end record fits, because the loop tests before it
    // decrements. A 22-byte file gives 1, so only position 0 is tried.
    size_t at = window - kEndSize + 1;
    bool found = false;
    while (at-- > 0)
        if (u32(tail.data() + at) == kEndSignature) {
            found = true;
            break;
        }
    if (!found) return false;
    const uint64_t end = size - window + at;
    const unsigned char* record = tail.data() + at;
    uint64_t directorySize = u32(record + 12);
    uint64_t directoryOffset = u32(record + 16);
    uint64_t directoryEnd = end;
    // A zip64 end record, when the locator just before the end record points at one.
    std::array<unsigned char, kZip64EndSize> zip64{};
    std::array<unsigned char, kLocatorSize> locator{};
    if (end >= kLocatorSize && readAt(end - kLocatorSize, locator.data(), locator.size()) &&
        u32(locator.data()) == kZip64LocatorSignature) {
        const uint64_t at64 = u64(locator.data() + 8);
        if (readAt(at64, zip64.data(), zip64.size()) && u32(zip64.data()) == kZip64EndSignature) {
            directorySize = u64(zip64.data() + 40);
            directoryOffset = u64(zip64.data() + 48);
            directoryEnd = at64;
        }
    }
    // The directory should end where the end record begins, so any surplus is the bytes before the
    // zip: offset 700 and size 200 claim 900, and an end record at 1000 gives a shift of 100. A
    // claim beyond the end record fails.
    const uint64_t claimed = DeclaredSize::add(directoryOffset, directorySize);
    if (claimed > directoryEnd) return false;
    // Never more than directoryEnd, which lies inside the file, so check() can subtract it from
    // the file size without wrapping.
    shift_ = directoryEnd - claimed;
    return true;
}

bool ZipEntrySpans::spanOf(const Record& r, Span* span, bool* found) {
    *found = false;
    std::array<unsigned char, kRecordSize> record{};
    const uint64_t at = DeclaredSize::add(r.posInDirectory, shift_);
    // The name length is compared as well, so a signature standing there by chance is not enough.
    if (!readAt(at, record.data(), record.size()) || u32(record.data()) != kRecordSignature ||
        u16(record.data() + 28) != r.nameLength)
        return false;
    uint64_t compressed = u32(record.data() + 20);
    const uint32_t uncompressed32 = u32(record.data() + 24);
    uint64_t offset = u32(record.data() + 42);
    const size_t extraLength = u16(record.data() + 30);
    if (compressed == kInZip64 || offset == kInZip64) {
        // The zip64 extra field holds, in this order, each of the sizes and the offset that the
        // record's own field left at its largest value.
        std::vector<unsigned char> extra(extraLength);
        if (!readAt(at + kRecordSize + r.nameLength, extra.data(), extra.size())) return false;
        size_t pos = 0;
        while (pos + 4 <= extra.size()) {
            const uint16_t id = u16(extra.data() + pos);
            const size_t length = u16(extra.data() + pos + 2);
            const size_t body = pos + 4;
            // A field claiming more bytes than remain ends the walk, and the 32-bit values stand.
            if (body + length > extra.size()) break;
            if (id == 0x0001) {
                size_t p = body;
                auto next = [&](uint64_t* value) {
                    if (p + 8 > body + length) return;
                    *value = u64(extra.data() + p);
                    p += 8;
                };
                uint64_t skipped = 0;
                // The uncompressed size is not needed for the span, but its 8 bytes come first
                // when present and must be stepped over, or they would be taken for the compressed
                // size.
                if (uncompressed32 == kInZip64) next(&skipped);
                if (compressed == kInZip64) next(&compressed);
                if (offset == kInZip64) next(&offset);
                break;
            }
            pos = body + length;
        }
    }
    std::array<unsigned char, kLocalSize> local{};
    const uint64_t localAt = DeclaredSize::add(offset, shift_);
    if (!readAt(localAt, local.data(), local.size()) || u32(local.data()) != kLocalSignature) return true;
    *found = true;
    // The lengths come from the local header, whose extra field may differ from the directory's.
    // Offset 100, a name of 5, no extra and 50 bytes of data end at 185.
    span->start = offset;
    // (The header was read: its offset and its 30 bytes lie in the file.)
    span->end = DeclaredSize::add(offset + kLocalSize + u16(local.data() + 26) + u16(local.data() + 28), compressed);
    return true;
}

ZipEntrySpans::Verdict ZipEntrySpans::check(const std::vector<Record>& records, std::vector<size_t>* pastEnd) {
    pastEnd->clear();
    if (records.empty()) return Verdict::Apart;
    if (!findShift()) {
        PZ_LOG(kLogClass, "check", "no end record where a zip has one");
        return Verdict::Misplaced;
    }
    // The end of the file, counted as the records' offsets are.
    const uint64_t fileEnd = stream_->size() - shift_;
    std::vector<Span> spans;
    spans.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        Span span;
        bool found = false;
        if (!spanOf(records[i], &span, &found)) {
            PZ_LOG(kLogClass, "check", "no record at {} of the directory", records[i].posInDirectory);
            return Verdict::Misplaced;
        }
        if (!found) continue;
        // An end equal to fileEnd still fits. The index kept is the position in `records`, not in
        // `spans`.
        if (span.end > fileEnd) pastEnd->push_back(i);
        else spans.push_back(span);
    }
    // Once sorted by start, comparing neighbours is enough: if each span begins at or after the
    // previous end, it also clears all earlier ones. Spans 0–80 and 80–120 are apart; a second
    // start at 79 overlaps. Equal starts always overlap, since a span has at least its 30 header
    // bytes.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].end) {
            PZ_LOG(kLogClass, "check", "the entry at {} begins inside the one at {}", spans[i].start,
                   spans[i - 1].start);
            return Verdict::Overlap;
        }
    return Verdict::Apart;
}
