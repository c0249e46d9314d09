// EpubReaderTest.cpp — the package of an unpacked book (metadata, manifest, spine and guide as
// tables), damaged packages, hrefs that would leave the book, the unpacking with hostile entries,
// and the record store: reuse by content, a changed book unpacked again, and a removal that never
// deletes anything outside the book's own folder.
#include "viewers/engine/EpubReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../EpubFixtures.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "TestContainer.h"
#include "viewers/engine/EpubUtil.h"

namespace fs = std::filesystem;

namespace {
// Unpacks `entries` as a book into a new folder of the Epub cache; the folder.
std::string unpacked(const TestContainer& c, const epub_fixtures::Entries& entries, const std::string& name = "book") {
    // The name serves as both the zip's stem and the folder's name, so books unpacked in one test
    // need different names: an existing folder is accepted and a second book would mix with the
    // first. The zip lies in the container's home, outside the cache.
    const std::string zip = (c.home() / (name + ".epub")).string();
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(epub_fixtures::write(zip, entries));
    const std::string folder = FileOpertion::getEpubDirectory() + "/" + name;
    fs::create_directories(folder);
    // The result is ignored on purpose of use: damaged books come through here too, and callers
    // judge by what the reader finds in the folder.
    EpubUtil::unpackBook(zip, folder);
    return folder;
}
}  // namespace

// The container's values can be read straight after construction, while the tables are read only
// after parser() has run.
TEST(EpubReader, ReadsMetadataManifestSpineAndGuideOfAPackageInASubfolder) {
    TestContainer c;
    // The title is passed as escaped XML text and has to come back with the entity resolved, as
    // "Tom & Jerry".
    EpubReader reader(unpacked(c, epub_fixtures::book("Tom &amp; Jerry")));
    EXPECT_EQ(reader.containFullPath(), "OEBPS/content.opf");
    EXPECT_EQ(reader.containMediaType(), "application/oebps-package+xml");
    reader.parser();
    // The whole map is compared, so an extra metadata entry fails the test as surely as a missing
    // one.
    EXPECT_EQ(reader.metadataInfo(),
              (std::map<std::string, std::string>{
                  {"dc:title", "Tom & Jerry"}, {"dc:creator", "Ann Author"}, {"dc:language", "en"}}));
    // The "css" item comes out with an empty media type and is still kept; only the lack of an id
    // drops an item.
    const struct {
        const char* id;
        const char* href;
        const char* type;
    } items[] = {{"c1", "text/one.xhtml", "application/xhtml+xml"},
                 {"c3", "text/deep/three.xhtml", "application/xhtml+xml"},
                 {"css", "style.css", ""}};
    ASSERT_EQ(reader.manifestItemDict().size(), 3u) << "an item without id is left out";
    for (auto& k : items) {
        auto it = reader.manifestItemDict().find(k.id);
        // Has to be an ASSERT, since the lines below dereference the iterator.
        ASSERT_NE(it, reader.manifestItemDict().end()) << k.id;
        EXPECT_EQ(it->second.href, k.href);
        EXPECT_EQ(it->second.id, k.id);
        EXPECT_EQ(it->second.mediaType, k.type);
    }
    // The spine keeps document order and also keeps "missing", an id that the manifest doesn't
    // hold. Code that walks the spine must therefore expect a manifest lookup to find nothing.
    EXPECT_EQ(reader.spalItemList(), (std::vector<std::string>{"c1", "missing", "c3"}));
    ASSERT_EQ(reader.guideList().size(), 2u);
    EXPECT_EQ(reader.guideList()[0].type, "toc");
    EXPECT_EQ(reader.guideList()[0].title, "Contents");
    EXPECT_EQ(reader.guideList()[1].title, "");
    EXPECT_EQ(reader.packageFolder(), reader.folder() + "/OEBPS");
    // An href is resolved against the package's folder, not the book's, and its fragment is cut
    // off: "#p2" does not reach the file path.
    EXPECT_EQ(reader.resolveHref("text/deep/three.xhtml#p2"), reader.folder() + "/OEBPS/text/deep/three.xhtml");
}

TEST(EpubReader, HrefsThatLeaveTheBookAreRefused) {
    TestContainer c;
    EpubReader reader(unpacked(c, epub_fixtures::book()));
    reader.parser();
    // The package lies in OEBPS, one level below the book's folder. So "../img/p.png" climbs to
    // the book's folder and is still inside, while "../../outside.xhtml" climbs one level more and
    // is out. "%2e%2e/%2e%2e/x" is the same climb in escaped form, so the escapes must be undone
    // before the check. An empty href and a bare fragment name no file and are refused as well.
    const struct {
        const char* href;
        bool inside;
    } cases[] = {{"text/one.xhtml", true},
                 {"../img/p.png", true},
                 {"a%20b.xhtml", true},
                 {"../../outside.xhtml", false},
                 {"../../../etc/passwd", false},
                 {"/etc/passwd", false},
                 {"file:///etc/passwd", false},
                 {"http://example.com/", false},
                 {"javascript:alert(1)", false},
                 {"%2e%2e/%2e%2e/x", false},
                 {"", false},
                 {"#frag", false}};
    for (auto& k : cases) EXPECT_EQ(reader.resolveHref(k.href).has_value(), k.inside) << k.href;
}

