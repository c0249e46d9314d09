// The file-type tables and every predicate, with the product switch for all archives off and on.
#include <gtest/gtest.h>

#include <memory>

#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/GlobalConfig.h"

namespace {

// Answers just the archive question with a fixed value; the rest of the delegate interface keeps
// its defaults.
class ArchiveSwitch : public IApplicationDelegate {
public:
    explicit ArchiveSwitch(bool all) : all_(all) {}
    bool isExtractAllSupportedArchive() const override { return all_; }

private:
    bool all_;
};

// GlobalConfig is shared by the whole process, so it is reset both before and after each test.
// Without the second reset a switch registered here would still be set for whichever test runs
// next.
class USupportFileTest : public testing::Test {
protected:
    void SetUp() override { GlobalConfig::resetForTesting(); }
    void TearDown() override { GlobalConfig::resetForTesting(); }
    // Tests that never call this run with no delegate registered, which is a state of its own and
    // not the same as a switch that is off.
    void registerSwitch(bool all) { GlobalConfig::initConfig(std::make_shared<ArchiveSwitch>(all)); }
};

}  // namespace

TEST_F(USupportFileTest, TablesHaveTheirSizesAndUnions) {
    EXPECT_EQ(USupportFile::imageExtension().size(), 9u);
    EXPECT_EQ(USupportFile::docTypesExtension().size(), 11u);
    EXPECT_EQ(USupportFile::mediaTypesExtension().size(), 52u);
    EXPECT_EQ(USupportFile::mediasExtension().size(), 12u);  // wav and aif are in one table only once
    EXPECT_EQ(USupportFile::defaultSupportArchives(),
              (USupportFile::Table{"zip", "cbz", "jar", "ear", "war", "rar", "cbr"}));
    EXPECT_EQ(USupportFile::otherSupportArchives().size(), 9u);
    // 16 is the 7 default archives plus the 9 others, so the two tables must have no entry in
    // common.
    EXPECT_EQ(USupportFile::archiveExtension(true).size(), 16u);
    EXPECT_EQ(USupportFile::directlyDisplayType().size(), 17u);
    EXPECT_EQ(USupportFile::directlyDisplayType().at("heic"), "image.png");
    EXPECT_EQ(USupportFile::imageMimeType().count("image/vnd.microsoft.icon"), 1u);
    // Comparing addresses shows that passing true and leaving the argument out return the very
    // same table, not two equal copies.
    EXPECT_EQ(&USupportFile::ffmpegExtension(true), &USupportFile::ffmpegExtension());
}

TEST_F(USupportFileTest, ArchivesFollowTheProductSwitch) {
    // None of these is a default archive, so their result depends on the switch alone. The
    // upper-case TBZ2 also shows that the path lookup ignores case.
    const char* others[] = {"/d/a.7z", "/d/a.tar", "/d/a.gz", "/d/a.TBZ2", "/d/a.tgz"};
    for (int state = 0; state < 3; ++state) {  // no configuration, switch off, switch on
        GlobalConfig::resetForTesting();
        // State 0 registers nothing, state 1 registers false and state 2 registers true. The first
        // two must give the same answers: without a configuration only the default archives are on
        // offer.
        if (state > 0) registerSwitch(state == 2);
        const bool all = state == 2;
        EXPECT_TRUE(ArchiveTypesOnOffer::isArchive("/d/a.ZIP"));
        EXPECT_TRUE(ArchiveTypesOnOffer::isArchive("/d/comic.cbr"));
        EXPECT_TRUE(ArchiveTypesOnOffer::isArchiveWithExteinsion("zip"));
        // The variant that takes a bare extension compares it as given, while the path variant
        // above accepts "a.ZIP". Callers of this one must lower-case beforehand.
        EXPECT_FALSE(ArchiveTypesOnOffer::isArchiveWithExteinsion("ZIP"));
        for (const char* path : others)
            EXPECT_EQ(ArchiveTypesOnOffer::isArchive(path), all) << path << " state " << state;
        EXPECT_EQ(ArchiveTypesOnOffer::isArchiveWithExteinsion("7z"), all);
        // The reader choices do not depend on the switch.
        EXPECT_TRUE(USupportFile::is7Z("/d/a.7Z"));
        EXPECT_TRUE(USupportFile::isOtherSupportArchives("/d/a.bz"));
        EXPECT_FALSE(USupportFile::isDefauttArchives("/d/a.tar"));
    }
}

