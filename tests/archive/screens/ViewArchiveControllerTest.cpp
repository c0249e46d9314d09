// The archive browser as a user meets it: "View File" on an archive in the browser shows its top
// level, folders push screens on the same tree, a text entry opens through the editor as a
// temporary copy, "Extract" takes the selection (or, with none, everything and then closes), the
// names are listed again in another character set, and names without the UTF-8 flag are read in
// the DOS code page unless they are plainly in another charset.
#include "TestFiles.h"
#include "archive/screens/ViewArchiveController.h"

#include "../../browser/BrowserScreenFixture.h"
#include "../ArchiveFixtures.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "OpenCounter.h"
#include "ZipFixtures.h"
#include "app/preferences/PickSystemLanguage.h"
#include "archive/core/ZipBase.h"
#include "platform/foundation/NotificationCenter.h"

using namespace browser_test;

namespace {

// An editor that records what it was asked to open and what the file held then.
struct FakeEditor : IBrowserEditorService {
    std::vector<EditorRequest> requests;
    std::vector<std::string> texts;
    std::shared_ptr<platform::ui::ViewController> createEditor(const EditorRequest& r) override {
        requests.push_back(r);
        texts.push_back(fixtures::readText(r.path));
        return std::make_shared<platform::ui::ViewController>();
    }
};

class ArchiveScreenTest : public BrowserScreenTest {
public:
    void SetUp() override {
        BrowserScreenTest::SetUp();
        workIn("Files");
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
        BrowserServices::setEditor(editor);
    }
    void makeZip(const std::string& zipName) {
        const fs::path work = fs::path(FileUtil::documentDirectory()).parent_path() / "zipwork";
        for (auto [rel, text] : std::vector<std::pair<std::string, std::string>>{
                 {"docs/a.txt", "alpha"}, {"docs/b.txt", "beta"}, {"docs/c.txt", "gamma"}, {"top.txt", "top"}}) {
            fs::create_directories((work / rel).parent_path());
            std::ofstream(work / rel) << text;
        }
        ASSERT_TRUE(ZipBase::zipFilesWithParentRelative({(work / "docs").string(), (work / "top.txt").string()},
                                                        nullptr, path(zipName)));
    }
    // "View File" on the archive: the archive screen, listed.
    std::shared_ptr<ViewArchiveController> view(const std::string& archive) {
        EXPECT_TRUE(tapItem(archive)) << driver.dumpScreen();
        EXPECT_TRUE(answer(FileBundleLocalizedString("View File"))) << driver.dumpScreen();
        auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(screen->presentedViewController());
        if (!nav) return nullptr;
        archiveNav = nav;
        auto shown = std::dynamic_pointer_cast<ViewArchiveController>(nav->topViewController());
        EXPECT_TRUE(driver.runUntil(
            [&] {
                return shown && !shown->isExecuting() && !shown->sectionsArray().empty() &&
                       !shown->sectionsArray()[0].empty();
            },
            30))
            << driver.dumpScreen();
        return shown;
    }
    std::shared_ptr<ViewArchiveController> archiveTop() const {
        return std::dynamic_pointer_cast<ViewArchiveController>(archiveNav->topViewController());
    }
    std::vector<std::string> rowNames() const {
        std::vector<std::string> out;
        auto s = archiveTop();
        if (!s || s->sectionsArray().empty()) return out;
        for (auto& key : s->sectionsArray()[0]) out.push_back(s->getTextLabelText(key));
        return out;
    }
    bool tapEntry(const std::string& name) {
        auto names = rowNames();
        auto at = std::find(names.begin(), names.end(), name);
        if (at == names.end()) return false;
        bool ok = driver.tapRow(0, at - names.begin());
        driver.pump();
        return ok;
    }
    bool archiveIdle() {
        return driver.runUntil([&] { return !archiveTop() || !archiveTop()->isExecuting(); }, 30);
    }

    std::shared_ptr<FakeEditor> editor = std::make_shared<FakeEditor>();
    std::shared_ptr<platform::ui::NavigationController> archiveNav;
};

}  // namespace

