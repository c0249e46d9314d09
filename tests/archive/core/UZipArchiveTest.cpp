#include "archive/core/UZipArchive.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "../ArchiveFixtures.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;
using archive_fixtures::path;

namespace {

std::set<std::string> zipTreePaths(const std::shared_ptr<ZipEntry>& root) {
    std::set<std::string> out;
    std::vector<std::shared_ptr<ZipEntry>> stack{root};
    while (!stack.empty()) {
        auto e = stack.back();
        stack.pop_back();
        for (auto& c : e->children()) {
            std::string p = c->path();
            if (!p.empty() && p[0] == '/') p.erase(0, 1);
            out.insert(p);
            stack.push_back(c);
        }
    }
    return out;
}

// Every item below `dir`, relative ("a/b"), links not followed.
std::set<std::string> zipDiskItems(const fs::path& dir) {
    std::set<std::string> out;
    if (!fs::exists(dir)) return out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        out.insert(fs::relative(it->path(), dir).string());
    return out;
}

int64_t code(const UZipArchive& z) { return z.archiveError() ? z.archiveError()->code : 0; }

struct Zip {
    explicit Zip(const std::string& fixture, std::optional<std::string> password = std::nullopt,
                 uint64_t encoding = ArchiveBase::kNoFileEncoding)
        : root(ZipEntry::rootEntry()), reader(path(fixture), root, {}, password, encoding) {}
    std::shared_ptr<ZipEntry> root;
    UZipArchive reader;
};

}  // namespace

TEST(UZipArchiveListing, EntriesBecomeTheTreeWithoutLitterAndEveryNameAsListed) {
    TestContainer c;
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"plain.zip",
         {"docs/", "docs/x.txt", "docs/sub/", "docs/sub/y.txt", "top.txt", "a/", "a/b/", "a/b/c.txt", "Thumbs.db.txt",
          "MACOSX/", "MACOSX/x", "setuid.bin", "locked/", "locked/inner.txt", "noattr.txt"}},
        // Names that climb keep their ".." parts, and a name is cut at its zero byte: listed as named,
        // never written.
        {"traversal.zip",
         {"abs.txt",
          "drive.txt",
          "dot/",
          "dot/x.txt",
          "ok.txt",
          "dir/",
          "dir/file.txt",
          "bsdir/",
          "../",
          "../evil.txt",
          "../evil3.txt",
          "a/",
          "a/../",
          "a/../../",
          "a/../../evil2.txt",
          "good/",
          "good/../",
          "good/../../",
          "good/../../evil4.txt",
          "nul"}},
        {"utf8.zip", {"Ünïcödé/", "Ünïcödé/名前.txt"}},
        {"zip64.zip", {"big.bin"}},
        {"aes256.zip", {"inner/", "inner/more.txt", "secret.txt"}},
    };
    for (auto& [fixture, want] : cases) {
        Zip z(fixture);
        z.reader.listFiles();
        EXPECT_EQ(code(z.reader), 0) << fixture;
        EXPECT_EQ(zipTreePaths(z.root), want) << fixture;
    }
    Zip big("zip64.zip");
    big.reader.listFiles();
    ASSERT_EQ(big.root->children().size(), 1u);
    EXPECT_EQ(big.root->children()[0]->uncompressedSize(), 100000u);
}

TEST(UZipArchiveListing, FailuresByCode) {
    TestContainer c;
    const std::pair<const char*, int64_t> cases[] = {
        {"missing.zip", archive_error::kFailedOpenFile},     {"notzip.zip", archive_error::kFailedOpenFile},
        {"truncated.zip", archive_error::kFailedOpenFile},   {"empty.zip", archive_error::kFailedOpenFile},
        {"baddir.zip", archive_error::kFailedOpenFirstFile},
    };
    for (auto [fixture, want] : cases) {
        Zip z(fixture);
        z.reader.listFiles();
        EXPECT_EQ(code(z.reader), want) << fixture;
        EXPECT_EQ(z.reader.archiveError()->domain, "ArchiveErrorDomain");
        EXPECT_TRUE(z.root->children().empty()) << fixture;
    }
}

