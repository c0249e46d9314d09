/*
 * Zips small file trees into a fresh test container and has the results judged by independent
 * readers: Python's zipfile, unzip, 7z and the project's own UZipArchive. The helpers at the top
 * write the sources, run the outside tools and turn a zip into sorted text that can be compared as
 * one string. Later tests go through the ways a zip can fail or be cancelled, where the target
 * path and its folder must look as if nothing had been tried. The tools have to be installed, and
 * PZ_PYTHON must name a Python interpreter.
 */
#include "archive/core/UZipFileArchive.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "../ArchiveFixtures.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "archive/core/ParallelDeflate.h"
#include "archive/core/UZipArchive.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the caller zips it.
    std::ofstream(p, std::ios::binary) << text;
}

// The output of a command, and whether it exited 0.
std::pair<bool, std::string> run(const std::string& cmd) {
    std::string out;
    // Folding stderr into the output lets a failing expectation print the tool's own complaint.
    FILE* f = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!f) return {false, {}};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // This is a wait status, not an exit code: exit 1 arrives as 256 and death by a signal is
    // non-zero too, so only 0 means success.
    int rc = ::pclose(f);
    return {rc == 0, out};
}

// Python's zipfile: each entry as "name kind" lines (kind: dir, link, file), after testzip().
std::string pythonListing(const fs::path& zip) {
    // The shell gets the script in double quotes, so the Python inside uses single quotes only.
    // The upper 16 bits of external_attr hold the Unix mode, which is how a link is told from a
    // file. Sorting by name makes the result independent of the order of writing; '.' sorts before
    // letters, so docs/.hidden precedes docs/link.
    auto [ok, out] = run(std::string("'") + PZ_PYTHON +
                         "' -c \"import sys,zipfile,stat\n"
                         "z=zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
                         "  m=i.external_attr>>16\n"
                         "  print(i.filename, 'link' if stat.S_ISLNK(m) else 'dir' if i.is_dir() else 'file')\" '" +
                         zip.string() + "'");
    // A damaged entry trips the assert, so the caller's comparison fails and shows the traceback
    // instead of a listing.
    return ok ? out : "python failed: " + out;
}

struct Tree {
    explicit Tree(const fs::path& home) : top(home / "A"), docs(top / "docs") {
        write(docs / "x.txt", "x text\n");
        write(docs / "sub/deep/y.txt", std::string(300000, 'y'));
        write(docs / ".hidden", "hidden\n");
        // The target is stored as given, relative to the link's own folder; it is not resolved
        // here.
        fs::create_symlink("x.txt", docs / "link");
        fs::create_symlink("/etc/passwd", docs / "outlink");
    }
    // The order matters: docs is initialized from top, so top has to be declared first.
    fs::path top, docs;
};

}  // namespace

TEST(ZipWriter, EntryNamesByPrefix) {
    TestContainer c;
    Tree t(c.home());
    fs::path z1 = c.home() / "parent.zip", z2 = c.home() / "prefix.zip";
    EXPECT_TRUE(UZipFileArchive::zipFilesWithParentRelative({t.docs.string()}, nullptr, z1.string()));
    EXPECT_EQ(pythonListing(z1),
              "docs/ dir\ndocs/.hidden file\ndocs/link link\ndocs/outlink link\ndocs/sub/ dir\n"
              "docs/sub/deep/ dir\ndocs/sub/deep/y.txt file\ndocs/x.txt file\n");
    // The fourth argument is the prefix cut from each path: with A as prefix, A/docs/x.txt becomes
    // docs/x.txt.
    EXPECT_TRUE(UZipFileArchive::zipFiles({(t.docs / "x.txt").string()}, nullptr, z2.string(), t.top.string()));
    EXPECT_EQ(pythonListing(z2), "docs/x.txt file\n");

    FilePropertyOptions options;
    options.setIsIgnoreHiddenFile(true);
    fs::path z3 = c.home() / "nohidden.zip";
    EXPECT_TRUE(UZipFileArchive::zipFilesWithParentRelative({t.docs.string(), (t.docs / ".hidden").string()}, nullptr,
                                                            z3.string(), &options));
    std::string listing = pythonListing(z3);
    // The hidden file could get in two ways. Met while walking docs it would be docs/.hidden;
    // named directly, its parent is docs itself, so it is plain .hidden. With the first form ruled
    // out here, the next search can match only the second.
    EXPECT_EQ(listing.find("docs/.hidden"), std::string::npos);
    EXPECT_NE(listing.find(".hidden file"), std::string::npos);  // named directly: still written

    UZipFileArchive w(c.home() / "unused.zip");
    w.setRelative_const("/a/B");
    // The prefix /a/B matches whatever the case, while the rest of the path keeps its own. Slashes
    // at either end are dropped, and both the prefix itself and a path outside it give an empty
    // name.
    const std::pair<const char*, const char*> names[] = {
        {"/A/b/docs/x.txt", "docs/x.txt"},
        {"/a/b/", ""},
        {"/elsewhere/x", ""},
        {"/a/b/c/", "c"},
    };
    for (auto [path, want] : names) EXPECT_EQ(w.getRelativePath(path), want) << path;
}