TEST_F(ArchiveScreenTest, FoldersPushAndATextEntryOpensAsATemporaryCopy) {
    makeZip("browse.zip");
    show();
    auto root = view("browse.zip");
    ASSERT_TRUE(root) << driver.dumpScreen();
    EXPECT_TRUE(root->isRootScreen());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"docs", "top.txt"}));
    EXPECT_EQ(root->archiveTitle(), "browse.zip-" + std::to_string(root->entry()->totalNumber()));
    const std::string dump = driver.dumpScreen();
    EXPECT_NE(dump.find("(3 " + FileBundleLocalizedString("items") + ")"), std::string::npos) << dump;

    ASSERT_TRUE(tapEntry("docs"));
    auto folder = archiveTop();
    ASSERT_NE(folder, root);
    EXPECT_FALSE(folder->isRootScreen());
    EXPECT_EQ(folder->archiveTitle(), "docs-3");
    const auto inside = rowNames();  // in the archive's order
    EXPECT_EQ(std::set<std::string>(inside.begin(), inside.end()), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));

    ASSERT_TRUE(tapEntry("b.txt"));
    ASSERT_TRUE(driver.runUntil([&] { return !editor->requests.empty(); }, 30)) << driver.dumpScreen();
    EXPECT_TRUE(editor->requests[0].isOnline);
    EXPECT_EQ(editor->texts[0], "beta");
    EXPECT_EQ(FileUtil::getFileName(editor->requests[0].path), "b.txt");
    // Nothing was placed in Documents by viewing.
    EXPECT_EQ(fixtures::pathsBelow(docs), (std::set<std::string>{"browse.zip"}));
}

TEST_F(ArchiveScreenTest, ExtractTakesTheSelectionOrEverythingAndThenCloses) {
    makeZip("browse.zip");
    show();
    auto root = view("browse.zip");
    ASSERT_TRUE(root);
    ASSERT_TRUE(driver.tapBarItem("Edit")) << driver.dumpScreen();
    ASSERT_TRUE(tapEntry("top.txt"));
    ASSERT_TRUE(driver.tapBarItem(FileBundleLocalizedString("Extract"))) << driver.dumpScreen();
    ASSERT_TRUE(archiveIdle());
    EXPECT_EQ(fixtures::readText(path("top.txt")), "top");
    EXPECT_EQ(screen->presentedViewController(), archiveNav) << "a partial extraction keeps the screen";

    // Nothing selected: the whole archive, into a folder named after it, and the screen closes.
    ASSERT_TRUE(driver.tapBarItem(FileBundleLocalizedString("Extract"))) << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return !screen->presentedViewController(); }, 30)) << driver.dumpScreen();
    EXPECT_EQ(fixtures::pathsBelow(path("browse")),
              (std::set<std::string>{"docs", "docs/a.txt", "docs/b.txt", "docs/c.txt", "top.txt"}));
}

// A selection of many entries is extracted in one pass over the archive: each chosen entry is
// read where the listing found it, so the archive is opened once for all of them, not once (and
// its directory read from the start) for each.
TEST_F(ArchiveScreenTest, ASelectionOfManyEntriesOpensTheArchiveOnce) {
    constexpr int kEntries = 300;
    const fs::path work = fs::path(FileUtil::documentDirectory()).parent_path() / "manywork";
    for (int i = 0; i < kEntries; ++i)
        fixtures::writeText(work / "m" / ("f" + std::to_string(i) + ".txt"), "entry " + std::to_string(i));
    ASSERT_TRUE(ZipBase::zipFilesWithParentRelative({(work / "m").string()}, nullptr, path("many.zip")));
    show();
    ASSERT_TRUE(view("many.zip"));
    ASSERT_TRUE(tapEntry("m"));
    ASSERT_TRUE(archiveIdle());
    ASSERT_TRUE(driver.tapBarItem("Edit")) << driver.dumpScreen();
    ASSERT_TRUE(driver.tapBarItem("SelectAll.png")) << driver.dumpScreen();
    fixtures::OpenCounter opens(path("many.zip"));
    ASSERT_TRUE(opens.watching());
    ASSERT_TRUE(driver.tapBarItem(FileBundleLocalizedString("Extract"))) << driver.dumpScreen();
    ASSERT_TRUE(archiveIdle());
    // The entries of the folder shown go into a folder of its name beside the archive.
    int extracted = 0;
    for (int i = 0; i < kEntries; ++i)
        extracted += fixtures::readText(path("m/f" + std::to_string(i) + ".txt")) == "entry " + std::to_string(i);
    EXPECT_EQ(extracted, kEntries);
    EXPECT_LE(opens.opens(), 3u);
}

