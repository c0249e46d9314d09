// The tar reader's own rules: numeric fields, the caps on GNU long names, PAX sizes, and an archive
// that went away between listing and extraction.
#include "archive/core/UTarManager.h"

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "archive/core/ArchiveError.h"

using namespace reader_test;

// Explicit lengths keep the zero bytes inside the literals. In the base-256 case the first byte,
// 0x80, is the marker, and the 0x01 has four bytes after it, so the value is 1 shifted left by 32.
// Twenty-three octal sevens need 69 bits, so the result stays at UINT64_MAX instead of wrapping.
TEST(UTarManager, NumericFieldsInOctalTextAndBase256) {
    const std::pair<std::string, uint64_t> cases[] = {
        {std::string("0000644\0", 8), 0644},
        {std::string("  755 \0\0", 8), 0755},
        {std::string("\0\0\0\0\0\0\0\0", 8), 0},
        {std::string("12345678", 8), 01234567},  // stops at the first non-octal digit
        {std::string("xyz", 3), 0},
        {std::string("\x80\0\0\0\0\0\0\x01\0\0\0\0", 12), 1ull << 32},
        {std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12), 0},  // negative
        {std::string("77777777777777777777777", 23), UINT64_MAX},                  // past 64 bits
    };
    for (auto& [text, value] : cases)
        EXPECT_EQ(UTarManager::charToUnsignedLongLong(text.data(), text.size()), value) << text;
}

TEST(UTarManager, ALongNamePastTheCapRefusesItsEntryOnly) {
    TestContainer c;
    Reader r("huge-longname.tar");
    r.reader->listFiles();
    // Listing drops the entry without an error; only extraction reports it, while still writing
    // the rest.
    EXPECT_EQ(code(*r.reader), 0);
    EXPECT_EQ(treePaths(r.root), (std::set<std::string>{"kept.txt"}));
    fs::path dest = c.home() / "out";
    r.reader->unArchivePath(dest.string());
    EXPECT_EQ(code(*r.reader), archive_error::kFailedToCreateFile);
    EXPECT_EQ(diskItems(dest), (std::set<std::string>{"kept.txt"}));
}

TEST(UTarManager, PaxSizeWinsOverTheHeadersField) {
    TestContainer c;
    Reader r("pax-size.tar");
    fs::path dest = c.home() / "out";
    r.reader->unArchivePath(dest.string());
    EXPECT_EQ(code(*r.reader), 0);
    // The text is exactly 11 bytes with no newline, so a size taken from the wrong place would
    // show here.
    EXPECT_EQ(fixtures::readText(dest / "sized.txt"), "eleven byte");
    // The next header is found by skipping the data of the entry before it, so a wrong size would
    // also lose this file.
    EXPECT_EQ(fixtures::readText(dest / "after.txt"), "after\n");
}

TEST(UTarManager, PartialExtractionOfAVanishedArchiveIsAnError) {
    TestContainer c;
    fs::path copy = c.home() / "gone.tar";
    // The test deletes its archive, so it works on a copy and leaves the shared fixture in place.
    fs::copy_file(archive_fixtures::readerPath("gnu.tar"), copy);
    auto root = ZipEntry::rootEntry();
    UTarManager tar(copy.string(), root, {}, std::nullopt);
    // The tree must be filled while the file still exists, because find() below takes its entry
    // from it.
    tar.listFiles();
    fs::remove(copy);
    tar.unArchivePath(find(root, "docs/"), (c.home() / "out").string());
    EXPECT_EQ(code(tar), archive_error::kFailedOpenFile);
}