TEST(ZipWriter, RoundTripThroughUnzipAndOurReaderKeepsLinksAsLinks) {
    TestContainer c;
    Tree t(c.home());
    fs::path zip = c.home() / "round.zip";
    ASSERT_TRUE(UZipFileArchive::zipFilesWithParentRelative({t.docs.string()}, nullptr, zip.string()));
    auto [ok, out] = run("unzip -t '" + zip.string() + "'");
    EXPECT_TRUE(ok) << out;
    auto root = ZipEntry::rootEntry();
    UZipArchive reader(zip.string(), root, {}, std::nullopt);
    fs::path dest = c.home() / "back";
    reader.unArchivePath(dest.string());
    EXPECT_EQ(reader.archiveError(), nullptr);
    EXPECT_EQ(fixtures::readText(dest / "docs/sub/deep/y.txt").size(), 300000u);
    // read_symlink throws on anything but a link, so a copy of x.txt in its place would fail the
    // test.
    EXPECT_EQ(fs::read_symlink(dest / "docs/link"), "x.txt");
    // A link that points outside comes back as the text of its target.
    EXPECT_EQ(fixtures::readText(dest / "docs/outlink"), "/etc/passwd");
    // Every entry carries the moment of zipping.
    auto age = fs::file_time_type::clock::now() - fs::last_write_time(dest / "docs/x.txt");
    EXPECT_LT(std::chrono::duration_cast<std::chrono::hours>(age).count(), 24);
}

TEST(ZipWriter, FailuresAreReportedWithWhyAndThePartialZipRemoved) {
    TestContainer c;
    Tree t(c.home());
    fs::path zip = c.home() / "fail.zip";
    // Taken from the platform rather than spelled out, so the expected messages follow the
    // system's own wording for ENOENT.
    const std::string noSuchFile = platform::Error::posix(ENOENT).localizedDescription();
    platform::Error unreadable, notWritten, nothingIn, cancelled;
    // The readable file comes first, so the failure strikes when the zip already has something to
    // hold.
    EXPECT_FALSE(UZipFileArchive::zipFiles({(t.docs / "x.txt").string(), (t.docs / "missing.txt").string()}, nullptr,
                                           zip.string(), t.top.string(), nullptr, &unreadable));
    EXPECT_FALSE(fs::exists(zip));
    // The target's parent folder does not exist and the writer is expected not to make it, hence
    // the same ENOENT reason, this time for writing.
    EXPECT_FALSE(UZipFileArchive::zipFiles({(t.docs / "x.txt").string()}, nullptr,
                                           (c.home() / "no/such/folder/z.zip").string(), t.top.string(), nullptr,
                                           &notWritten));
    // A pipe has no contents to store: nothing went in, and that is no zip either.
    ASSERT_EQ(::mkfifo((t.top / "pipe").c_str(), 0644), 0);
    EXPECT_FALSE(UZipFileArchive::zipFilesWithParentRelative({(t.top / "pipe").string()}, nullptr, zip.string(),
                                                             nullptr, &nothingIn));
    EXPECT_FALSE(fs::exists(zip));
    // Starts as true so that a job that never reached the zipping cannot pass for a refusal.
    bool result = true;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto job = jobs.start([&] {
        // Cancelling its own thread before the call makes the outcome independent of timing: the
        // writer meets the cancellation already set.
        platform::Thread::current()->cancel();
        result =
            UZipFileArchive::zipFilesWithParentRelative({t.docs.string()}, nullptr, zip.string(), nullptr, &cancelled);
    });
    // The job writes result and cancelled by reference, so they may be read only after it has
    // ended.
    ASSERT_TRUE(job->waitUntilFinished(60));
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(zip));
    // Each failure says why, as the user is told it; the item is named as the zip would name it.
    const std::tuple<const platform::Error&, int64_t, std::string> told[] = {
        {unreadable, ZipBase::kUnreadable,
         "The zip archive could not be made: “docs/missing.txt” could not be read (" + noSuchFile + ")."},
        {notWritten, ZipBase::kNotWritten,
         "The zip archive could not be made: it could not be written (" + noSuchFile + ")."},
        {nothingIn, ZipBase::kNothingIn, "The zip archive could not be made: there was nothing to put in it."},
        {cancelled, ZipBase::kCancelled, FileBundleLocalizedString("UserCancelAction")},
    };
    for (const auto& [error, code, text] : told) {
        EXPECT_EQ(error.domain, ZipBase::kErrorDomain) << text;
        EXPECT_EQ(error.code, code) << text;
        EXPECT_EQ(error.localizedDescription(), text);
    }
}

