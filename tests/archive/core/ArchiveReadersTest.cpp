// The rar, tar, gzip, bzip2 and 7z readers side by side, each reached through the reader factory:
// listing, whole and partial extraction, names that try to leave the destination, damage and
// truncation, cancel and progress. Format-specific behaviour has its own files.
#include "archive/core/ArchiveReaders.h"

#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "ReaderTestSupport.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/Bz2Manager.h"
#include "archive/core/U7ZArchive.h"
#include "archive/core/UGZipArchive.h"
#include "archive/core/URarArchive.h"
#include "archive/core/UTarManager.h"
#include "archive/core/UZipArchive.h"
#include "platform/foundation/JobOwner.h"

using namespace reader_test;

namespace {

// These names have 125 and 265 characters, more than the 100 bytes of a tar header's name field,
// so the archive has to carry them by way of an extension.
const std::string kLongDir = "long-" + std::string(120, 'n');
const std::string kLong = kLongDir + "/file-" + std::string(130, 'x') + ".txt";
// This name fits the plain ustar header only when split at a slash: the folders take 139 of the
// 155 bytes for the prefix and the last part 89 of the 100 for the name.
const std::string kUstarDir = "pre-" + std::string(90, 'p');
const std::string kUstarMid = kUstarDir + "/mid-" + std::string(40, 'm');
const std::string kUstarName = kUstarMid + "/name-" + std::string(80, 'n') + ".txt";
// The tail follows 4000 runs of 256 bytes, so big.bin has 1024004 bytes and does not end on a
// round block.
const std::string kBigTail = "tail";

// In these trees a closing slash marks a folder, as in the listing.
const std::set<std::string> kRarTree = {"docs/",     "docs/a.txt", "top.txt", "a/", "a/b/",
                                        "a/b/c.txt", "big.bin",    "lnk",     "out"};
const std::set<std::string> kGnuTree = {"docs/",   "docs/sub/", "docs/sub/y.txt", "docs/x.txt", "top.sh",
                                        "big.bin", "in",        kLongDir + "/",   kLong,        "longlink"};
const std::set<std::string> kSevenTree = {"a/",      "a/b/",    "a/b/c.txt",   "docs/", "docs/x.txt", "empty/",
                                          "top.txt", "big.bin", "Ünïcödé.txt", "in",    "out"};
const std::set<std::string> kGbkTree = {"中文文件名测试.txt", "图片/", "图片/风景照片.jpg", "文档/",
                                        "文档/年度报告总结.doc"};

// The tree paths as extracted items ("a/" -> "a").
std::set<std::string> asDisk(const std::set<std::string>& tree) {
    std::set<std::string> out;
    // Each path is copied, because the elements of a set cannot be changed in place.
    for (std::string p : tree) {
        if (!p.empty() && p.back() == '/') p.pop_back();
        out.insert(p);
    }
    return out;
}

std::string linkTarget(const fs::path& p) {
    // An empty result means "not a link", whether the path is a regular file or does not exist.
    // The status is that of the link itself, so a link whose target is missing is still
    // recognised.
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p)) ? fs::read_symlink(p, ec).string() : std::string();
}

// Runs `job` on a job thread (so that cancel works as in the application) and waits.
void onJobThread(const std::function<void()>& job) {
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto t = jobs.start(job);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // checks its own result afterwards.
    ASSERT_TRUE(t->waitUntilFinished(120));
}

}  // namespace