TEST_F(USupportFileTest, EveryPathPredicateLowerCasesTheExtension) {
    using Predicate = bool (*)(const std::string&);
    // One row per predicate: a path it must accept and one it must refuse. The name is there for
    // the failure message and for the exception made for isSystemEdit in the loop.
    struct Case {
        const char* name;
        Predicate test;
        const char* yes;
        const char* no;
    };
    // Many accepted paths carry capitals to prove the lower-casing. Many refused ones are near
    // relatives, so a prefix or family match would fail: "tgz" is not a tar, "php3" is not php and
    // "json" is not js. "caf" is accepted by isSysMusicMedia but refused by isMusicMedia.
    const Case cases[] = {
        {"isZip", USupportFile::isZip, "/a/b.JAR", "/a/b.rar"},
        {"isRar", USupportFile::isRar, "/a/b.Rar", "/a/b.zip"},
        {"isGZ", USupportFile::isGZ, "/a/b.GZIP", "/a/b.tar"},
        {"isTar", USupportFile::isTar, "/a/b.TAR", "/a/b.tgz"},
        {"isBZ2", USupportFile::isBZ2, "/a/b.tbz", "/a/b.gz"},
        {"is7Z", USupportFile::is7Z, "/a/b.7z", "/a/b.zip"},
        {"isDefauttArchives", USupportFile::isDefauttArchives, "/a/b.war", "/a/b.7z"},
        {"isOtherSupportArchives", USupportFile::isOtherSupportArchives, "/a/b.tgz", "/a/b.zip"},
        {"isSystemPreview", USupportFile::isSystemPreview, "/a/b.HEIC", "/a/b.svg"},
        {"isMoveMedia", USupportFile::isMoveMedia, "/a/b.3G2", "/a/b.avi"},
        {"isMusicMedia", USupportFile::isMusicMedia, "/a/b.M4A", "/a/b.caf"},
        {"isSysMusicMedia", USupportFile::isSysMusicMedia, "/a/b.caf", "/a/b.ogg"},
        {"isMediasExtension", USupportFile::isMediasExtension, "/a/b.m4r", "/a/b.avi"},
        {"isFFMPEGMedia", USupportFile::isFFMPEGMedia, "/a/b.RMVB", "/a/b.mov"},
        {"isDocumentView", USupportFile::isDocumentView, "/a/b.Dot", "/a/b.pdf"},
        {"isSystemEdit", USupportFile::isSystemEdit, "/a/b.YAML", "/a/b.exe"},
        {"isPhp", USupportFile::isPhp, "/a/b.PHP", "/a/b.php3"},
        {"isJs", USupportFile::isJs, "/a/b.js", "/a/b.json"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.test(c.yes)) << c.name << " " << c.yes;
        EXPECT_FALSE(c.test(c.no)) << c.name << " " << c.no;
        // No table but the editor's knows a name without extension, nor a leading-dot name.
        if (std::string(c.name) != "isSystemEdit") {
            EXPECT_FALSE(c.test("/a/README")) << c.name;
        }
    }
    // A name without a dot yields the empty extension, which the editor's text table contains, so
    // such files can be opened for editing.
    EXPECT_TRUE(USupportFile::isSystemEdit("/a/README"));
    EXPECT_TRUE(USupportFile::isSystemEdit("/a/.Default Album"));  // its extension is empty
}

TEST_F(USupportFileTest, ExtensionPredicatesLookUpExactly) {
    using Predicate = bool (*)(const std::string&);
    // These predicates take the extension itself rather than a path, and do no lower-casing. Each
    // sample is tried as written and again in capitals, so "heic" must pass while "HEIC" and the
    // empty string must not.
    const std::tuple<const char*, Predicate, const char*> cases[] = {
        {"isSystemPreviewExtension", USupportFile::isSystemPreviewExtension, "heic"},
        {"isSystemPreviewByExtension", USupportFile::isSystemPreviewByExtension, "jpg"},
        {"isSystemPreviewWithExtension", USupportFile::isSystemPreviewWithExtension, "tif"},
        {"isMoveMediaWithExtension", USupportFile::isMoveMediaWithExtension, "m4v"},
        {"isMusicMediaExtension", USupportFile::isMusicMediaExtension, "aac"},
        {"isSysMusicMediaExtension", USupportFile::isSysMusicMediaExtension, "m4r"},
    };
    for (auto [name, test, ext] : cases) {
        EXPECT_TRUE(test(ext)) << name;
        std::string upper(ext);
        // The cast is needed because std::toupper is undefined for negative values, which a plain
        // char may hold.
        for (auto& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_FALSE(test(upper)) << name;
        EXPECT_FALSE(test("")) << name;
    }
}

TEST_F(USupportFileTest, AlbumMediaAreTheThirteenPictureAndVideoExtensions) {
    // The whole table is compared, not just its size: 4 video extensions and 9 picture extensions
    // make the 13. Any addition has to be entered here too.
    EXPECT_EQ(USupportFile::albumMediaExtension(),
              (USupportFile::Table{"mp4", "mov", "m4v", "3gp", "jpg", "jpeg", "bmp", "gif", "ico", "png", "tiff", "tif",
                                   "heic"}));
    EXPECT_EQ(&USupportFile::albumMediaExtension(), &USupportFile::albumMediaExtension()) << "built once";
}