TEST(ZipWriter, AZipAlreadyThereIsReplacedOnlyByACompleteOne) {
    TestContainer c;
    Tree t(c.home());
    fs::path folder = c.home() / "out";
    fs::create_directories(folder);
    fs::path zip = folder / "docs.zip";
    // Plain text will do for the old zip, since only its bytes are compared after the failed run.
    write(zip, "the old zip");
    EXPECT_FALSE(UZipFileArchive::zipFiles({(t.docs / "x.txt").string(), (t.docs / "missing.txt").string()}, nullptr,
                                           zip.string(), t.top.string()));
    EXPECT_EQ(fixtures::readText(zip), "the old zip");
    EXPECT_TRUE(UZipFileArchive::zipFiles({(t.docs / "x.txt").string()}, nullptr, zip.string(), t.top.string()));
    EXPECT_EQ(pythonListing(zip), "docs/x.txt file\n");
    // Nothing else is left beside it (no temporary file of either run).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(ZipWriter, APasswordWritesWinZipAesThatOtherToolsAndOurReaderOpen) {
    TestContainer c;
    Tree t(c.home());
    fs::path zip = c.home() / "secret.zip";
    FilePropertyOptions options;
    options.setPassword("s3cret");
    ASSERT_TRUE(UZipFileArchive::zipFilesWithParentRelative({t.docs.string()}, nullptr, zip.string(), &options));
    auto [ok, out] = run("7z t -ps3cret '" + zip.string() + "'");
    EXPECT_TRUE(ok) << out;
    // Without a password 7z can still list the entries; -slt adds the details of each, its method
    // among them.
    EXPECT_NE(run("7z l -slt '" + zip.string() + "'").second.find("AES-256"), std::string::npos);
    auto [bad, badOut] = run("7z t -pwrong '" + zip.string() + "'");
    EXPECT_FALSE(bad);

    auto root = ZipEntry::rootEntry();
    UZipArchive reader(zip.string(), root, {}, std::string("s3cret"));
    // Asked before extraction, so the reader must know this without having deciphered any
    // contents.
    EXPECT_TRUE(reader.isEncrypted());
    fs::path dest = c.home() / "back";
    reader.unArchivePath(dest.string());
    EXPECT_EQ(reader.archiveError(), nullptr);
    EXPECT_EQ(fixtures::readText(dest / "docs/x.txt"), "x text\n");
    EXPECT_EQ(fixtures::readText(dest / "docs/sub/deep/y.txt").size(), 300000u);
}

