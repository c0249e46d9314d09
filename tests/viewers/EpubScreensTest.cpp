// EpubScreensTest.cpp — the EPUB reader's screens: the generated contents page (spine order,
// entries missing from the manifest skipped but counted, escaped title, no link out of the book),
// a book's own catalog.html, a chapter pushed by a tap with its nested references, the links a
// chapter follows, a damaged book, and the unpacked folder reused on reopening.
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/Utils/services/FileOpertion.h"
#include "EpubFixtures.h"
#include "WebScreenFixture.h"
#include "viewers/EpubChapterController.h"
#include "viewers/engine/EpubUtil.h"

using namespace web_test;

namespace {
// Fixture for driving the reader's screens in-process. A test writes a zip, opens it with
// openBook, then reads the parsed page through webOf and linkTexts. Chapters pushed by a tap are
// not returned by any helper: tests take them from nav's top controller after settle(), since a
// tap's effect is looked at only once the loop has run.
class EpubScreensTest : public WebScreenTest {
public:
    // The path is set before the screen is presented. The wait ends once epubreader() is non-null
    // or the limit of 30 is reached, and settle() then lets the remaining work finish, so callers
    // can read the page at once.
    std::shared_ptr<EpubChapterController> openBook(const std::string& path) {
        auto screen = EpubChapterController::instance();
        screen->setFullpath(path);
        screen->setIsCancel(true);
        present(screen);
        driver.runUntil([&] { return screen->epubreader() != nullptr; }, 30);
        settle();
        return screen;
    }
    std::shared_ptr<platform::ui::WebView> webOf(const std::shared_ptr<UWebViewController>& screen) const {
        return screen->defaultWebView();
    }
    std::vector<std::string> linkTexts(const std::shared_ptr<UWebViewController>& screen) const {
        std::vector<std::string> out;
        for (auto& l : webOf(screen)->document().links) out.push_back(l.text);
        return out;
    }
    // Directory iteration has no specified order, so the names are sorted to make the result
    // comparable with a literal list.
    std::vector<std::string> cacheFolders() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(FileOpertion::getEpubDirectory()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};
}  // namespace

TEST_F(EpubScreensTest, GeneratedContentsFollowTheSpineAndStayInsideTheBook) {
    auto entries = epub_fixtures::book("Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;");
    // A fourth spine entry whose href climbs out of the book.
    entries[2].second = epub_fixtures::package("Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;",
                                               R"(<item id="evil" href="../../../../etc/passwd"/>)");
    auto& opf = entries[2].second;
    // package() takes extra manifest items but no extra spine entries, so the spine is patched in
    // the text: the 8 characters of "</spine>" give way to the new itemref and the same closing
    // tag. The spine is now c1, missing, one without idref, c3, evil.
    opf.replace(opf.find("</spine>"), 8, R"(<itemref idref="evil"/></spine>)");
    const std::string book = write("Books/tale.epub", "");
    ASSERT_TRUE(epub_fixtures::write(book, entries));
    auto screen = openBook(book);
    EXPECT_EQ(screen->title(), "tale");
    auto web = webOf(screen);
    EXPECT_EQ(web->document().title, "Tom & <b>Jerry</b>") << "the title is text, not markup";
    // Traced through the spine: c1 is 1, "missing" uses up 2 without a link, the itemref without
    // idref takes no number, c3 is 3, and evil, which climbs out of the book, gets no link.
    EXPECT_EQ(linkTexts(screen), (std::vector<std::string>{"Chapter 1", "Chapter 3"}))
        << "an itemref without idref is no entry; the one missing from the manifest keeps its number";
    ASSERT_EQ(web->document().links.size(), 2u);
    EXPECT_EQ(web->document().links[1].href, "text/deep/three.xhtml");
    EXPECT_EQ(screen->desPath(), FileOpertion::getEpubDirectory() + "/tale");

    // Tapping an entry pushes the chapter, whose relative references resolve beside it.
    ASSERT_TRUE(web->tapLink(1));
    settle();
    auto chapter = std::dynamic_pointer_cast<EpubInterfaceController>(nav->topViewController());
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->fullpath(), screen->desPath() + "/OEBPS/text/deep/three.xhtml");
    // The fixture's chapters have no title element, so the body text is compared. A page that did
    // report a title would yield an empty string here and fail.
    EXPECT_EQ(webOf(chapter)->document().title.empty() ? webOf(chapter)->document().text : "", "Three");
    ASSERT_FALSE(webOf(chapter)->document().media.empty());
    // The source is kept as written in the chapter. From OEBPS/text/deep it points to
    // OEBPS/img/p.png, which the fixture does not pack, so only the reference is checked, not a
    // picture.
    EXPECT_EQ(webOf(chapter)->document().media[0].src, "../../img/p.png");