TEST_F(ArchiveScreenTest, ANewEncodingListsTheNamesAgain) {
    fs::copy_file(archive_fixtures::path("sjis.zip"), path("sjis.zip"));
    show();
    auto root = view("sjis.zip");
    ASSERT_TRUE(root);
    auto names = rowNames();
    const std::set<std::string> japanese(names.begin(), names.end());
    EXPECT_TRUE(japanese.count("日本語のファイル名.txt")) << testing::PrintToString(names);

    for (const char* encoding : {"windows-1252", "Shift_JIS"}) {
        EncodingUtil::saveFileEncoding(path("sjis.zip"), encoding);
        platform::NotificationCenter::defaultCenter().postNotification(PickSystemLanguage::kEncodingChangeNotification,
                                                                       std::string(encoding));
        driver.pump();
        ASSERT_TRUE(archiveIdle());
        names = rowNames();
        const std::set<std::string> now(names.begin(), names.end());
        if (std::string(encoding) == "Shift_JIS") {
            EXPECT_EQ(now, japanese);
        } else {
            EXPECT_FALSE(now.count("日本語のファイル名.txt")) << testing::PrintToString(names);
            EXPECT_EQ(now.size(), japanese.size());
        }
    }
}

TEST_F(ArchiveScreenTest, NamesWithoutTheUtf8FlagAreReadAsTheDosCodePageUnlessPlainlyAnotherCharset) {
    struct Case {
        const char* archive;
        std::vector<std::string> raw;  // the names as stored, the UTF-8 flag unset
        std::set<std::string> shown;
    };
    const Case cases[] = {
        {"dos.zip",
         {"M\x81ller Stra\xe1"
          "e.txt",
          "Gr\x94\xe1"
          "e/\x9a"
          "bersicht.txt",
          "Caf\x82 cr\x8a"
          "me.doc"},
         {"Müller Straße.txt", "Größe", "Café crème.doc"}},
        {"cyrillic.zip",
         {"\xce\xf2\xf7\xb8\xf2 \xee \xf0\xe0\xe1\xee\xf2\xe5 \xe7\xe0 \xef\xf0\xee\xf8\xeb\xfb\xe9 \xe3\xee\xe4.txt"},
         {"Отчёт о работе за прошлый год.txt"}},
        {"unflagged-utf8.zip",
         {"M\xc3\xbcller Stra\xc3\x9f"
          "e.txt"},
         {"Müller Straße.txt"}},
        {"ascii.zip", {"plain/name.txt", "readme.txt"}, {"plain", "readme.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& name : c.raw) entries.emplace_back(name, "x");
        ASSERT_TRUE(fixtures::writeStoredZip(path(c.archive), entries));
        show();
        ASSERT_TRUE(view(c.archive));
        const auto names = rowNames();
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.shown);
    }
    // Names the detector knows with confidence keep their charset.
    fs::copy_file(archive_fixtures::path("sjis.zip"), path("sjis.zip"));
    show();
    ASSERT_TRUE(view("sjis.zip"));
    const auto names = rowNames();
    EXPECT_TRUE(std::set<std::string>(names.begin(), names.end()).count("日本語のファイル名.txt"))
        << testing::PrintToString(names);
}

TEST_F(ArchiveScreenTest, ExtractAsTakesTheWholeArchiveFromTheRootAndTheSelectionFromAFolder) {
    makeZip("pick.zip");
    folder("dest/inner");
    show();
    // "Extract As..." chooses a folder in the picker; it answers where the extraction went.
    auto extractAs = [&](const std::vector<std::string>& folders) {
        EXPECT_TRUE(driver.tapBarItem("Action")) << driver.dumpScreen();
        EXPECT_TRUE(answer(FileBundleLocalizedString("Extract As..."))) << driver.dumpScreen();
        for (const auto& f : folders) {
            EXPECT_TRUE(driver.tapRowWithText(f)) << driver.dumpScreen();
            driver.pump();
        }
        EXPECT_TRUE(driver.tapBarItem("Done")) << driver.dumpScreen();
    };

    // On the root screen the whole archive goes, though a row is selected, and the screen closes.
    ASSERT_TRUE(view("pick.zip"));
    ASSERT_TRUE(driver.tapBarItem("Edit")) << driver.dumpScreen();
    ASSERT_TRUE(tapEntry("top.txt"));
    extractAs({"Files", "dest", "inner"});
    ASSERT_TRUE(driver.runUntil([&] { return !screen->presentedViewController(); }, 30)) << driver.dumpScreen();
    EXPECT_EQ(fixtures::pathsBelow(path("dest/inner/pick")),
              (std::set<std::string>{"docs", "docs/a.txt", "docs/b.txt", "docs/c.txt", "top.txt"}));
    EXPECT_FALSE(exists(path("dest/inner/top.txt")));

    // On a folder's screen, the selection.
    ASSERT_TRUE(view("pick.zip"));
    ASSERT_TRUE(tapEntry("docs"));
    ASSERT_TRUE(driver.tapBarItem("Edit")) << driver.dumpScreen();
    ASSERT_TRUE(tapEntry("b.txt"));
    extractAs({"Files", "dest"});
    ASSERT_TRUE(archiveIdle());
    EXPECT_EQ(fixtures::readText(path("dest/b.txt")), "beta");
    EXPECT_EQ(fixtures::pathsBelow(path("dest")).count("a.txt"), 0u);
    EXPECT_EQ(screen->presentedViewController(), archiveNav) << "a partial extraction keeps the screen";
}

// The overlay's Cancel stops an "Extract As..." while it starts; the folder chosen for it is
// forgotten, so the next plain "Extract" puts the archive beside itself.
TEST_F(ArchiveScreenTest, ACancelledExtractAsLeavesNoDestinationBehind) {
    makeZip("pick.zip");
    folder("dest");
    show();
    ASSERT_TRUE(tapItem("pick.zip")) << driver.dumpScreen();
    ASSERT_TRUE(answer(FileBundleLocalizedString("Extract As..."))) << driver.dumpScreen();
    for (const char* f : {"Files", "dest"}) {
        ASSERT_TRUE(driver.tapRowWithText(f)) << driver.dumpScreen();
        driver.pump();
    }
    ASSERT_TRUE(driver.tapBarItem("Done")) << driver.dumpScreen();
    // The job shows its overlay first and waits for it: the job cannot have ended yet.
    ASSERT_TRUE(driver.runUntil([&] { return screen->isSearching(); }, 30)) << driver.dumpScreen();
    ASSERT_TRUE(driver.tapButton(BasicLocalizedString("Cancel")) ||
                driver.tapButton(FileBundleLocalizedString("Cancel")))
        << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return !screen->isExecuting() && !screen->isSearching(); }, 30))
        << "the stopped job ends its way and its overlay goes\n"
        << driver.dumpScreen();

    ASSERT_TRUE(tapItem("pick.zip")) << driver.dumpScreen();
    ASSERT_TRUE(answer(FileBundleLocalizedString("Extract"))) << driver.dumpScreen();
    ASSERT_TRUE(driver.runUntil([&] { return exists(path("pick/top.txt")) || exists(path("dest/pick/top.txt")); }, 30))
        << driver.dumpScreen();
    EXPECT_TRUE(exists(path("pick/top.txt"))) << "beside the archive";
    EXPECT_EQ(fixtures::pathsBelow(path("dest")), std::set<std::string>{})
        << "not in the folder of the cancelled choice";
}