namespace {

// Text-like bytes (words and numbers from a fixed generator): they deflate, but not to nothing.
std::string textLike(size_t bytes, uint64_t seed) {
    static const char* words[] = {"album ", "picture ", "the ", "of ", "summer\n", "trip ", "folder "};
    std::string s;
    // The last round starts at most at bytes - 1 and adds at most 13 characters, the 8 of "picture
    // " and 5 digits, so the string never outgrows this reserve.
    s.reserve(bytes + 16);
    // An xorshift state of zero stays zero forever; the + 1 keeps seed 0 from starting there.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    while (s.size() < bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s += words[x % std::size(words)];
        // The scattered numbers break up the repetition of seven words, which alone would deflate
        // much further.
        if (x % 5 == 0) s += std::to_string(x % 100000);
    }
    s.resize(bytes);
    return s;
}

// Cancels the zipping thread at the first progress report.
struct CancelAtFirstProgress : IActionProgress {
    std::atomic<int> reports{0};
    void progressFinished(uint64_t) override {
        // The old value is tested, so only the first report cancels; later ones would still be
        // counted and show that zipping went on.
        if (reports++ == 0) platform::Thread::current()->cancel();
    }
};

}  // namespace

TEST(ZipWriter, ABigFileDeflatedInBlocksOnAllCoresReadsBackByteExact) {
    TestContainer c;
    constexpr size_t B = ParallelDeflate::kBlockSize;
    // The sizes sit on the edges: one byte short of the minimum, an exact multiple of the block
    // size, and 21 blocks with 12345 bytes left over.
    const struct {
        const char* what;
        size_t size;
    } cases[] = {
        {"just below the size deflated in blocks", size_t(ParallelDeflate::kMinimumSize) - 1},
        {"whole blocks", 8 * B},
        {"blocks and a part", 21 * B + 12345},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path folder = c.home() / "big";
        fs::remove_all(folder);
        const std::string bytes = textLike(k.size, k.size);
        write(folder / "big.txt", bytes);
        const fs::path zip = c.home() / "big.zip";
        ASSERT_TRUE(UZipFileArchive::zipFiles({(folder / "big.txt").string()}, nullptr, zip.string(), folder.string()));
        // A stored entry would take at least k.size bytes, so staying under half shows that
        // compression took place.
        EXPECT_LT(fs::file_size(zip), k.size / 2) << "the entry is deflated";
        auto [ok, out] = run("unzip -t '" + zip.string() + "'");
        EXPECT_TRUE(ok) << out;
        EXPECT_EQ(pythonListing(zip), "big.txt file\n");
        auto root = ZipEntry::rootEntry();
        UZipArchive reader(zip.string(), root, {}, std::nullopt);
        const fs::path dest = c.home() / "back";
        // Without this, the big.txt extracted for the case before could hide an extraction that
        // wrote nothing.
        fs::remove_all(dest);
        reader.unArchivePath(dest.string());
        EXPECT_EQ(reader.archiveError(), nullptr);
        // Compared as a bool because EXPECT_EQ would print both whole contents on a mismatch.
        EXPECT_TRUE(fixtures::readText(dest / "big.txt") == bytes) << "byte-exact";
    }
}

TEST(ZipWriter, ACancelInsideABigFileLeavesNoPartialArchive) {
    TestContainer c;
    const fs::path folder = c.home() / "in";
    // Far more blocks than the first progress report covers.
    write(folder / "big.txt", textLike(6 * size_t(ZipBase::kProgressStep), 7));
    // The zip goes beside its source, so one count of the folder at the end catches both a partial
    // zip and a leftover temporary file.
    const fs::path zip = folder / "big.zip";
    // Declared before jobs and therefore destroyed after it: the running job holds a pointer to
    // it.
    CancelAtFirstProgress progress;
    bool result = true;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto job = jobs.start([&] {
        result = UZipFileArchive::zipFiles({(folder / "big.txt").string()}, &progress, zip.string(), folder.string());
    });
    ASSERT_TRUE(job->waitUntilFinished(120));
    // A second report would mean that the writer carried on after the cancellation.
    EXPECT_EQ(progress.reports.load(), 1) << "cancelled within the file";
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(zip));
    // The one entry left is the source, big.txt.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file stays";
}