    // Inside a chapter, a link to another chapter file does nothing.
    nav->popViewController(false);
    settle();
    ASSERT_TRUE(webOf(screen)->tapLink(0));
    settle();
    chapter = std::dynamic_pointer_cast<EpubInterfaceController>(nav->topViewController());
    ASSERT_TRUE(chapter);
    // A followed link could either push another screen or load in place, so both the top
    // controller and the address are compared with their state before the tap.
    const std::string before = webOf(chapter)->currentURL();
    webOf(chapter)->tapLink(0);
    settle();
    EXPECT_EQ(nav->topViewController(), chapter);
    EXPECT_EQ(webOf(chapter)->currentURL(), before);
}

TEST_F(EpubScreensTest, ChaptersRefuseNavigationsThatLeaveTheBook) {
    const std::string book = write("Books/b.epub", "");
    ASSERT_TRUE(epub_fixtures::write(book, epub_fixtures::book()));
    auto screen = openBook(book);
    // This chapter is never presented: it gets only the book folder, and its decision method is
    // called directly with each case.
    auto chapter = EpubInterfaceController::instance();
    chapter->setBookFolder(screen->desPath());
    auto& web = *webOf(screen);
    using ui_t = platform::ui::WebNavigationType;
    // The second address begins with the book's folder as text yet climbs out through "..", so a
    // bare prefix comparison would not be enough. The first and sixth share one address and differ
    // only in type: the book's own file may load, but not through a clicked link.
    const struct {
        std::string url;
        ui_t type;
        bool allowed;
    } cases[] = {
        {platform::URL::fileURLWithPath(screen->desPath() + "/OEBPS/text/one.xhtml").absoluteString(), ui_t::Other,
         true},
        {platform::URL::fileURLWithPath(screen->desPath() + "/../other/x.html").absoluteString(), ui_t::Other, false},
        {"file:///etc/passwd", ui_t::Other, false},
        {"https://example.com/track", ui_t::Other, false},
        {"about:blank", ui_t::Other, false},
        {platform::URL::fileURLWithPath(screen->desPath() + "/OEBPS/text/one.xhtml").absoluteString(),
         ui_t::LinkClicked, false},
        {"javascript:alert(1)", ui_t::LinkClicked, false},
    };
    for (auto& k : cases) EXPECT_EQ(chapter->webViewShouldStartLoad(web, k.url, k.type), k.allowed) << k.url;
}

TEST_F(EpubScreensTest, ABooksOwnCatalogIsItsContentsPage) {
    auto entries = epub_fixtures::book();
    // The catalog sits at the root of the zip, so its link needs the OEBPS/ prefix that the
    // generated page's links, relative to the package's folder, do without.
    entries.push_back({"catalog.html",
                       "<html><head><title>Own list</title></head><body>"
                       "<a href=\"OEBPS/text/one.xhtml\">First chapter</a></body></html>"});
    const std::string book = write("Books/cat.epub", "");
    ASSERT_TRUE(epub_fixtures::write(book, entries));
    auto screen = openBook(book);
    EXPECT_EQ(webOf(screen)->document().title, "Own list");
    EXPECT_EQ(linkTexts(screen), (std::vector<std::string>{"First chapter"}));
    ASSERT_TRUE(webOf(screen)->tapLink(0));
    settle();
    auto chapter = std::dynamic_pointer_cast<EpubInterfaceController>(nav->topViewController());
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->fullpath(), screen->desPath() + "/OEBPS/text/one.xhtml");
}

TEST_F(EpubScreensTest, AnUnpackedBookIsReusedAndADamagedOneLeavesNothing) {
    const std::string book = write("Books/again.epub", "");
    ASSERT_TRUE(epub_fixtures::write(book, epub_fixtures::book()));
    auto first = openBook(book);
    const std::string folder = first->desPath();
    root->dismissViewController(false);
    settle();
    // A temporary copy of the same book elsewhere (as an archive entry would be) finds the folder.
    const std::string copy = (fs::path(docs).parent_path() / "tmp" / "again.epub").string();
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(book, copy, fs::copy_options::overwrite_existing);
    auto second = openBook(copy);
    // The copy has the same file name and bytes but another directory, so the folder does not
    // depend on where the book lies.
    EXPECT_EQ(second->desPath(), folder);
    EXPECT_EQ(cacheFolders(), (std::vector<std::string>{"again"}));
    root->dismissViewController(false);
    settle();

    const std::string broken = write("Books/broken.epub", "this is no zip");
    auto screen = openBook(broken);
    EXPECT_TRUE(webOf(screen)->document().links.empty());
    EXPECT_NE(screenText().find("damaged"), std::string::npos) << screenText();
    // The one record is that of "again", opened twice from two paths; the broken file adds none.
    EXPECT_EQ(EpubUtil::getAllEpubDictionary().size(), 1u) << "only the complete unpack is recorded";
    root->dismissViewController(false);
    // The test's own shared pointers would keep the screens alive after the dismissal, so they are
    // dropped and the loop settled before the folders are listed.
    nav.reset();
    screen.reset();
    settle();
    EXPECT_EQ(cacheFolders(), (std::vector<std::string>{"again"}));
}