TEST(ArchiveReaders, FactoryChoosesByExtensionAndTheSwitchDecidesWhatIsOffered) {
    // The choice rests on the name alone, since nothing has to exist under /x. Case does not
    // matter, "a.tar.gz" goes to the gzip reader and not the tar reader, and an unknown ending
    // gives no reader.
    const std::pair<const char*, const char*> cases[] = {
        {"a.zip", "zip"}, {"a.CBR", "rar"},  {"a.rar", "rar"}, {"a.tgz", "gz"}, {"a.tar.gz", "gz"},
        {"a.tar", "tar"}, {"a.tbz2", "bz2"}, {"a.bz2", "bz2"}, {"a.7z", "7z"},  {"a.txt", ""},
    };
    for (auto [name, kind] : cases) {
        auto r = ArchiveReaders::readerFor(std::string("/x/") + name, ZipEntry::rootEntry(), {}, std::nullopt);
        std::string got = !r                                     ? ""
                          : dynamic_cast<UZipArchive*>(r.get())  ? "zip"
                          : dynamic_cast<URarArchive*>(r.get())  ? "rar"
                          : dynamic_cast<UGZipArchive*>(r.get()) ? "gz"
                          : dynamic_cast<UTarManager*>(r.get())  ? "tar"
                          : dynamic_cast<Bz2Manager*>(r.get())   ? "bz2"
                          : dynamic_cast<U7ZArchive*>(r.get())   ? "7z"
                                                                 : "?";
        EXPECT_EQ(got, kind) << name;
    }
    struct All : IApplicationDelegate {
        bool on = false;
        bool isExtractAllSupportedArchive() const override { return on; }
    };
    auto app = std::make_shared<All>();
    // The configuration is shared by the whole process, so it is reset here and again at the end
    // to keep other tests from seeing this delegate.
    GlobalConfig::resetForTesting();
    GlobalConfig::initConfig(app);
    EXPECT_TRUE(ArchiveTypesOnOffer::isArchive("/x/a.rar"));
    EXPECT_FALSE(ArchiveTypesOnOffer::isArchive("/x/a.tgz"));  // this product: zip and rar only
    EXPECT_FALSE(ArchiveTypesOnOffer::isArchive("/x/a.7z"));
    // Only the delegate's answer changes and initConfig is not called again, so isArchive has to
    // ask the delegate each time instead of remembering what it heard first.
    app->on = true;
    for (const char* name : {"/x/a.tgz", "/x/a.tar", "/x/a.bz2", "/x/a.7z"})
        EXPECT_TRUE(ArchiveTypesOnOffer::isArchive(name));
    GlobalConfig::resetForTesting();
}

TEST(ArchiveReaders, ListingFillsTheTree) {
    TestContainer c;
    // The two long folders are listed as entries of their own beside the file they contain.
    const std::set<std::string> ustar = {"docs/", "docs/sub/",     "docs/sub/y.txt", "docs/x.txt", "top.sh",
                                         "in",    kUstarDir + "/", kUstarMid + "/",  kUstarName};
    // Each row is a fixture and the complete tree it must list. Either volume of the set gives the
    // same tree, a compressed tar shows the items of the tar within, and a single gz or bz2 shows
    // one item named without the last extension. An archive without entries lists nothing and is
    // still no error.
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"plain4.rar", kRarTree},
        {"plain5.rar", kRarTree},
        {"gbk4.rar", kGbkTree},
        {"utf8-5.rar", {"Ünïcödé/", "Ünïcödé/名前.txt"}},
        // RAR 4 has "\" between folders on every system; in RAR 5 it is a name's character unless
        // the entry was made on Windows.
        {"backslashes4.rar", {"win/", "win/sub/", "win/sub/a.txt", "unix/", "unix/name.jpg"}},
        {"backslashes5.rar", {"win/", "win/sub/", "win/sub/a.txt", "unix\\name.jpg"}},
        {"set.part1.rar", {"set/", "set/big.bin", "set/small.txt"}},
        {"set.part2.rar", {"set/", "set/big.bin", "set/small.txt"}},
        {"gnu.tar", kGnuTree},
        {"pax.tar", kGnuTree},
        {"ustar.tar", ustar},
        {"pax-size.tar", {"sized.txt", "after.txt"}},
        {"gbk.tar", kGbkTree},
        {"zeros.tar", {}},
        {"empty.tar", {}},
        {"photos.tgz", kGnuTree},
        {"photos.tar.gz", kGnuTree},
        {"photos.tbz", kGnuTree},
        {"photos.tar.bz2", kGnuTree},
        {"notes.txt.gz", {"notes.txt"}},
        {"notes.txt.bz2", {"notes.txt"}},
        {"empty.txt.gz", {"empty.txt"}},
        {"plain.7z", kSevenTree},
        {"bsdtar.7z", kSevenTree},
    };
    for (auto& [fixture, want] : cases) {
        // A new reader and root for each fixture keep the entries of one archive out of the tree
        // of the next.
        Reader r(fixture);
        ASSERT_TRUE(r.reader) << fixture;
        r.reader->listFiles();
        EXPECT_EQ(code(*r.reader), 0) << fixture;
        EXPECT_EQ(treePaths(r.root), want) << fixture;
    }
    Reader gnu("gnu.tar");
    gnu.reader->listFiles();
    // 4000 * 256 + 4 bytes, the same content that the extraction test builds in memory.
    EXPECT_EQ(find(gnu.root, "big.bin")->uncompressedSize(), 1024004u);
    // The target is kept as the archive stores it, not resolved to a full path.
    EXPECT_EQ(find(gnu.root, "in")->aliasTargetPath().value_or(""), "docs/x.txt");
    EXPECT_EQ(find(gnu.root, "docs/x.txt")->date()->timeIntervalSince1970(), 1600000000);
    Reader seven("plain.7z");
    seven.reader->listFiles();
    EXPECT_EQ(find(seven.root, "big.bin")->uncompressedSize(), 1024004u);
    EXPECT_EQ(find(seven.root, "top.txt")->date()->timeIntervalSince1970(), 1600000000);
    Reader gz("notes.txt.gz");
    gz.reader->listFiles();
    // The uncompressed size is that of the data, while the compressed size is that of the whole gz
    // file, header and trailer included, because it holds a single item.
    EXPECT_EQ(find(gz.root, "notes.txt")->uncompressedSize(), 5000u);
    EXPECT_EQ(find(gz.root, "notes.txt")->compressedSize(),
              fs::file_size(archive_fixtures::readerPath("notes.txt.gz")));
}