TEST(UZipArchiveCharsets, LegacyNamesAreDetectedAndTheUsersChoiceWins) {
    TestContainer c;
    const uint64_t ibm437 = EncodingUtil::convertStringToNSStringEncoding(std::string("IBM437"));
    const std::tuple<const char*, uint64_t, std::set<std::string>> cases[] = {
        {"gbk.zip",
         ArchiveBase::kNoFileEncoding,
         {"中文文件名测试.txt", "图片/", "图片/风景照片.jpg", "文档/", "文档/年度报告总结.doc", "新建文件夹/",
          "新建文件夹/说明书.txt"}},
        // The last name ends in 0x5C, the second byte of its last character: a file, not a folder.
        {"sjis.zip",
         ArchiveBase::kNoFileEncoding,
         {"日本語のファイル名.txt", "写真/", "写真/旅行の記録.jpg", "書類/", "書類/会議の資料です.txt", "予定表"}},
        {"cp437.zip", ibm437, {"Größe.txt", "Müller/", "Müller/Übersicht.txt", "Café.txt"}},
        // Without a choice, names the detector takes for a Western charset are the DOS code page.
        {"cp437.zip", ArchiveBase::kNoFileEncoding, {"Größe.txt", "Müller/", "Müller/Übersicht.txt", "Café.txt"}},
    };
    for (auto& [fixture, encoding, want] : cases) {
        Zip z(fixture, std::nullopt, encoding);
        z.reader.listFiles();
        EXPECT_EQ(zipTreePaths(z.root), want) << fixture << " detected " << z.reader.encodingName();
    }
    Zip sjis("sjis.zip");
    sjis.reader.listFiles();
    fs::path dest = c.home() / "sjis";
    sjis.reader.unArchivePath(dest.string());
    EXPECT_TRUE(fs::is_regular_file(dest / "予定表"));
}