TEST(EpubReader, DamagedPackagesGiveEmptyTables) {
    TestContainer c;
    // Each book breaks at a later step: no container file, a container that names no package, a
    // package cut off in its XML, a package that isn't there, and a package path that leaves the
    // book.
    const struct {
        const char* name;
        epub_fixtures::Entries entries;
    } cases[] = {
        {"nocontainer", {{"OEBPS/content.opf", epub_fixtures::package("T")}}},
        {"norootfile", {{"META-INF/container.xml", "<container><rootfiles/></container>"}}},
        {"badxml", {{"META-INF/container.xml", epub_fixtures::container("p.opf")}, {"p.opf", "<package><metadata>"}}},
        {"missingpackage", {{"META-INF/container.xml", epub_fixtures::container("nothere.opf")}}},
        {"climbs", {{"META-INF/container.xml", epub_fixtures::container("../outside.opf")}}},
    };
    // A package beside the Epub folder that the "climbs" book tries to read.
    std::ofstream(FileOpertion::getEpubDirectory() + "/outside.opf") << epub_fixtures::package("Stolen");
    // Every table is checked for every book, so one that was half filled before the damage was met
    // would show. The names keep the books in separate folders.
    for (auto& k : cases) {
        EpubReader reader(unpacked(c, k.entries, k.name));
        reader.parser();
        EXPECT_TRUE(reader.metadataInfo().empty()) << k.name;
        EXPECT_TRUE(reader.manifestItemDict().empty()) << k.name;
        EXPECT_TRUE(reader.spalItemList().empty()) << k.name;
        EXPECT_TRUE(reader.guideList().empty()) << k.name;
    }
}

TEST(EpubUnpack, NestedFoldersArriveAndHostileEntriesStayOut) {
    TestContainer c;
    auto entries = epub_fixtures::book();
    // Joined to the book's folder without a check, this name would land in the Epub cache itself,
    // beside the books.
    entries.push_back({"../escaped.txt", "out"});
    entries.push_back({"OEBPS/../../escaped2.txt", "out"});
    const std::string zip = (c.home() / "hostile.epub").string();
    ASSERT_TRUE(epub_fixtures::write(zip, entries));
    const std::string folder = FileOpertion::getEpubDirectory() + "/hostile";
    fs::create_directories(folder);
    platform::Error error;
    // A false result doesn't mean an empty folder: the refused entries are skipped and the good
    // ones are still written, as the next check shows. A caller that wants only complete books has
    // to look at the result.
    EXPECT_FALSE(EpubUtil::unpackBook(zip, folder, &error)) << "an unpack with refused entries is not complete";
    EXPECT_TRUE(fs::exists(folder + "/OEBPS/text/deep/three.xhtml"));
    EXPECT_FALSE(fs::exists(FileOpertion::getEpubDirectory() + "/escaped.txt"));
    EXPECT_FALSE(fs::exists(fs::path(FileOpertion::getEpubDirectory()).parent_path() / "escaped2.txt"));

    // The same book without the added entries unpacks with true, which shows that the false above
    // came from those entries and not from the book.
    const std::string plain = (c.home() / "plain.epub").string();
    ASSERT_TRUE(epub_fixtures::write(plain, epub_fixtures::book()));
    fs::create_directories(folder + "2");
    EXPECT_TRUE(EpubUtil::unpackBook(plain, folder + "2"));
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the unpack reads them.
    std::ofstream(c.home() / "junk.epub") << "not a zip at all";
    fs::create_directories(folder + "3");
    EXPECT_FALSE(EpubUtil::unpackBook((c.home() / "junk.epub").string(), folder + "3", &error));
}

