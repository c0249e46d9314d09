// The gzip and bzip2 readers' scratch file: its name, one decompression for listing and
// extraction, removal with the reader, and the stop at the free space that defeats bombs.
#include "archive/core/CompressedFileArchive.h"

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "TestContainer.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/Bz2Manager.h"
#include "archive/core/UGZipArchive.h"

using namespace reader_test;

// Checks the scratch file from naming to removal. Readers built on paths alone show the name
// derived from the archive's; fixture readers then list and extract, with the path from tempFile()
// compared between the steps. The last test caps the scratch size before listing, so both listing
// and extraction must fail without leaving output.
TEST(CompressedFileArchive, ScratchNamesFollowTheArchiveName) {
    // The suffix matches in either case while the stem keeps its own: "A.TGZ" gives "A.tar".
    // Taking ".gz" off "..gz" leaves only ".", which names the directory itself, hence the
    // fallback "archive".
    const std::pair<const char*, const char*> cases[] = {
        {"/x/photos.tgz", "photos.tar"},  {"/x/photos.tar.gz", "photos.tar"},
        {"/x/notes.txt.gz", "notes.txt"}, {"/x/A.TGZ", "A.tar"},
        {"/x/..gz", "archive"},
    };
    for (auto [path, name] : cases)
        EXPECT_EQ(UGZipArchive(path, ZipEntry::rootEntry(), {}, std::nullopt).scratchFileName(), name) << path;
    const std::pair<const char*, const char*> bz[] = {
        {"/x/p.tbz", "p.tar"}, {"/x/p.tbz2", "p.tar"}, {"/x/p.tar.bz2", "p.tar"}, {"/x/n.txt.bz2", "n.txt"}};
    for (auto [path, name] : bz)
        EXPECT_EQ(Bz2Manager(path, ZipEntry::rootEntry(), {}, std::nullopt).scratchFileName(), name) << path;
}

TEST(CompressedFileArchive, OneDecompressionServesListingAndExtractionAndGoesWithTheReader) {
    TestContainer c;
    // Declared outside the block so the path outlives the reader, whose destruction at the closing
    // brace is what the last check depends on.
    std::string scratch;
    {
        auto root = ZipEntry::rootEntry();
        UGZipArchive gz(archive_fixtures::readerPath("photos.tgz"), root, {}, std::nullopt);
        gz.listFiles();
        scratch = gz.tempFile();
        ASSERT_TRUE(fs::is_regular_file(scratch));
        gz.unArchivePath((c.home() / "out").string());
        EXPECT_EQ(gz.tempFile(), scratch);
        EXPECT_EQ(code(gz), 0);
        EXPECT_TRUE(fs::is_regular_file(c.home() / "out/docs/x.txt"));
        EXPECT_FALSE(gz.extractedPaths().empty());
    }
    // Checks the parent, not just the file: an empty folder left behind would fail too.
    EXPECT_FALSE(fs::exists(fs::path(scratch).parent_path()));
}

TEST(CompressedFileArchive, DecompressionStopsAtTheFreeSpaceAndLeavesNothing) {
    TestContainer c;
    for (const char* fixture : {"bomb.txt.gz", "bomb.txt.bz2"}) {
        auto root = ZipEntry::rootEntry();
        auto reader = ArchiveReaders::readerFor(archive_fixtures::readerPath(fixture), root, {}, std::nullopt);
        auto* compressed = dynamic_cast<CompressedFileArchive*>(reader.get());
        ASSERT_TRUE(compressed);
        // 1 << 20 is 1 MiB. The limit has to be set before listFiles(), which already
        // decompresses.
        compressed->setScratchLimit(1 << 20);  // 20 MiB of zeros do not fit
        compressed->listFiles();
        EXPECT_EQ(code(*compressed), archive_error::kFailedToCreateFile) << fixture;
        EXPECT_TRUE(root->children().empty()) << fixture;
        EXPECT_TRUE(compressed->tempFile().empty()) << fixture;
        fs::path dest = c.home() / fixture;
        compressed->unArchivePath(dest.string());
        EXPECT_EQ(code(*compressed), archive_error::kFailedToCreateFile) << fixture;
        // diskItems() returns an empty set for a missing folder, so this holds whether or not the
        // destination was created.
        EXPECT_TRUE(diskItems(dest).empty()) << fixture;
    }
    // Nothing of the attempts stays in the scratch root.
    EXPECT_TRUE(diskItems(ArchiveBase::tempRootDirectory()).empty());
}
