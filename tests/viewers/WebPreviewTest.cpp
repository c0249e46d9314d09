// WebPreviewTest.cpp — the web preview as the browser opens it: each kind of file (typed text in
// its encoding, escaped source, office documents, media through the player page, the size limit),
// the text settings remembered per file and per type, bookmarks, the link policy, paging among
// sibling files, and what closing writes.
#include <filesystem>

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "WebScreenFixture.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"
#include "viewers/ViewersBrowserService.h"
#include "viewers/WebViewPreviewController.h"

using namespace web_test;
namespace ui = platform::ui;

namespace {

// Fixture for the web preview tests. A test calls open(), acts through tapItem() or the preview
// itself, and calls close() when it needs what closing writes. The helpers web(), style() and
// tapItem() look at the screen last opened, which open() keeps in preview, so they need an earlier
// open().
class WebPreviewTest : public WebScreenTest {
public:
    // Builds the request the browser would hand over, has the browser service turn it into a
    // screen and presents it. The tests read the document right after the call, so the page must
    // be loaded by the time this returns. The cast is checked with EXPECT because ASSERT can't be
    // used in a function that returns a value.
    std::shared_ptr<WebViewPreviewController> open(const std::string& file, std::vector<std::string> files = {},
                                                   uint64_t index = 0, bool bookmark = false, bool server = false) {
        WebPreviewRequest request;
        request.path = file;
        // With no siblings given, the file becomes its own list of one, which fits the default
        // index 0.
        request.files = files.empty() ? std::vector<std::string>{file} : std::move(files);
        request.currentIndex = index;
        request.isLoadFromBookMark = bookmark;
        request.isConnectedServer = server;
        auto screen =
            std::dynamic_pointer_cast<WebViewPreviewController>(ViewersBrowserService().createWebPreview(request));
        EXPECT_TRUE(screen);
        preview = screen;
        present(screen);
        return screen;
    }
    // Closes the screen as a user does and checks that the root is on top again, so the next
    // open() starts from the same place. A failed ASSERT here leaves only this helper; the calling
    // test goes on.
    void close() {
        ASSERT_TRUE(driver.tapBarItem("Cancel")) << screenText();
        driver.advance(1);
        ASSERT_EQ(driver.topViewController(), root);
    }
    // Dereferences preview, so it must not be called before open() or after preview.reset().
    std::shared_ptr<ui::WebView> web() const { return preview->defaultWebView(); }
    std::string style(const std::string& property) const { return web()->bodyStyle(property); }
    // Settles after the tap so the caller can check the page at once. The result says whether the
    // tap succeeded, not whether the page changed.
    bool tapItem(const std::string& picture) {
        bool ok = driver.tapBarItem(picture);
        settle();
        return ok;
    }
    std::shared_ptr<WebViewPreviewController> preview;
};

}  // namespace

