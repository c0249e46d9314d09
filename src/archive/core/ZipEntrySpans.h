// ZipEntrySpans.h — whether the entries of a zip each hold bytes of their own. An entry's span is
// its local header, the name and extra field that follow it, and its compressed data, from where
// its central directory record says the header lies; a record whose span overlaps another's reads
// data that is also another entry's (a hundred records pointing at one entry of megabytes would
// write it a hundred times from a file of a few kilobytes), and a zip holding one is damaged: the
// zip reader refuses it whole, for every operation. Empty entries and folders count too (their
// headers alone may not coincide); a data descriptor after the data is not counted, so a writer's
// descriptor never makes two entries meet.
//
// Offsets in a zip count from its first byte, which bytes before it (a self-extracting stub)
// shift: the shift is found from the end records as the zip format places them, and every record
// is looked for where it says it lies, with its signature and the length of its name: a zip whose
// records are not where its end records put them is damaged too. An entry whose local header is
// missing is left to the reading of its data, which refuses it alone; one whose data would run
// past the end of the file is damaged alone too, and named so: a decoder that stops where its
// stream ends would never notice, and records pointing at one entry, each declaring more data than
// the file holds, would read it again and again.
//
// Reads the file through a descriptor the caller owns, by position (no shared offset). One object,
// one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MinizipStream;

class ZipEntrySpans {
public:
    // A central directory record as the zip reader read it: where it stands in the directory (its
    // offset counted as the record's own offsets are) and the length of its name.
    struct Record {
        uint64_t posInDirectory = 0;
        size_t nameLength = 0;
    };

    enum class Verdict {
        Apart,      // no two spans share a byte
        Overlap,    // two records claim the same bytes
        Misplaced,  // the end records or a record are not where the directory says
    };

    explicit ZipEntrySpans(int fd);
    ~ZipEntrySpans();
    ZipEntrySpans(const ZipEntrySpans&) = delete;
    ZipEntrySpans& operator=(const ZipEntrySpans&) = delete;

    // The spans of `records`, compared; `pastEnd` gets the indexes of the records whose data would
    // run past the end of the file, which are compared with nothing. Cost: one look at each record
    // and its local header, read in order through two windows of the file, and a sort of the spans.
    [[nodiscard]] Verdict check(const std::vector<Record>& records, std::vector<size_t>* pastEnd);

private:
    struct Span {
        uint64_t start = 0;
        uint64_t end = 0;
    };
    // The bytes before the zip; false when its end records cannot be read.
    [[nodiscard]] bool findShift();
    // The span of one record; false when the record is not where it says, `*found` false when its
    // local header is missing.
    [[nodiscard]] bool spanOf(const Record& record, Span* span, bool* found);
    [[nodiscard]] bool readAt(uint64_t at, void* data, size_t size);

    std::unique_ptr<MinizipStream> stream_;
    uint64_t shift_ = 0;
};