TEST(ArchiveReaders, ListingFailuresByCode) {
    TestContainer c;
    // A file that is missing or does not begin like its format mostly fails to open, while one
    // that breaks off later is a damaged archive; not7z.7z counts as damaged too. Rar and plain
    // tar keep the entries read before the damage. The gz, bz2 and 7z fixtures, compressed tars
    // among them, list none.
    const std::tuple<const char*, int64_t, bool> cases[] = {
        // fixture, code, whether entries before the failure were listed
        {"missing.rar", archive_error::kFailedOpenFile, false},
        {"notrar.rar", archive_error::kFailedOpenFile, false},
        {"cut-header4.rar", archive_error::kArchive, true},
        {"cut-data4.rar", archive_error::kArchive, true},
        {"cut-data5.rar", archive_error::kArchive, true},
        {"missing.tar", archive_error::kFailedOpenFile, false},
        {"cut-data.tar", archive_error::kArchive, true},
        {"cut-header.tar", archive_error::kArchive, true},
        {"bad-checksum.tar", archive_error::kArchive, true},
        {"bad-type.tar", archive_error::kArchive, true},
        {"huge-size.tar", archive_error::kArchive, true},
        {"missing.gz", archive_error::kFailedOpenFile, false},
        {"notgz.txt.gz", archive_error::kFailedOpenFile, false},
        {"cut.txt.gz", archive_error::kArchive, false},
        {"crc.txt.gz", archive_error::kArchive, false},
        {"cut.tgz", archive_error::kArchive, false},
        {"cut.tbz", archive_error::kArchive, false},
        {"notbz.txt.bz2", archive_error::kFailedOpenFile, false},
        {"cut.txt.bz2", archive_error::kArchive, false},
        {"damaged.txt.bz2", archive_error::kArchive, false},
        {"not7z.7z", archive_error::kArchive, false},
        {"cut.7z", archive_error::kArchive, false},
    };
    for (auto [fixture, want, some] : cases) {
        Reader r(fixture);
        r.reader->listFiles();
        EXPECT_EQ(code(*r.reader), want) << fixture;
        // If no error was set, the comparison of codes has already failed, and the guard keeps the
        // next check from reading through an empty value.
        if (r.reader->archiveError()) {
            EXPECT_EQ(r.reader->archiveError()->domain, "ArchiveErrorDomain");
        }
        EXPECT_EQ(!r.root->children().empty(), some) << fixture;
        // Damage must not be mistaken for an archive whose names are encrypted.
        EXPECT_FALSE(r.reader->isEncryptedFileName()) << fixture;
    }
}