TEST_F(WebPreviewTest, AnHtmlFileOpensWithItsTitleAndTheEncodingButton) {
    const std::string file =
        write("Pages/index.html", "<html><head><title>Welcome</title></head><body><p>Hello there</p></body></html>");
    // Two titles are in play: the bar shows the file's name, while the web view carries the title
    // from the markup.
    auto screen = open(file);
    EXPECT_EQ(screen->title(), "index.html");
    EXPECT_EQ(web()->document().title, "Welcome");
    EXPECT_EQ(screen->mimeType(), "text/html");
    EXPECT_EQ(screen->loadType(), UWebViewController::kLoadFileData);
    EXPECT_EQ(screen->sizeZoomType(), 0);
    EXPECT_TRUE(screen->isSuccessLoaded());
    const std::string dump = screenText();
    EXPECT_NE(dump.find("Nav: [Cancel] \"index.html\" [Encoding]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("WebView \"Welcome\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("| Hello there"), std::string::npos) << dump;
}

TEST_F(WebPreviewTest, TextSizeStepsAreRememberedForTheFileAndRestored) {
    const std::string file = write("notes.txt", "some notes\n");
    open(file);
    // Each tap adds 10 to the starting 100, so two taps give 120 percent and zoom 1.2.
    ASSERT_TRUE(tapItem("Enlarge.png"));
    ASSERT_TRUE(tapItem("Enlarge.png"));
    EXPECT_EQ(style("webkitTextSizeAdjust"), "120%");
    EXPECT_EQ(style("zoom"), "1.2") << "plain text steps text size and zoom together";
    EXPECT_NE(screenText().find("> text 120% zoom 1.2"), std::string::npos) << screenText();
    close();
    // The record is looked up only after close(), since closing is what writes it.
    auto record = UWebViewUtil::getLastOpenByPath(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at(CommonUtil::kRecordFontSizeKey).integerValue(), 120);
    EXPECT_DOUBLE_EQ(record->at(CommonUtil::kRecordZoomKey).doubleValue(), 1.2);

    // The same path opened again must start at 120, both in the screen's own number and in the
    // styles put on the page.
    auto again = open(file);
    EXPECT_EQ(again->textFontSize(), 120);
    EXPECT_EQ(style("webkitTextSizeAdjust"), "120%");
    EXPECT_EQ(style("zoom"), "1.2");
}

TEST_F(WebPreviewTest, ABookmarkKeepsTheReadingPlaceAndABookmarkOpenRestoresIt) {
    std::string text;
    // Three hundred lines make the page tall enough for the offset of 400 used below.
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
    const std::string file = write("long.txt", text);
    open(file);
    // One step down, 100 to 90, gives the bookmark a size that can't be mistaken for the default.
    ASSERT_TRUE(tapItem("Decrease.png"));
    preview->scrollTo(400);
    ASSERT_TRUE(tapItem("NewBookmark.png"));
    EXPECT_NE(screenText().find("Bookmark added."), std::string::npos) << screenText();
    auto record = CommonUtil::getBookMarkByPath(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at(CommonUtil::kRecordFontSizeKey).integerValue(), 90);
    EXPECT_EQ(record->at(CommonUtil::kRecordScrollYKey).integerValue(), 400);
    close();
    // This competing record with size 150 is written after the bookmark, so a bookmark open that
    // preferred the newest record would show 150% instead of 90%.
    UWebViewUtil::saveLastOpenPath(file, 150, 0, std::nullopt);  // a later reading elsewhere

    open(file, {}, 0, /*bookmark=*/true);
    EXPECT_EQ(style("webkitTextSizeAdjust"), "90%") << "the bookmark, not the last-open record";
    EXPECT_EQ(preview->currentOffsetY(), 400);
}

TEST_F(WebPreviewTest, ClosingWritesTheLastOpenRecordOnlyForFilesOfTheFolderTree) {
    // Only the open that is neither from a bookmark nor from a server leaves a last-open record.
    struct Case {
        bool bookmark, server, written;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case keeps one case's record from answering for the next.
        const std::string file = write("c" + std::to_string(n++) + ".txt", "text");
        open(file, {}, 0, c.bookmark, c.server);
        // The bookmark button depends on the server flag alone: a file opened from a bookmark
        // still has it.
        EXPECT_EQ(screenText().find("NewBookmark.png") != std::string::npos, !c.server) << "no bookmark for a copy";
        close();
        EXPECT_EQ(UWebViewUtil::getLastOpenByPath(file).has_value(), c.written) << c.bookmark << c.server;
    }
    // Closing while the page still loads writes nothing at all.
    const std::string file = write("loading.html", "<p>text</p>");
    // The screen is put up by hand here, because open() returns only once the page has loaded and
    // this case needs it still loading.
    WebPreviewRequest request{file, {file}, 0, false, false};
    preview = std::dynamic_pointer_cast<WebViewPreviewController>(ViewersBrowserService().createWebPreview(request));
    nav = ui::NavigationController::create(preview);
    root->presentViewController(nav, false);
    // Asking for the view is what builds it and starts the load, as the next check confirms.
    preview->view();
    ASSERT_TRUE(anyLoading()) << "the page is still on its way";
    // Called directly and with no settling before it, so that the screen closes while the load is
    // still running.
    preview->cancelAct();
    settle();
    EXPECT_FALSE(UWebViewUtil::getLastOpenByPath(file));
    // The settings of the type must stay unwritten too, not just the record of this file.
    EXPECT_FALSE(CommonUtil::getWebViewFontSize("text/html"));
}

TEST_F(WebPreviewTest, TextSettingsAreKeptPerTypeButNeverForPictures) {
    // Two files of one type: the first sets the size, the second has no record and shows what the
    // type remembers.
    const std::string first = write("one.txt", "one"), second = write("two.txt", "two");
    open(first);
    ASSERT_TRUE(tapItem("Enlarge.png"));
    ASSERT_TRUE(tapItem("Enlarge.png"));
    ASSERT_TRUE(tapItem("Enlarge.png"));
    close();
    // Three steps from 100 give 130, stored under the MIME type when the first file closes.
    auto settings = CommonUtil::getWebViewFontSize("text/plain");
    ASSERT_TRUE(settings);
    EXPECT_DOUBLE_EQ(settings->at(CommonUtil::kWebViewFontSizeRecordKey).doubleValue(), 130);
    open(second);
    EXPECT_EQ(style("webkitTextSizeAdjust"), "130%") << "a file without its own record takes its type's";
    EXPECT_EQ(style("zoom"), "1.3");
    close();

    // The picture screen is made without the browser service and given its type by hand. Saving is
    // then called directly, so that the type is what decides whether anything is kept.
    preview.reset();
    auto screen = WebViewPreviewController::createWebViewPreviewController();
    screen->setFullpath(write("p.png", "x"));
    present(screen);
    screen->setMimeType("image/png");
    screen->saveTextInfoToUserInfo();
    EXPECT_FALSE(CommonUtil::getWebViewFontSize("image/png"));
}

TEST_F(WebPreviewTest, PlainTextInTheRememberedEncodingAndReadAgainWhenItChanges) {
    // "Привет" in windows-1251.
    const std::string file = write("ru.txt", "\xcf\xf0\xe8\xe2\xe5\xf2");
    // Saved before the file is opened, because the first read already has to use it: the six bytes
    // become six Cyrillic letters.
    EncodingUtil::saveFileEncoding(file, "windows-1251");
    open(file);
    EXPECT_EQ(web()->document().text, "Привет");
    // The new encoding is stored before the notification goes out, so the reading it sets off
    // finds the new choice.
    EncodingUtil::saveFileEncoding(file, "ISO-8859-1");
    platform::NotificationCenter::defaultCenter().postNotification(UWebViewController::kEncodingChangeNotification);
    settle();
    // The same six bytes are now one character each, and each takes two bytes in UTF-8: 0xcf
    // becomes U+00CF, written c3 8f.
    EXPECT_EQ(web()->document().text, "\xc3\x8f\xc3\xb0\xc3\xa8\xc3\xa2\xc3\xa5\xc3\xb2") << "read anew as Latin-1";
}

TEST_F(WebPreviewTest, SourceFilesShowEscapedTextAmpersandsIncluded) {
    // The sample holds an entity, a tag, a newline and a tab. Spaces come out as no-break spaces,
    // the tab as four of them, and the newline as a line break.
    const std::string file = write("site.css", "a &lt; b <tag>\n\tx & y");
    auto screen = open(file);
    EXPECT_EQ(screen->loadType(), UWebViewController::kLoadSource);
    // Zoom type 1 means that a step changes the text size and leaves the zoom unset, as the last
    // check of this test shows.
    EXPECT_EQ(screen->sizeZoomType(), 1);
    EXPECT_NE(screenText().find("[Encoding]"), std::string::npos);
    const std::string nbsp = "\u00a0";
    EXPECT_EQ(web()->document().text, "a" + nbsp + "&lt;" + nbsp + "b" + nbsp + "<tag>\n" + nbsp + nbsp + nbsp + nbsp +
                                          "x" + nbsp + "&" + nbsp + "y")
        << "a file holding \"&lt;\" shows it as written";
    ASSERT_TRUE(tapItem("Enlarge.png"));
    EXPECT_EQ(style("zoom"), "") << "source text steps the text size only";
}

// The page of a long source text, made on the reading job a slice at a time, is the page of the
// whole text, its slices cut wherever they fall; on a job told to stop, there is none.
TEST(WebPreviewSourcePage, ALongTextIsEscapedWholeUnlessItsJobIsToldToStop) {
    // The unit is seven bytes long, so slices of a power-of-two size would cut it at a different
    // place from one slice to the next, inside and between the characters to be escaped.
    const std::string unit = "<a> &\t\n";
    const std::string shown = "&lt;a&gt;&nbsp;&amp;&nbsp;&nbsp;&nbsp;&nbsp;<br/>";
    // Text and expected page grow together until the text reaches 3 MiB: 449,390 units, or
    // 3,145,730 bytes.
    std::string text, page;
    while (text.size() < (size_t(3) << 20)) text += unit, page += shown;
    // Makes the page on a job of its own, because the stop is a flag on the running thread. The
    // lambda writes to a local by reference, so the wait has to finish before the function
    // returns.
    const auto pageOnAJob = [&](bool toldToStop) {
        // A filler that isn't empty tells a job that never ran apart from one that returned an
        // empty page.
        std::string made = "(not made)";
        platform::JobOwner jobs("page");
        const auto job = jobs.start([&] {
            // The job cancels itself before the page is begun, so the outcome doesn't depend on
            // the timing of two threads.
            if (toldToStop) platform::Thread::current()->cancel();
            made = WebViewPreviewController::sourcePage(text);
        });
        EXPECT_TRUE(job->waitUntilFinished(30));
        return made;
    };
    // Compared whole, shown by their sizes: a failure would print megabytes.
    const std::string whole = pageOnAJob(false);
    EXPECT_TRUE(whole == page) << "the page of the whole text: " << whole.size() << " bytes, not " << page.size();
    EXPECT_EQ(pageOnAJob(true).size(), 0u) << "a page made after the stop";
}

TEST_F(WebPreviewTest, SourceFilesShowTheirQuotesAsWritten) {
    // The entity in the file must not turn into a quote: its ampersand has to be escaped, or the
    // page would show '"' where the file says '&quot;'.
    open(write("quotes.css", "a[title=\"x\"]{content:'&quot;'}"));
    EXPECT_EQ(web()->document().text, "a[title=\"x\"]{content:'&quot;'}");
}

TEST_F(WebPreviewTest, MediaPlayThroughThePlayerPageWithTheirPathEscaped) {
    // The name holds both kinds of quote and a tag, the characters that could end an attribute or
    // start an element in the player page.
    const std::string file = write("Clips/it's <b>\"live\"</b>.mp4", "not really a movie");
    auto screen = open(file);
    // An ASSERT, since the next checks index the first entry.
    ASSERT_EQ(web()->document().media.size(), 1u) << web()->document().text;
    EXPECT_EQ(web()->document().media[0].tag, "video");
    EXPECT_EQ(web()->document().media[0].src, "file://" + file) << "the whole path, no tag of it in the page";
    // Any piece of the name that broke out of the attribute would show up as text here.
    EXPECT_EQ(web()->document().text, "");
    EXPECT_EQ(screen->loadType(), UWebViewController::kLoadRequest) << "media keep the earlier load type";
}

TEST_F(WebPreviewTest, FilesOverTheLimitShowNotSupportedUnreadExceptMedia) {
    const std::string big = write("big.html", "<title>Big</title>");
    // Grows the file to one byte past the limit without writing that much, while its start stays
    // valid HTML that would have yielded a type had it been read.
    std::filesystem::resize_file(big, WebViewPreviewController::kMaxFileSize + 1);
    auto screen = open(big);
    EXPECT_EQ(screen->loadType(), UWebViewController::kLoadNotSupported);
    EXPECT_NE(screenText().find("| This file type is not supported."), std::string::npos) << screenText();
    EXPECT_TRUE(screen->mimeType().empty()) << "the file was not looked into";
    ASSERT_TRUE(tapItem("Action"));
    const auto sheet = driver.topAlert();
    ASSERT_TRUE(sheet);
    // Looks through every button, as the sheet itself still opens for such a page but must not
    // offer printing.
    for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) EXPECT_NE(sheet->buttonTitleAtIndex(i), "Print");
    // The sheet has to go before close() can tap the Cancel of the bar beneath it.
    ASSERT_TRUE(driver.answerAlert("Cancel"));
    close();
    EXPECT_FALSE(UWebViewUtil::getLastOpenByPath(big)) << "a Not Supported page keeps nothing";

    const std::string movie = write("big.mp4", "");
    // An empty file stretched to 60 MiB: media are handed to the player page by path, so size
    // doesn't turn them away.
    std::filesystem::resize_file(movie, 60ull << 20);
    open(movie);
    ASSERT_EQ(web()->document().media.size(), 1u);
    EXPECT_EQ(web()->document().media[0].tag, "video");
}

TEST_F(WebPreviewTest, OfficeDocumentsShowTheirTextOrANotice) {
    // The font table's "Arial;" must not appear in the text, and \par becomes the newline between
    // the two lines.
    const std::string rtf = write("memo.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Memo\par second line})");
    auto screen = open(rtf);
    EXPECT_EQ(screen->loadType(), UWebViewController::kLoadRequest);
    EXPECT_EQ(screen->sizeZoomType(), 1);
    EXPECT_EQ(web()->document().text, "Memo\nsecond line");
    close();
    // The length is given because the data ends in two zero bytes; without it the string would
    // stop at the first of them, after eight bytes.
    open(write("old.doc", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0", 10)));
    EXPECT_NE(screenText().find("| The text of this document cannot be shown here."), std::string::npos)
        << screenText();
}

TEST_F(WebPreviewTest, PreviousAndNextPageThroughTheSiblingFiles) {
    // The middle file is opened, so that both directions are possible at the start.
    const std::vector<std::string> files = {write("a.txt", "first"), write("b.txt", "second"), write("c.txt", "third")};
    auto screen = open(files[1], files, 1);
    // Finds a toolbar button by its tag. A button that isn't there counts as disabled, so only the
    // EXPECT_TRUE checks prove that it exists.
    auto enabled = [&](int64_t tag) {
        for (auto& item : preview->toolbarItems())
            if (item->tag() == tag) return item->isEnabled();
        return false;
    };
    EXPECT_TRUE(enabled(WebViewPreviewController::kRewindTag));
    EXPECT_TRUE(enabled(WebViewPreviewController::kForwardTag));
    ASSERT_TRUE(tapItem("forwardWeb.png"));
    // Paging swaps the file inside the same screen, so the pointer from open() stays good and its
    // title changes.
    EXPECT_EQ(screen->title(), "c.txt");
    EXPECT_EQ(web()->document().text, "third");
    EXPECT_FALSE(enabled(WebViewPreviewController::kForwardTag));
    // Two steps back, from c.txt through b.txt to a.txt, where the way back ends.
    ASSERT_TRUE(tapItem("rewindWeb.png"));
    ASSERT_TRUE(tapItem("rewindWeb.png"));
    EXPECT_EQ(screen->fullpath(), files[0]);
    EXPECT_EQ(web()->document().text, "first");
    EXPECT_FALSE(enabled(WebViewPreviewController::kRewindTag));
    EXPECT_FALSE(UWebViewUtil::getLastOpenByPath(files[2])) << "nothing is saved for a file left by paging";
    close();

    // Opened without a list, the same file has no neighbours, so both buttons are off.
    auto single = open(files[0]);
    (void)single;
    EXPECT_FALSE(enabled(WebViewPreviewController::kRewindTag));
    EXPECT_FALSE(enabled(WebViewPreviewController::kForwardTag));
}

TEST_F(WebPreviewTest, TheLinkPolicy) {
    const std::string other = write("Pages/other.html", "<title>Other</title>");
    const std::string page =
        write("Pages/page.html",
              "<title>Page</title><a href='other.html'>local</a> <a href='https://example.invalid/'>out</a>");
    open(page);
    using T = ui::WebNavigationType;
    const std::string self = platform::URL::fileURLWithPath(page).absoluteString();
    const std::string otherURL = platform::URL::fileURLWithPath(other).absoluteString();
    // Another local file is refused when no link was tapped, while the page's own address passes.
    // Web addresses pass without a tap, and so does a tapped mail link.
    struct Case {
        std::string url;
        T type;
        bool allowed;
    } cases[] = {
        {otherURL, T::Other, false},
        {otherURL, T::BackForward, false},
        {self, T::Other, true},
        {"about:blank", T::Other, false},
        {"mailto:a@b.c", T::LinkClicked, true},
        {"https://a.example/", T::Other, true},
    };
    // Puts the question to the policy directly; none of these navigations is begun by the test
    // itself.
    for (const auto& c : cases) EXPECT_EQ(preview->webViewShouldStartLoad(*web(), c.url, c.type), c.allowed) << c.url;

    // A tapped web link is loaded anew by the view itself; the tap goes no further.
    EXPECT_FALSE(preview->webViewShouldStartLoad(*web(), "https://example.invalid/", T::LinkClicked));
    // The refused tap still moved the view to the address: the policy method starts that load
    // itself before it answers no.
    EXPECT_EQ(web()->currentURL(), "https://example.invalid/");
    EXPECT_TRUE(web()->isLoading());
    // Ends the load of the outside address, so the next part starts from a view at rest.
    web()->stopLoading();

    // A tapped local link opens the other file.
    web()->loadRequest(platform::URL::fileURLWithPath(page));
    // The page must have been loaded again before a link can be tapped. Links count from 0 here,
    // so 0 is the local one.
    settle();
    ASSERT_TRUE(web()->tapLink(0));
    settle();
    EXPECT_EQ(web()->document().title, "Other");
}

TEST_F(WebPreviewTest, ATapOnThePageShowsOrHidesTheBarsAndTheyStayUntilTheNextTap) {
    std::string body;
    // The page has to be taller than the screen, as the slider's state is checked along with the
    // bars.
    for (int i = 0; i < 300; ++i) body += "<p>Line " + std::to_string(i) + "</p>";
    const std::string file = write("Pages/long.html", "<html><body>" + body + "</body></html>");
    auto screen = open(file);
    auto nav = screen->navigationController();
    ASSERT_TRUE(nav);
    // Searches the direct subviews anew on each call and gives null if there is no slider, hence
    // the ASSERT before the loop.
    auto slider = [&]() -> std::shared_ptr<ui::Slider> {
        for (auto& v : screen->view()->subviews())
            if (auto s = std::dynamic_pointer_cast<ui::Slider>(v)) return s;
        return nullptr;
    };
    ASSERT_TRUE(slider());
    // The starting state is read rather than assumed. The three taps must then give the opposite,
    // the start and the opposite again, which a one-way hide would fail.
    const bool startShown = screen->isShowControl();
    for (const bool shown : {!startShown, startShown, !startShown}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        ASSERT_TRUE(driver.tapView(web())) << screenText();
        settle();
        EXPECT_EQ(screen->isShowControl(), shown);
        EXPECT_EQ(nav->isNavigationBarHidden(), !shown);
        EXPECT_EQ(nav->isToolbarHidden(), !shown);
        EXPECT_EQ(slider()->isHidden(), !shown) << "the slider goes with the bars on a page that scrolls";
        // Lets a long stretch of the driver's time pass, so a delayed hide or show would have
        // happened by the check below.
        driver.advance(60);
        EXPECT_EQ(screen->isShowControl(), shown) << "no timer hides them";
    }
}