TEST(UZipArchiveExtraction, WholeArchiveWithModesDatesAndTheIgnoreRule) {
    TestContainer c;
    Zip z("plain.zip");
    fs::path dest = c.home() / "out";
    z.reader.unArchivePath(dest.string());
    EXPECT_EQ(code(z.reader), 0);
    EXPECT_EQ(zipDiskItems(dest), (std::set<std::string>{"docs", "docs/x.txt", "docs/sub", "docs/sub/y.txt", "top.txt",
                                                         "a", "a/b", "a/b/c.txt", "Thumbs.db.txt", "MACOSX", "MACOSX/x",
                                                         "setuid.bin", "locked", "locked/inner.txt", "noattr.txt"}));
    EXPECT_EQ(fixtures::readText(dest / "docs/sub/y.txt").size(), 800u);
    const std::pair<const char*, uint32_t> modes[] = {
        {"top.txt", 0755}, {"setuid.bin", 0755},       {"noattr.txt", 0644},
        {"locked", 0700},  {"locked/inner.txt", 0600}, {"docs", 0755},
    };
    for (auto [name, mode] : modes) {
        struct stat st {};
        ASSERT_EQ(::stat((dest / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
    struct stat st {};
    ::stat((dest / "docs/x.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1589711400);                // 2020-05-17 10:30:00 in the pinned UTC zone
    EXPECT_EQ(z.reader.extractedPaths().size(), 11u);  // the items of entries; not the folders made on the way
}

namespace {

// A default ACL on `folder` that gives new items only their owner's permissions (user rwx, group
// and others none), in the kernel's own encoding of it: the umask then no longer applies.
bool setOwnerOnlyDefaultAcl(const fs::path& folder) {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    struct {
        uint32_t version = 2;
        Entry entries[3] = {{0x01, 7, ~0u}, {0x04, 0, ~0u}, {0x20, 0, ~0u}};  // owner, group, others
    } acl;
    return ::setxattr(folder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

}  // namespace

TEST(UZipArchiveExtraction, StoredModesHoldWhateverTheUmaskOrADefaultAclWouldGive) {
    TestContainer c;
    const std::pair<const char*, uint32_t> modes[] = {
        {"top.txt", 0755}, {"noattr.txt", 0644}, {"locked/inner.txt", 0600}, {"docs/x.txt", 0644}, {"docs", 0755},
    };
    for (const char* how : {"umask", "acl"}) {
        fs::path dest = c.home() / how;
        fs::create_directories(dest);
        const mode_t before = ::umask(std::string(how) == "umask" ? 077 : 022);
        if (std::string(how) == "acl" && !setOwnerOnlyDefaultAcl(dest)) {
            ::umask(before);
            continue;  // a file system without ACLs has no default ACL to meet
        }
        Zip z("plain.zip");
        z.reader.unArchivePath(dest.string());
        ::umask(before);
        EXPECT_EQ(code(z.reader), 0) << how;
        for (auto [name, mode] : modes) {
            struct stat st {};
            ASSERT_EQ(::stat((dest / name).c_str(), &st), 0) << how << " " << name;
            EXPECT_EQ(st.st_mode & 07777, mode) << how << " " << name;
        }
    }
}

TEST(UZipArchiveExtraction, PartialExtractionOfAFolderAndOfAFile) {
    TestContainer c;
    Zip z("plain.zip");
    z.reader.listFiles();
    std::shared_ptr<ZipEntry> docs, y;
    for (auto& e : z.root->children())
        if (e->name() == "docs") docs = e;
    ASSERT_TRUE(docs);
    for (auto& e : docs->children())
        if (e->name() == "sub") y = e->children()[0];
    ASSERT_TRUE(y);
    fs::path one = c.home() / "one", two = c.home() / "two";
    z.reader.unArchivePath(docs, one.string());
    EXPECT_EQ(code(z.reader), 0);
    EXPECT_EQ(zipDiskItems(one), (std::set<std::string>{"docs", "docs/x.txt", "docs/sub", "docs/sub/y.txt"}));
    z.reader.setIsArchiveFileTime(false);
    z.reader.unArchivePath(y, two.string());
    EXPECT_EQ(zipDiskItems(two), (std::set<std::string>{"y.txt"}));
    EXPECT_EQ(z.reader.extractedPaths(), std::vector<std::string>{(two / "y.txt").string()});
    struct stat st {};
    ::stat((two / "y.txt").c_str(), &st);
    EXPECT_NE(st.st_mtime, 1589711400);
}

TEST(UZipArchiveExtraction, NamesThatWouldLeaveTheDestinationAreRefusedAndTheRestIsWritten) {
    TestContainer c;
    fs::path box = c.home() / "box";
    fs::path dest = box / "dest";
    fs::create_directories(dest);
    Zip z("traversal.zip");
    z.reader.unArchivePath(dest.string());
    EXPECT_EQ(code(z.reader), archive_error::kFailedToCreateFile);
    EXPECT_EQ(zipDiskItems(box),
              (std::set<std::string>{"dest", "dest/abs.txt", "dest/drive.txt", "dest/dot", "dest/dot/x.txt",
                                     "dest/ok.txt", "dest/dir", "dest/dir/file.txt", "dest/bsdir"}));
    EXPECT_EQ(fixtures::readText(dest / "dir/file.txt"), "backslash");
    // Every entry refused is named, as the listing names it.
    EXPECT_EQ(z.reader.leftOut().names, (std::vector<std::string>{"../evil.txt", "a/../../evil2.txt", "../evil3.txt",
                                                                  "good/../../evil4.txt", "nul"}));
    EXPECT_EQ(z.reader.leftOut().count, 5u);
    EXPECT_TRUE(z.reader.leftOut().errorOnlyNamesOne);

    // Chosen from the listing, they are refused the same way: the folder ".." and the leaf "nul".
    z.root->clear();
    z.reader.listFiles();
    std::vector<std::shared_ptr<ZipEntry>> chosen;
    for (const auto& e : z.root->children())
        if (e->name() == ".." || e->name() == "nul" || e->name() == "good") chosen.push_back(e);
    ASSERT_EQ(chosen.size(), 3u);
    const fs::path some = box / "some";
    z.reader.unArchivePaths(chosen, some.string());
    EXPECT_EQ(zipDiskItems(some), std::set<std::string>{"good"}) << "the chosen folder, and nothing of what climbs";
    EXPECT_EQ(z.reader.leftOut().names,
              (std::vector<std::string>{"../evil.txt", "../evil3.txt", "good/../../evil4.txt", "nul"}));
}

TEST(UZipArchiveNames, ABackslashSeparatesFoldersOnlyWhereTheSystemThatMadeTheEntryWritesItSo) {
    TestContainer c;
    // The same name made on each system: folders where the system writes "\" between them (MS-DOS,
    // OS/2, Windows), one name elsewhere (Unix, macOS: what this program's own zips are made by).
    const std::set<std::string> listed = {"dos/",
                                          "dos/sub/",
                                          "dos/sub/a.txt",
                                          "hpfs/",
                                          "hpfs/sub/",
                                          "hpfs/sub/a.txt",
                                          "ntfs10/",
                                          "ntfs10/sub/",
                                          "ntfs10/sub/a.txt",
                                          "ntfs/",
                                          "ntfs/sub/",
                                          "ntfs/sub/a.txt",
                                          "vfat/",
                                          "vfat/sub/",
                                          "vfat/sub/a.txt",
                                          "unix\\sub\\a.txt",
                                          "mac\\sub\\a.txt",
                                          "Album/",
                                          "Album/end\\.jpg",
                                          "loose\\x.jpg",
                                          "trail\\",
                                          "big\\one.bin",
                                          "nix\\Thumbs.db",
                                          "b:roll.txt",
                                          "win/",
                                          "win/w.txt"};
    Zip z("backslashes.zip");
    z.reader.listFiles();
    EXPECT_EQ(code(z.reader), 0);
    EXPECT_EQ(zipTreePaths(z.root), listed) << "a litter file of a Windows folder is left out, not one of Unix";
    // Written as listed, also an entry read through libarchive (bzip2), which reads the backslashes
    // of such a name as slashes itself.
    const fs::path all = c.home() / "all";
    z.reader.unArchivePath(all.string());
    EXPECT_EQ(code(z.reader), 0);
    std::set<std::string> onDisk;
    for (std::string p : listed) onDisk.insert(p.back() == '/' ? p.substr(0, p.size() - 1) : p);
    EXPECT_EQ(zipDiskItems(all), onDisk);
    EXPECT_EQ(fixtures::readText(all / "Album" / "end\\.jpg"), "end");
    EXPECT_TRUE(fixtures::readText(all / "big\\one.bin") == std::string(5000, 'q'));
    EXPECT_EQ(fixtures::readText(all / "dos" / "sub" / "a.txt"), "dos");
    // Chosen from the listing, each comes out under its own name.
    const std::pair<const char*, std::set<std::string>> chosen[] = {
        {"loose\\x.jpg", {"loose\\x.jpg"}},
        {"big\\one.bin", {"big\\one.bin"}},
        {"Album/", {"Album", "Album/end\\.jpg"}},
        {"vfat/sub/", {"sub", "sub/a.txt"}},
    };
    for (const auto& [name, want] : chosen) {
        std::shared_ptr<ZipEntry> entry;
        std::vector<std::shared_ptr<ZipEntry>> stack{z.root};
        while (!stack.empty() && !entry) {
            auto e = stack.back();
            stack.pop_back();
            for (auto& child : e->children()) {
                std::string p = child->path();
                if (!p.empty() && p[0] == '/') p.erase(0, 1);
                if (p == name) entry = child;
                stack.push_back(child);
            }
        }
        ASSERT_TRUE(entry) << name;
        const fs::path one = c.home() / "one" / std::to_string(std::hash<std::string>{}(name));
        z.reader.unArchivePaths({entry}, one.string());
        EXPECT_EQ(code(z.reader), 0) << name;
        EXPECT_EQ(zipDiskItems(one), want) << name;
    }
}

TEST(UZipArchiveExtraction, LinksOnlyWhenTheyStayInside) {
    TestContainer c;
    fs::path dest = c.home() / "links";
    Zip z("links.zip");
    z.reader.unArchivePath(dest.string());
    EXPECT_EQ(code(z.reader), 0);
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"in", true, "target.txt"},          {"sub/up", true, "../target.txt"}, {"d/l1", true, ".."},
        {"out", false, "../../outside.txt"}, {"abs", false, "/etc/passwd"},     {"l2", false, "d/l1/.."},
    };
    for (auto [name, isLink, target] : cases) {
        EXPECT_EQ(fs::is_symlink(dest / name), isLink) << name;
        if (isLink) EXPECT_EQ(fs::read_symlink(dest / name).string(), target) << name;
        else EXPECT_EQ(fixtures::readText(dest / name), target) << name;
    }
    // A link planted by one entry is never written through by the next one.
    fs::path box = c.home() / "box";
    Zip plant("plant.zip");
    plant.reader.unArchivePath((box / "dest").string());
    EXPECT_EQ(code(plant.reader), archive_error::kFailedToCreateFile);
    EXPECT_TRUE(fs::is_symlink(box / "dest/sub/evil"));
    EXPECT_FALSE(fs::exists(box / "dest/planted.txt"));
    EXPECT_FALSE(fs::exists(box / "dest/empty"));  // an empty target makes nothing
}

TEST(UZipArchivePasswords, RightWrongAndMissingPasswords) {
    TestContainer c;
    const char* fixtures[] = {"zipcrypto.zip", "aes256.zip", "aes128.zip"};
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        Zip right(fixture, std::string("secret"));
        EXPECT_TRUE(right.reader.isEncrypted());
        fs::path ok = c.home() / (std::string(fixture) + "-ok");
        right.reader.unArchivePath(ok.string());
        EXPECT_EQ(code(right.reader), 0);
        EXPECT_EQ(fixtures::readText(ok / "secret.txt").size(), 800u);
        EXPECT_EQ(fixtures::readText(ok / "inner/more.txt"), "more secret\n");
        EXPECT_EQ(right.reader.correctPwd(), "secret");

        for (std::optional<std::string> bad : {std::optional<std::string>("wrong"), std::optional<std::string>()}) {
            Zip wrong(fixture, bad);
            fs::path no = c.home() / (std::string(fixture) + "-no");
            wrong.reader.unArchivePath(no.string());
            EXPECT_EQ(code(wrong.reader), archive_error::kArchive);
            EXPECT_FALSE(fs::exists(no / "secret.txt"));
            EXPECT_FALSE(fs::exists(no / "inner/more.txt"));
            fs::remove_all(no);
        }
    }
}

TEST(UZipArchivePasswords, EveryWrongPasswordIsCaughtNotOnlyByTheCheckByte) {
    TestContainer c;
    // ZipCrypto's check byte lets about one wrong password in 256 through; decoding to the CRC
    // catches those too.
    int caught = 0;
    for (int i = 0; i < 600; ++i) {
        Zip z("zipcrypto.zip", "wrong" + std::to_string(i));
        if (!z.reader.checkPassword()) ++caught;
        EXPECT_EQ(code(z.reader), archive_error::kArchive);
    }
    EXPECT_EQ(caught, 600);
    Zip right("zipcrypto.zip", std::string("secret"));
    EXPECT_TRUE(right.reader.checkPassword());
}

TEST(UZipArchivePasswords, IsEncryptedReadsTheDirectoryAndIsCached) {
    TestContainer c;
    Zip plain("plain.zip");
    EXPECT_FALSE(plain.reader.isEncrypted());
    Zip mixed("zipcrypto.zip");
    EXPECT_TRUE(mixed.reader.isEncrypted());
    // The plain entry of a partly enciphered archive extracts without a password.
    mixed.reader.listFiles();
    std::shared_ptr<ZipEntry> plainEntry;
    for (auto& e : mixed.root->children())
        if (e->name() == "plain.txt") plainEntry = e;
    ASSERT_TRUE(plainEntry);
    fs::path dest = c.home() / "mixed";
    mixed.reader.unArchivePath(plainEntry, dest.string());
    EXPECT_EQ(code(mixed.reader), 0);
    EXPECT_EQ(fixtures::readText(dest / "plain.txt"), "not enciphered\n");
}

TEST(UZipArchiveDamage, DamagedDataIsReportedAndRemovedWhileTheRestGoesOn) {
    TestContainer c;
    const std::tuple<const char*, int64_t, const char*, const char*> cases[] = {
        // fixture, code, removed file, file still written
        {"crc.zip", archive_error::kArchive, "damaged.txt", "after.txt"},
        {"size-smaller.zip", archive_error::kArchive, "lie.bin", "next.txt"},
        {"size-larger.zip", archive_error::kFailedToCreateFile, "lie.bin", "next.txt"},
    };
    for (auto [fixture, want, removed, kept] : cases) {
        Zip z(fixture);
        fs::path dest = c.home() / fixture;
        z.reader.unArchivePath(dest.string());
        EXPECT_EQ(code(z.reader), want) << fixture;
        EXPECT_FALSE(fs::exists(dest / removed)) << fixture;
        EXPECT_TRUE(fs::exists(dest / kept)) << fixture;
    }
}

TEST(UZipArchiveDamage, ABombIsRefusedBeforeAnythingIsWritten) {
    TestContainer c;
    Zip z("bomb.zip");
    z.reader.listFiles();
    ASSERT_EQ(z.root->children().size(), 1u);
    EXPECT_EQ(z.root->children()[0]->uncompressedSize(), 1ull << 50);
    fs::path dest = c.home() / "bomb";
    z.reader.unArchivePath(dest.string());
    EXPECT_EQ(code(z.reader), archive_error::kFailedToCreateFile);
    EXPECT_TRUE(zipDiskItems(dest).empty());
}

// Two entries of 2^63 - 1 bytes and one of 74 declare more than 64 bits hold: summed, they make no
// small archive of 72 bytes, but one no disk has room for, for the reader as for the tree.
TEST(UZipArchiveDamage, DeclaredSizesPastSixtyFourBitsAreRefusedBeforeAnythingIsWritten) {
    TestContainer c;
    Zip z("bzwrap.zip");
    z.reader.listFiles();
    ASSERT_EQ(z.root->children().size(), 3u);
    EXPECT_EQ(z.root->totalSize(), UINT64_MAX);
    EXPECT_EQ(ZipEntry::totalSizes(z.root->children()), UINT64_MAX);
    fs::path dest = c.home() / "bzwrap";
    z.reader.unArchivePath(dest.string());
    EXPECT_EQ(code(z.reader), archive_error::kFailedToCreateFile);
    EXPECT_TRUE(zipDiskItems(dest).empty());
}

namespace {

// Records named "name00.bin", "name01.bin", ...: all of one length, as the local header they share
// names them.
std::string sharedEntryName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "name%02d.bin", i);
    return name;
}

// `count` records all pointing at the one local entry of `data`, stored.
fixtures::RawZip recordsSharingOneEntry(int count, const std::string& data) {
    fixtures::RawZip zip;
    const uint32_t at = zip.addLocal(sharedEntryName(0), data, fixtures::crcOf(data), uint32_t(data.size()));
    for (int i = 0; i < count; ++i)
        zip.records.push_back(
            {sharedEntryName(i), at, fixtures::crcOf(data), uint32_t(data.size()), uint32_t(data.size()), 0});
    return zip;
}

}  // namespace

// Records that claim the same bytes of the file make a zip that is damaged as a whole: nothing of
// it is listed or written, whichever bytes they share (one entry's data read for every record,
// headers that coincide, a header inside another entry's data). Records each declaring more data
// than the file holds are each left out, never read: a deflated stream that ends early would
// otherwise be read for every one of them. Sound zips, behind a stub of other bytes too, list and
// extract as ever.
TEST(UZipArchiveDamage, EntriesThatClaimTheSameBytesAreRefused) {
    TestContainer c;
    const std::string zeros(4096, '\0');
    struct Case {
        const char* label;
        std::function<fixtures::RawZip()> make;
        std::string before;  // bytes before the zip
        size_t listed;
        int64_t listCode;
        std::set<std::string> written;
        int64_t extractCode;
    };
    const Case cases[] = {
        {"one entry for ten records",
         [&] { return recordsSharingOneEntry(10, zeros); },
         "",
         0,
         archive_error::kArchive,
         {},
         archive_error::kArchive},
        {"two empty entries of one header",
         [&] { return recordsSharingOneEntry(2, ""); },
         "",
         0,
         archive_error::kArchive,
         {},
         archive_error::kArchive},
        {"a header inside another entry's data",
         [&] {
             // "outer.bin" holds, as its data, a whole local entry "inner.bin" that a record of its
             // own points at.
             fixtures::RawZip inner;
             const std::string innerData = "inner data";
             inner.addLocal("inner.bin", innerData, fixtures::crcOf(innerData), uint32_t(innerData.size()));
             fixtures::RawZip zip;
             const uint32_t outer =
                 zip.addLocal("outer.bin", inner.body, fixtures::crcOf(inner.body), uint32_t(inner.body.size()));
             zip.records.push_back({"outer.bin", outer, fixtures::crcOf(inner.body), uint32_t(inner.body.size()),
                                    uint32_t(inner.body.size()), 0});
             zip.records.push_back({"inner.bin", outer + 30 + 9, fixtures::crcOf(innerData), uint32_t(innerData.size()),
                                    uint32_t(innerData.size()), 0});
             return zip;
         },
         "",
         0,
         archive_error::kArchive,
         {},
         archive_error::kArchive},
        {"records declaring more than the file holds",
         [&] {
             // A short deflated stream whose sizes follow it, then bytes no entry claims: reading a
             // record's declared data in blocks finds the stream's end long before the file's.
             const std::string data(65536, 'z');
             fixtures::RawZip zip;
             const std::string packed = fixtures::deflatedRaw(data);
             const uint32_t at =
                 zip.addLocal(sharedEntryName(0), packed, fixtures::crcOf(data), uint32_t(data.size()), 8, 0x8);
             zip.body += std::string(40000, 'p');
             for (int i = 0; i < 5; ++i)
                 zip.records.push_back(
                     {sharedEntryName(i), at, fixtures::crcOf(data), 0xFFFFFF00u, uint32_t(data.size()), 8, 0x8});
             zip.addStored("sound.txt", "a sound entry");
             return zip;
         },
         "",
         6,
         0,
         {"sound.txt"},
         archive_error::kArchive},
        {"a sound zip behind a stub",
         [&] {
             fixtures::RawZip zip;
             zip.addStored("a.txt", "alpha");
             zip.addStored("b/c.txt", "gamma");
             return zip;
         },
         std::string(1000, 's'),
         3,
         0,
         {"a.txt", "b", "b/c.txt"},
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const fs::path file = c.outside() / "case.zip";
        ASSERT_TRUE(k.make().write(file.string(), k.before));
        auto root = ZipEntry::rootEntry();
        UZipArchive reader(file.string(), root, {}, std::nullopt);
        reader.listFiles();
        EXPECT_EQ(code(reader), k.listCode);
        EXPECT_EQ(zipTreePaths(root).size(), k.listed);
        const fs::path dest = c.home() / "out";
        fs::remove_all(dest);
        reader.unArchivePath(dest.string());
        EXPECT_EQ(code(reader), k.extractCode);
        EXPECT_EQ(zipDiskItems(dest), k.written);
    }
}

TEST(UZipArchiveExtraction, CancellingLeavesCode100) {
    TestContainer c;
    fs::path dest = c.home() / "cancel";
    int64_t result = 0;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto job = jobs.start([&] {
        platform::Thread::current()->cancel();
        Zip z("plain.zip");
        z.reader.unArchivePath(dest.string());
        result = code(z.reader);
    });
    ASSERT_TRUE(job->waitUntilFinished(60));
    EXPECT_EQ(result, archive_error::kCancelled);
}

TEST(ArchiveBaseRules, IgnoreRule) {
    const std::pair<const char*, bool> cases[] = {
        {"a/.DS_Store", true},
        {"Thumbs.db", true},
        {"__MACOSX/x.txt", true},
        {"a/Thumbs.db", true},
        {"Thumbs.db.txt", false},
        {"MACOSX/x", false},
        {"a/b.txt", false},
        // The name as its reader reads it: a backslash left in it is a character of the name.
        {"a\\Thumbs.db", false},
    };
    for (auto [name, ignored] : cases) EXPECT_EQ(ArchiveBase::isIgnore(name), ignored) << name;
}

TEST(ArchiveBaseRules, AShortNameIsRepeatedForDetectionAndAnUndecodableChoiceFallsBack) {
    TestContainer c;
    UZipArchive reader("/nowhere.zip", ZipEntry::rootEntry(), {}, std::nullopt,
                       EncodingUtil::convertStringToNSStringEncoding(std::string("UTF-8")));
    std::string name = "中文文件名测试说明书年度报告总结.txt";
    std::string gbk =
        "\xd6\xd0\xce\xc4\xce\xc4\xbc\xfe\xc3\xfb\xb2\xe2\xca\xd4\xcb\xb5\xc3\xf7\xca\xe9\xc4\xea"
        "\xb6\xc8\xb1\xa8\xb8\xe6\xd7\xdc\xbd\xe1.txt";
    reader.appendDataToEncodingData(gbk.data(), gbk.size());
    reader.convertDetectorEncoding();
    EXPECT_NE(reader.encodingName(), "utf-8");
    // The chosen UTF-8 cannot decode GBK bytes: the detected encoding decodes them.
    EXPECT_EQ(reader.charToNSString(gbk.data(), gbk.size()).value_or(""), name);
}