TEST(ArchiveReaders, WholeExtractionWritesEveryItemSafely) {
    TestContainer c;
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"plain4.rar", asDisk(kRarTree)},
        {"plain5.rar", asDisk(kRarTree)},
        {"backslashes5.rar", {"win", "win/sub", "win/sub/a.txt", "unix\\name.jpg"}},
        {"set.part1.rar", {"set", "set/big.bin", "set/small.txt"}},
        {"gnu.tar", asDisk(kGnuTree)},
        {"pax.tar", asDisk(kGnuTree)},
        {"photos.tgz", asDisk(kGnuTree)},
        {"photos.tar.bz2", asDisk(kGnuTree)},
        {"notes.txt.gz", {"notes.txt"}},
        {"two.txt.gz", {"two.txt"}},
        {"two.txt.bz2", {"two.txt"}},
        {"trailing.txt.bz2", {"trailing.txt"}},
        {"plain.7z", asDisk(kSevenTree)},
        {"bsdtar.7z", asDisk(kSevenTree)},
    };
    std::string big;
    // Every byte value occurs, zero and both line break characters included, so a reader that
    // treated the data as text or stopped at a zero byte would be noticed.
    for (int i = 0; i < 4000; ++i)
        for (int b = 0; b < 256; ++b) big += static_cast<char>(b);
    big += kBigTail;
    for (auto& [fixture, want] : cases) {
        Reader r(fixture);
        fs::path dest = c.home() / "out" / fixture;
        // No listing comes first: a reader has to be able to extract everything straight after it
        // was made.
        r.reader->unArchivePath(dest.string());
        EXPECT_EQ(code(*r.reader), 0) << fixture;
        // The comparison is of the whole folder, so an extra item fails as well as a missing one.
        EXPECT_EQ(diskItems(dest), want) << fixture;
        EXPECT_FALSE(r.reader->extractedPaths().empty()) << fixture;
        if (want.count("big.bin")) {
            // Comparing inside EXPECT_TRUE keeps a failure from printing a megabyte of bytes.
            EXPECT_TRUE(fixtures::readText(dest / "big.bin") == big) << fixture;
        }
        if (want.count("docs/x.txt")) {
            EXPECT_EQ(fixtures::readText(dest / "docs/x.txt"), "hello x\n") << fixture;
        }
        // Links that stay inside are links; one that would point outside holds its target as text.
        for (const char* name : {"lnk", "in"}) {
            // The fixtures name their links differently, so each name is checked only where the
            // tree contains it.
            if (want.count(name)) {
                EXPECT_FALSE(linkTarget(dest / name).empty()) << fixture << " " << name;
            }
        }
        for (const char* name : {"out", "longlink"}) {
            if (want.count(name)) {
                // The status must not follow links, or a link to some regular file would pass here
                // as a regular file.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / name))) << fixture << " " << name;
            }
        }
    }
    fs::path tar = c.home() / "out" / "gnu.tar";
    // The file's 265-character name has to come through whole, both as a folder and as the file
    // within it.
    EXPECT_EQ(fixtures::readText(tar / kLong), "long\n");
    EXPECT_EQ(fs::status(tar / "top.sh").permissions() & fs::perms::all, fs::perms(0755));  // no setuid
    EXPECT_EQ(fs::last_write_time(tar / "docs/x.txt").time_since_epoch(),
              fs::last_write_time(tar / "docs/sub/y.txt").time_since_epoch());
    // The standard file clock may count from another starting point, so the seconds since 1970 are
    // read through stat. Together with the comparison above this fixes the time of both files.
    struct stat st {};
    ::stat((tar / "docs/x.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1600000000);
    // A gz file may consist of several members one after the other. Their data belongs together,
    // so stopping after the first would lose the second line. The same holds for the streams of a
    // bz2 file.
    EXPECT_EQ(fixtures::readText(c.home() / "out" / "two.txt.gz" / "two.txt"), "first member\nsecond member\n");
    EXPECT_EQ(fixtures::readText(c.home() / "out" / "two.txt.bz2" / "two.txt"), "first stream\nsecond stream\n");
    // Only the first volume was named, yet both items of the set have to come out whole.
    EXPECT_EQ(fixtures::readText(c.home() / "out" / "set.part1.rar" / "set/small.txt"), "small\n");
    EXPECT_EQ(fs::file_size(c.home() / "out" / "set.part1.rar" / "set/big.bin"), 2560u);
    EXPECT_EQ(fs::status(c.home() / "out" / "plain4.rar" / "top.txt").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(linkTarget(c.home() / "out" / "plain5.rar" / "lnk"), "top.txt");
    // The target leads out of the destination, so the item is a regular file with the target's
    // text as its content.
    EXPECT_EQ(fixtures::readText(c.home() / "out" / "plain.7z" / "out"), "../../outside.txt");
}

TEST(ArchiveReaders, AnItemPlacedApartKeepsNoLinkToItsSiblings) {
    TestContainer c;
    // Inside the archive every link stays inside; the folder "f" placed on its own (an album) would
    // reach its sibling ".Locked" through three of them.
    const std::string fixtures[] = {archive_fixtures::path("climb.zip"), archive_fixtures::readerPath("climb.tar"),
                                    archive_fixtures::readerPath("climb.7z")};
    for (const std::string& fixture : fixtures) {
        SCOPED_TRACE(fixture);
        auto root = ZipEntry::rootEntry();
        auto reader = ArchiveReaders::readerFor(fixture, root, {}, std::nullopt);
        ASSERT_TRUE(reader);
        const fs::path dest = c.home() / "out" / fs::path(fixture).filename();
        reader->unArchivePath(dest.string());
        // Seen from the destination, "f/a.png" leads to ".Locked/secret.png", which is still
        // inside. Only when "f" is taken as the boundary does the same link lead out.
        EXPECT_EQ(linkTarget(dest / "f/a.png"), "../.Locked/secret.png") << "the writer's own rule lets it be";
        // The result is the number of links replaced: a.png, dir and sub/deep.png. f/sub/up.png
        // leads to f/z.png and is not counted.
        EXPECT_EQ(ArchiveEntryWriter::containLinks((dest / "f").string()), 3u);
        for (const auto& [name, target] :
             std::vector<std::pair<std::string, std::string>>{{"a.png", "../.Locked/secret.png"},
                                                              {"dir", "../.Locked"},
                                                              {"sub/deep.png", "../../.Locked/secret.png"}}) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / "f" / name))) << name;
            // The file holds the text of the link and not the content it led to, so nothing from
            // .Locked is copied into the folder.
            EXPECT_EQ(fixtures::readText(dest / "f" / name), target) << name;
        }
        EXPECT_EQ(linkTarget(dest / "f/sub/up.png"), "../z.png") << "a link that stays inside stays a link";
        EXPECT_EQ(ArchiveEntryWriter::containLinks((dest / "f").string()), 0u) << "nothing left to replace";
        // Replacing the links leaves alone what they pointed to.
        EXPECT_TRUE(fs::is_regular_file(dest / ".Locked/secret.png"));
    }
    // An item that is itself a link can only lead beside itself.
    const fs::path alone = c.home() / "out" / "alone";
    // The link does lead to an item extracted above, so it is replaced because of where it leads
    // and not because its target is missing.
    fs::create_symlink("climb.zip/f/z.png", alone);
    EXPECT_EQ(ArchiveEntryWriter::containLinks(alone.string()), 1u);
    EXPECT_EQ(fixtures::readText(alone), "climb.zip/f/z.png");
}