TEST(EpubRecords, ABookIsFoundAgainByItsContentWhereverItLies) {
    TestContainer c;
    const std::string cache = FileOpertion::getEpubDirectory();
    // The two paths differ only in their folder; with the copy below, the content is equal byte
    // for byte.
    const std::string first = (c.home() / "tmp-1" / "novel.epub").string(),
                      second = (c.home() / "tmp-2" / "novel.epub").string();
    fs::create_directories(fs::path(first).parent_path());
    fs::create_directories(fs::path(second).parent_path());
    ASSERT_TRUE(epub_fixtures::write(first, epub_fixtures::book()));
    fs::copy_file(first, second);
    EXPECT_FALSE(EpubUtil::getEpubDirectory(first)) << "nothing recorded yet";
    // An empty folder is enough here, because the record store is tested apart from the unpacking.
    fs::create_directories(cache + "/novel");
    ASSERT_TRUE(EpubUtil::saveEpubDirectory(first, cache + "/novel"));
    // The same bytes at another temporary path find the same folder: no second unpack.
    EXPECT_EQ(EpubUtil::getEpubDirectory(second), cache + "/novel");
    // Both paths share one record, so looking the book up under the second path added nothing.
    EXPECT_EQ(EpubUtil::getAllEpubDictionary().size(), 1u);
    // Folders outside the cache are never recorded.
    EXPECT_FALSE(EpubUtil::saveEpubDirectory(first, c.home().string()));
    // The cache itself is refused too. Removing a record deletes its folder, so a record for the
    // cache would take all the books with it.
    EXPECT_FALSE(EpubUtil::saveEpubDirectory(first, cache));

    // A book in Documents that changes: the old record and its folder go when the new one is saved.
    const std::string docBook = FileUtil::documentDirectory() + "/shelf.epub";
    fs::create_directories(FileUtil::documentDirectory());
    ASSERT_TRUE(epub_fixtures::write(docBook, epub_fixtures::book("First")));
    fs::create_directories(cache + "/shelf");
    ASSERT_TRUE(EpubUtil::saveEpubDirectory(docBook, cache + "/shelf"));
    // Same path, other content: the lookup below must not hand out the folder of the first
    // edition, although its record is still there.
    ASSERT_TRUE(epub_fixtures::write(docBook, epub_fixtures::book("Second edition")));
    EXPECT_FALSE(EpubUtil::getEpubDirectory(docBook)) << "new content, not unpacked yet";
    fs::create_directories(cache + "/shelf 2");
    ASSERT_TRUE(EpubUtil::saveEpubDirectory(docBook, cache + "/shelf 2"));
    EXPECT_FALSE(fs::exists(cache + "/shelf"));
    EXPECT_EQ(EpubUtil::getEpubDirectory(docBook), cache + "/shelf 2");
    // The two records are "novel" and "shelf 2"; the one for "shelf" was replaced, not kept beside
    // the new one.
    EXPECT_EQ(EpubUtil::getAllEpubDictionary().size(), 2u);
    // Removal takes the record and its folder together and leaves the record of "novel" alone.
    EpubUtil::removeEpubItem(docBook);
    EXPECT_FALSE(fs::exists(cache + "/shelf 2"));
    EXPECT_EQ(EpubUtil::getAllEpubDictionary().size(), 1u);
}

TEST(EpubRecords, RemovingARecordNeverLeavesTheBooksOwnFolder) {
    TestContainer c;
    const std::string cache = FileOpertion::getEpubDirectory();
    const std::string book = (c.home() / "b.epub").string();
    ASSERT_TRUE(epub_fixtures::write(book, epub_fixtures::book()));
    // The key is needed to write records by hand below, as saveEpubDirectory refuses folders like
    // these.
    const std::string key = *EpubUtil::bookKey(book);
    // Canaries everywhere a bad record could point.
    fs::create_directories(cache + "/other book");
    std::ofstream(cache + "/other book/keep.txt") << "keep";
    fs::create_directories(FileUtil::documentDirectory() + "/Album");
    std::ofstream(FileUtil::documentDirectory() + "/Album/keep.txt") << "keep";
    fs::create_directories(c.home() / "elsewhere");
    // By its name the link lies in the cache, but its target is outside, so a check of the path's
    // text alone would let it through.
    fs::create_symlink(c.home() / "elsewhere", cache + "/link");
    std::ofstream(c.home() / "elsewhere" / "keep.txt") << "keep";
    // Read against the cache, "", "." and "other book/.." mean the cache itself, ".." and "../.."
    // its parents, "/" the root of the disk, "link" a folder elsewhere, and "a/b" something deeper
    // than one level. None is the plain name of a book's own folder.
    const char* names[] = {"", ".", "..", "../..", "/", "other book/..", "link", "a/b"};
    for (const char* name : names) {
        // The file size is the true one, so the record can be refused only for its path.
        SettingsStore::setRecord(EpubUtil::kEpubDirectoryKey, key,
                                 {{EpubUtil::kRelativePathKey, platform::Value(name)},
                                  {EpubUtil::kFileSizeKey, platform::Value(int64_t(fs::file_size(book)))}});
        EXPECT_FALSE(EpubUtil::getEpubDirectory(book)) << '"' << name << '"';
        EXPECT_TRUE(EpubUtil::getAllEpubDictionary().empty()) << "the bad record is dropped: " << name;
        // Written again because the lookups above have dropped the record; without it the removal
        // would have nothing to act on.
        SettingsStore::setRecord(EpubUtil::kEpubDirectoryKey, key,
                                 {{EpubUtil::kRelativePathKey, platform::Value(name)}});
        EpubUtil::removeEpubItem(book);
        // The kept files and the cache are checked after each name, so the message tells which
        // record did the damage.
        EXPECT_TRUE(fs::exists(cache + "/other book/keep.txt")) << name;
        EXPECT_TRUE(fs::exists(FileUtil::documentDirectory() + "/Album/keep.txt")) << name;
        EXPECT_TRUE(fs::exists(c.home() / "elsewhere" / "keep.txt")) << name;
        EXPECT_TRUE(fs::is_directory(cache)) << name;
    }
}
