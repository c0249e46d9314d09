// The rar reader's own rules: enciphered archives are refused with a clear error and never make
// the screens ask for a password again and again; the volumes of a set are found from any part.
#include "archive/core/URarArchive.h"

#include <fstream>

#include <gtest/gtest.h>

#include "Common/Utils/resources/BundleUtil.h"
#include "RarFixtures.h"
#include "ReaderTestSupport.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "archive/core/ArchiveError.h"

using namespace reader_test;

TEST(URarArchive, EncipheredArchivesGiveAClearErrorAndNoPasswordLoop) {
    TestContainer c;
    const std::string text = BasicLocalizedString("Enciphered rar archive");
    ASSERT_NE(text, "Enciphered rar archive");
    const std::tuple<const char*, std::set<std::string>> cases[] = {
        {"enc-data4.rar", {"secret.txt", "plain.txt"}},
        {"enc-data5.rar", {"secret.txt", "plain.txt"}},
        {"enc-names4.rar", {}},
        {"enc-names5.rar", {}},
    };
    for (auto& [fixture, listed] : cases) {
        Reader r(fixture);
        EXPECT_TRUE(r.reader->isEncrypted()) << fixture;
        r.reader->listFiles();
        EXPECT_EQ(treePaths(r.root), listed) << fixture;
        ASSERT_EQ(code(*r.reader), archive_error::kArchive) << fixture;
        EXPECT_EQ(r.reader->archiveError()->localizedDescription(), text) << fixture;
        // The listing flow asks for a password only while this says so.
        EXPECT_FALSE(r.reader->isEncryptedFileName()) << fixture;
        r.reader->setPassword("anything");
        fs::path dest = c.home() / fixture;
        r.reader->unArchivePath(dest.string());
        EXPECT_EQ(code(*r.reader), archive_error::kArchive) << fixture;
        EXPECT_FALSE(fs::exists(dest / "secret.txt")) << fixture;
        EXPECT_EQ(fs::exists(dest / "plain.txt"), !listed.empty()) << fixture;
    }
    Reader plain("plain5.rar");
    EXPECT_FALSE(plain.reader->isEncrypted());
}

// libarchive checks no CRC of a stored entry: the reader checks every file's data against the CRC
// its header gives, that of the last part for a file split over volumes; a file that fails it is
// removed and named, and the others are written, whole or chosen.
TEST(URarArchive, AFileThatFailsItsHeadersChecksumIsRemovedAndNamed) {
    TestContainer c;
    const struct {
        const char* fixture;
        const char* damaged;
        std::set<std::string> written;
    } cases[] = {
        {"damaged4.rar", "a.png", {"good.txt"}},
        {"damaged5.rar", "a.png", {"good.txt"}},
        {"damagedset.part2.rar", "set/big.bin", {"set", "set/small.txt"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fixture);
        Reader r(k.fixture);
        r.reader->listFiles();
        ASSERT_EQ(code(*r.reader), 0);
        const fs::path whole = c.home() / "whole" / k.fixture;
        r.reader->unArchivePath(whole.string());
        EXPECT_EQ(code(*r.reader), archive_error::kArchive);
        EXPECT_EQ(r.reader->leftOut().names, std::vector<std::string>{k.damaged});
        EXPECT_EQ(diskItems(whole), k.written);
        // Chosen alone.
        const fs::path chosen = c.home() / "chosen" / k.fixture;
        r.reader->unArchivePath(find(r.root, k.damaged), chosen.string());
        EXPECT_EQ(code(*r.reader), archive_error::kArchive);
        EXPECT_EQ(r.reader->leftOut().names, std::vector<std::string>{k.damaged});
        EXPECT_EQ(diskItems(chosen), std::set<std::string>{});
    }
    // Their sound twins are written whole.
    Reader sound("set.part2.rar");
    sound.reader->listFiles();
    const fs::path out = c.home() / "sound";
    sound.reader->unArchivePath(out.string());
    EXPECT_EQ(code(*sound.reader), 0);
    EXPECT_EQ(diskItems(out), (std::set<std::string>{"set", "set/big.bin", "set/small.txt"}));
}

// A RAR 5 file header whose extra area ends in a hash record declared one byte long: its type is
// there, its hash type follows outside it, and no hash fits. The header takes 1.5 MB, more than
// the header walk's window, so that a read past the record leaves the block the header was read
// into. The record gives no hash: the file is listed, and extracted checked by its CRC-32.
TEST(URarArchive, AHashRecordTooShortForItsHashGivesNoHash) {
    TestContainer c;
    const std::string data = "checked by its CRC\n";
    const std::string extra = rarfixtures::extraEndingInAShortHashRecord(1500000);
    const fs::path archive = c.home() / "short-hash.rar";
    ASSERT_TRUE(rarfixtures::write(archive, rarfixtures::rar5({{"a.txt", data, extra}})));
    auto root = ZipEntry::rootEntry();
    URarArchive reader(archive.string(), root, {}, std::nullopt);
    reader.listFiles();
    EXPECT_EQ(code(reader), 0);
    EXPECT_EQ(treePaths(root), std::set<std::string>{"a.txt"});
    const fs::path out = c.home() / "out";
    reader.unArchivePath(out.string());
    EXPECT_EQ(code(reader), 0);
    EXPECT_EQ(reader.leftOut().names, std::vector<std::string>{});
    EXPECT_EQ(diskItems(out), std::set<std::string>{"a.txt"});
    EXPECT_EQ(fixtures::readText(out / "a.txt"), data);
}

TEST(URarArchive, VolumesOfASetAreFoundFromAnyPart) {
    TestContainer c;
    fs::path d = c.home() / "vols";
    fs::create_directories(d);
    for (const char* n : {"x.part1.rar", "x.part2.rar", "x.part3.rar", "y.part01.rar", "y.part02.rar", "y.part04.rar",
                          "z.rar", "z.r00", "z.r01", "w.rar", "q.part2.rar", "U.RAR", "U.R00"})
        std::ofstream(d / n) << "v";
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"x.part1.rar", {"x.part1.rar", "x.part2.rar", "x.part3.rar"}},
        {"x.part3.rar", {"x.part1.rar", "x.part2.rar", "x.part3.rar"}},
        {"y.part02.rar", {"y.part01.rar", "y.part02.rar"}},  // stops at the first gap
        {"z.rar", {"z.rar", "z.r00", "z.r01"}},
        {"U.RAR", {"U.RAR", "U.R00"}},
        {"w.rar", {"w.rar"}},
        {"q.part2.rar", {"q.part2.rar"}},  // no first part: the file alone
    };
    for (auto& [name, want] : cases) {
        std::vector<std::string> expected;
        for (const char* w : want) expected.push_back((d / w).string());
        EXPECT_EQ(URarArchive::volumePaths((d / name).string()), expected) << name;
    }
}