TEST(ArchiveReaders, PartialExtractionNamesItemsBelowTheChosenEntrysFolder) {
    TestContainer c;
    // Each row is a fixture, the chosen entry and what must be on disk. Paths start at the entry
    // itself: choosing "a/b/" drops "a/" and writes "b" and "b/c.txt", and choosing a file writes
    // just its name. In RAR 5 "unix\name.jpg" is one name, so it is not shortened at the
    // backslash.
    const std::tuple<const char*, std::string, std::set<std::string>> cases[] = {
        {"plain4.rar", "a/b/", {"b", "b/c.txt"}},
        {"plain5.rar", "a/b/c.txt", {"c.txt"}},
        {"plain4.rar", "docs/", {"docs", "docs/a.txt"}},
        {"backslashes5.rar", "unix\\name.jpg", {"unix\\name.jpg"}},
        {"backslashes5.rar", "win/sub/", {"sub", "sub/a.txt"}},
        {"gnu.tar", "docs/", {"docs", "docs/x.txt", "docs/sub", "docs/sub/y.txt"}},
        {"gnu.tar", "docs/sub/y.txt", {"y.txt"}},
        {"ustar.tar", kUstarMid + "/", {"mid-" + std::string(40, 'm'), kUstarName.substr(kUstarDir.size() + 1)}},
        {"photos.tbz", "docs/sub/", {"sub", "sub/y.txt"}},
        {"notes.txt.bz2", "notes.txt", {"notes.txt"}},
        {"plain.7z", "a/", {"a", "a/b", "a/b/c.txt"}},
        {"plain.7z", "a/b/c.txt", {"c.txt"}},
        {"plain.7z", "empty/", {"empty"}},
    };
    for (auto& [fixture, entry, want] : cases) {
        Reader r(fixture);
        // The chosen entry comes out of the tree, so the listing has to run before anything can be
        // picked from it.
        r.reader->listFiles();
        auto e = find(r.root, entry);
        ASSERT_TRUE(e) << fixture << " " << entry;
        // Some fixtures occur more than once, so the entry must be part of the folder's name. It
        // is hashed because its slashes would otherwise create further folders.
        fs::path dest =
            c.home() / "part" / (std::string(fixture) + "-" + std::to_string(std::hash<std::string>{}(entry)));
        r.reader->unArchivePath(e, dest.string());
        EXPECT_EQ(code(*r.reader), 0) << fixture << " " << entry;
        EXPECT_EQ(diskItems(dest), want) << fixture << " " << entry;
    }
    // A leaf keeps its data; a second extraction of the same gz finds the name taken and picks another.
    Reader gz("notes.txt.gz");
    gz.reader->listFiles();
    fs::path dest = c.home() / "gz";
    gz.reader->unArchivePath(gz.root->children()[0], dest.string());
    // Both calls use the same destination, and the first copy has to survive the second call.
    gz.reader->unArchivePath(gz.root->children()[0], dest.string());
    EXPECT_EQ(diskItems(dest), (std::set<std::string>{"notes.txt", "notes 2.txt"}));
    EXPECT_EQ(fixtures::readText(dest / "notes 2.txt"), fixtures::readText(dest / "notes.txt"));
}

TEST(ArchiveReaders, NamesThatLeaveTheDestinationAreRefused) {
    TestContainer c;
    const std::vector<std::string> kClimbers = {"../evil.txt", "a/../../evil2.txt"};
    // The first two climb above the destination. The third asks to go below sub/evil, which is
    // written as an item itself and must end up with nothing under it.
    const std::vector<std::string> kClimbersAndPlanted = {"../evil.txt", "a/../../evil2.txt", "sub/evil/planted.txt"};
    const std::tuple<const char*, std::set<std::string>, std::vector<std::string>> cases[] = {
        // fixture, what is written, what is left out (named as listed)
        {"traversal4.rar", {"abs.txt", "ok.txt", "sub", "sub/evil", "abs"}, kClimbersAndPlanted},
        {"traversal5.rar", {"abs.txt", "ok.txt", "sub", "sub/evil", "abs"}, kClimbersAndPlanted},
        {"traversal.tar", {"abs.txt", "ok.txt", "sub", "sub/evil", "up", "abs"}, kClimbersAndPlanted},
        {"traversal.tgz", {"abs.txt", "ok.txt", "sub", "sub/evil", "up", "abs"}, kClimbersAndPlanted},
        {"traversal.tbz", {"abs.txt", "ok.txt", "sub", "sub/evil", "up", "abs"}, kClimbersAndPlanted},
        {"traversal.7z", {"a", "a/evil.txt", "top.txt"}, {"../evil.txt"}},
    };
    for (auto& [fixture, want, leftOut] : cases) {
        // The destination lies one level down in a box of its own, so "../evil.txt" would land in
        // the box, where the full listing further down would show it.
        fs::path box = c.home() / "box" / fixture;
        fs::path dest = box / "dest";
        Reader r(fixture);
        r.reader->unArchivePath(dest.string());
        // A refused name does not stop the extraction. The other items are written, and the error
        // code still tells the caller that something was left out.
        EXPECT_EQ(code(*r.reader), archive_error::kFailedToCreateFile) << fixture;
        EXPECT_EQ(diskItems(dest), want) << fixture;
        EXPECT_EQ(r.reader->leftOut().names, leftOut) << fixture;
        EXPECT_EQ(r.reader->leftOut().count, leftOut.size()) << fixture;
        // The listing shows them as named.
        r.reader->listFiles();
        // Leaving an item out concerns only writing: the listing keeps its name unchanged, so the
        // user can see what the archive contains.
        for (const std::string& name : leftOut) EXPECT_TRUE(find(r.root, name)) << fixture << " " << name;
        // The whole box may contain nothing but "dest" and the expected items below it. The
        // capture gives the lambda a variable of its own in place of the structured binding.
        EXPECT_EQ(diskItems(box), [&want = want] {
            std::set<std::string> all{"dest"};
            for (auto& w : want) all.insert("dest/" + w);
            return all;
        }()) << fixture;
        // A link that would lead out is a file holding its target.
        if (want.count("abs")) {
            EXPECT_EQ(fixtures::readText(dest / "abs"), "/etc/passwd") << fixture;
        }
    }
}

TEST(ArchiveReaders, DamagedOrCutDataIsReportedAndItsItemRemoved) {
    TestContainer c;
    // A nullptr in the last column means that no earlier item is checked for that fixture.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // fixture, the damaged item (not left behind), an item before it (written)
        {"cut-data4.rar", "big.bin", "top.txt"},
        {"cut-data5.rar", "big.bin", "top.txt"},
        {"cut-data.tar", "big.bin", "docs/x.txt"},
        {"cut.tgz", "notes.txt", nullptr},
        {"cut.tbz", "notes.txt", nullptr},
        {"cut.txt.gz", "cut.txt", nullptr},
        {"crc.txt.gz", "crc.txt", nullptr},
        {"cut.txt.bz2", "cut.txt", nullptr},
        {"damaged.txt.bz2", "damaged.txt", nullptr},
        {"damaged.7z", "top.txt", nullptr},
        {"cut.7z", "top.txt", nullptr},
        {"gap.part1.rar", "set/big.bin", nullptr},
    };
    for (auto [fixture, damaged, before] : cases) {
        Reader r(fixture);
        fs::path dest = c.home() / "damage" / fixture;
        r.reader->unArchivePath(dest.string());
        EXPECT_EQ(code(*r.reader), archive_error::kArchive) << fixture;
        // The status of the path itself is asked, so even a leftover link to nowhere would count
        // as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dest / damaged))) << fixture;
        if (before) {
            // What was complete before the damage is kept; only the item being written is taken
            // back.
            EXPECT_TRUE(fs::is_regular_file(dest / before)) << fixture;
        }
        // The reader's own list must agree with the disk: an item removed after damage may not
        // stay in it.
        for (auto& p : r.reader->extractedPaths()) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
    }
}

TEST(ArchiveReaders, CancelStopsWithCode100AndRemovesTheUnfinishedItem) {
    TestContainer c;
    const std::pair<const char*, const char*> cases[] = {
        {"plain4.rar", "big.bin"}, {"plain5.rar", "big.bin"},   {"gnu.tar", "big.bin"},
        {"plain.7z", "big.bin"},   {"bomb.txt.gz", "bomb.txt"}, {"bomb.txt.bz2", "bomb.txt"},
    };
    for (auto [fixture, unfinished] : cases) {
        fs::path dest = c.home() / "cancel" / fixture;
        // Starting at 0 makes the test fail if the job ends without ever storing a code.
        int64_t result = 0;
        // The reader lives only within the job, so its code is copied out before it goes. The
        // captured references stay valid because onJobThread waits for the job.
        onJobThread([&, fixture = fixture] {
            Reader r(fixture, std::make_shared<Progress>(true));
            r.reader->unArchivePath(dest.string());
            result = code(*r.reader);
        });
        EXPECT_EQ(result, archive_error::kCancelled) << fixture;
        EXPECT_FALSE(fs::exists(dest / unfinished)) << fixture;
    }
}

TEST(ArchiveReaders, ProgressIsReportedPerMegabyteWritten) {
    TestContainer c;
    for (const char* fixture : {"plain4.rar", "plain5.rar", "gnu.tar", "plain.7z"}) {
        auto progress = std::make_shared<Progress>();
        Reader r(fixture, progress);
        r.reader->unArchivePath((c.home() / "progress" / fixture).string());
        // Without this check the loop below would pass for a reader that reports nothing at all.
        ASSERT_FALSE(progress->finished.empty()) << fixture;
        // A report goes out only once more than a full step has been written, so a count equal to
        // the step would already be too early.
        for (uint64_t n : progress->finished) EXPECT_GT(n, ArchiveBase::kProgressStep) << fixture;
    }
    auto progress = std::make_shared<Progress>();
    Reader gz("bomb.txt.gz", progress);
    // Listing a gz reads its data to the end, which is why cut and damaged ones already fail while
    // listing. That can take long, so the listing itself reports progress.
    EXPECT_TRUE(gz.reader->isProgressListFiles());
    gz.reader->listFiles();
    ASSERT_GE(progress->positions.size(), 10u);
    // The positions count bytes of the compressed file, not of the much larger output, so the last
    // one cannot lie beyond the file's size.
    EXPECT_LE(progress->positions.back(), fs::file_size(archive_fixtures::readerPath("bomb.txt.gz")));
    // Progress may stand still between two reports but may not go backwards.
    EXPECT_TRUE(std::is_sorted(progress->positions.begin(), progress->positions.end()));
}
