// WebViewTest.cpp — the web view stand-in: pages loaded from files and strings with their title,
// text and links; every navigation asked of the delegate; loads replaced and failed; a refresh kept
// but not followed; the scripts screens send; the page as the screen dump shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UITestEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebView.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// Turns each delegate call into one string in a single list, so a test can compare the order of
// questions, starts, finishes and failures in one go.
struct Recorder : ui::WebViewDelegate {
    std::vector<std::string> events;
    // Left empty, it lets every navigation through; a test sets it to refuse some.
    std::function<bool(const std::string&, ui::WebNavigationType)> policy;
    std::vector<platform::Error> errors;

    bool webViewShouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType type) override {
        // The type is written as its number: the tests expect 5 for loads the program asks for, 0
        // for a tapped link and 2 for going back.
        events.push_back("ask " + url + " " + std::to_string(int(type)));
        return policy ? policy(url, type) : true;
    }
    void webViewDidStartLoad(ui::WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(ui::WebView& w) override { events.push_back("finish " + w.currentURL()); }
    void webViewDidFailLoad(ui::WebView&, const platform::Error& e) override {
        events.push_back("fail " + std::to_string(e.code));
        // The event holds only the code; the whole error is kept for tests that read its domain
        // and description.
        errors.push_back(e);
    }
};

class WebViewTest : public UITestEnvironment {
protected:
    void SetUp() override {
        // The base class must be set up first, since the page directory is made inside its
        // container.
        UITestEnvironment::SetUp();
        dir = container_.home() / "pages";
        fs::create_directories(dir);
        web = ui::WebView::create({0, 0, 320, 480});
        recorder = std::make_shared<Recorder>();
        web->setDelegate(recorder);
    }
    // Binary mode keeps the bytes as given, which the test with a zero byte needs. The stream
    // closes before the path is returned, so the page can be loaded at once.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Expected URLs take the same conversion as the loaded ones, so a space in a file name is
    // escaped alike on both sides.
    static std::string fileURL(const std::string& path) {
        return platform::URL::fileURLWithPath(path).absoluteString();
    }
    // Runs the main loop until the load ends or the limit of 10 is reached, then pumps once more
    // for work still queued. A timeout is not reported here; it shows up in the checks that
    // follow. With no load running, the condition holds from the start.
    void settle() {
        platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10);
        platform::RunLoop::main().pump();
    }

    fs::path dir;
    std::shared_ptr<ui::WebView> web;
    std::shared_ptr<Recorder> recorder;
};

}  // namespace

TEST_F(WebViewTest, AnHtmlFileGivesItsTitleTextAndResolvedLinks) {
    write("other page.html", "<p>other</p>");
    // The line breaks inside the raw string belong to the page: the one after the bold word must
    // collapse to a space, while the one inside the pre element must stay.
    const std::string page = write("index.html", R"(<html><head><title> My   Page </title><style>p{}</style>
        <script>var x = "<p>no</p>";</script></head><body><h1>Heading</h1><p>First &amp; <b>bold</b>
        text.</p><ul><li>one</li><li>two</li></ul><pre>a  b
c</pre><a href="other%20page.html">Other</a> <a href="https://example.org/x?y=1">Out</a></body></html>)");
    web->loadRequest(platform::URL::fileURLWithPath(page));
    EXPECT_TRUE(web->isLoading());
    EXPECT_TRUE(recorder->events.size() == 1) << "loads are asynchronous: only the question comes at once";
    settle();
    ASSERT_EQ(recorder->events,
              (std::vector<std::string>{"ask " + fileURL(page) + " 5", "start", "finish " + fileURL(page)}));
    const auto& doc = web->document();
    EXPECT_EQ(doc.title, "My Page");
    EXPECT_EQ(doc.mimeType, "text/html");
    // Style and script leave no trace, the entity is decoded, and each block or list item gets its
    // own line. The preformatted part keeps its two spaces and its break, and the two inline links
    // share the last line.
    EXPECT_EQ(doc.text, "Heading\nFirst & bold text.\none\ntwo\na  b\nc\nOther Out");
    ASSERT_EQ(doc.links.size(), 2u);
    EXPECT_EQ(doc.links[0].text, "Other");
    // The relative address, with its escaped space, is resolved against the page's own directory;
    // the absolute one below stays as written.
    EXPECT_EQ(doc.links[0].url, fileURL((dir / "other page.html").string()));
    EXPECT_EQ(doc.links[1].url, "https://example.org/x?y=1");

    const std::string dump = web->description();
    EXPECT_NE(dump.find("WebView \"My Page\" <" + fileURL(page) + ">"), std::string::npos) << dump;
    EXPECT_NE(dump.find("| First & bold text."), std::string::npos) << dump;
    // The dump numbers links from 1, while tapLink and the links list count from 0: this is the
    // link at index 0.
    EXPECT_NE(dump.find("link 1 \"Other\" -> " + fileURL((dir / "other page.html").string())), std::string::npos)
        << dump;
}

TEST_F(WebViewTest, LinksAreAskedAsTappedAndHistoryGoesBackAndForward) {
    const std::string second = write("b.html", "<title>B</title><a href='a.html'>back to a</a>");
    const std::string first = write("a.html", "<title>A</title><a href='b.html'>to b</a>");
    web->loadRequest(platform::URL::fileURLWithPath(first));
    settle();
    // Dropping the first load's events makes the tap's question the front entry.
    recorder->events.clear();
    ASSERT_TRUE(web->tapLink(0));
    settle();
    EXPECT_EQ(recorder->events.front(), "ask " + fileURL(second) + " 0") << "a tapped link is LinkClicked";
    EXPECT_EQ(web->document().title, "B");
    // The page has a single link, so index 5 is out of range and is refused without a navigation.
    EXPECT_FALSE(web->tapLink(5));
    ASSERT_TRUE(web->canGoBack());
    recorder->events.clear();
    // Going back is a navigation like any other: the delegate is asked first, and the page is
    // loaded again through the run loop.
    web->goBack();
    settle();
    EXPECT_EQ(recorder->events.front(), "ask " + fileURL(first) + " 2");
    EXPECT_EQ(web->document().title, "A");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    settle();
    EXPECT_EQ(web->document().title, "B");
    EXPECT_FALSE(web->canGoForward());
}

TEST_F(WebViewTest, ARefusedNavigationLoadsNothing) {
    const std::string page = write("a.html", "<title>A</title>");
    recorder->policy = [](const std::string&, ui::WebNavigationType) { return false; };
    web->loadRequest(platform::URL::fileURLWithPath(page));
    // The delegate's answer takes effect inside loadRequest, so no load is pending even before the
    // loop runs.
    EXPECT_FALSE(web->isLoading());
    settle();
    // Only the question is recorded: a refusal is neither a start nor a failure.
    EXPECT_EQ(recorder->events.size(), 1u);
    EXPECT_TRUE(web->document().url.empty());
}

TEST_F(WebViewTest, StringsLoadAsAboutBlankAndANewLoadCancelsTheRunningOne) {
    web->loadHTMLString("<title>First</title>");
    // There is no settle between the two calls, so the first load is still waiting when the second
    // replaces it.
    web->loadData("plain text\nsecond line", "text/plain", "utf-8");
    settle();
    // The second load is asked about before the first is cancelled, with -999, the code for a
    // cancelled request. The first never reported a start, so the only start and finish belong to
    // the second.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"ask about:blank 5", "ask about:blank 5", "fail -999",
                                                          "start", "finish about:blank"}));
    EXPECT_EQ(web->document().text, "plain text\nsecond line");
    EXPECT_EQ(web->document().title, "");
}

TEST_F(WebViewTest, FailuresNameTheFileAndUnknownSchemesAreRefused) {
    // The file is never written, so the load fails. Its name holds markup and quotes, and the
    // error text must show them unescaped.
    web->loadRequest(platform::URL::fileURLWithPath((dir / "<img src=x>\"'&.html").string()));
    settle();
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code, ui::WebView::kErrorFileDoesNotExist);
    EXPECT_EQ(recorder->errors[0].domain, "NSURLErrorDomain");
    EXPECT_NE(recorder->errors[0].localizedDescription().find("<img src=x>\"'&.html"), std::string::npos);
    web->loadRequest(*platform::URL::URLWithString("ftp://example.org/x"));
    settle();
    // Errors add up over the test, so the refused scheme is the second entry.
    ASSERT_EQ(recorder->errors.size(), 2u);
    EXPECT_EQ(recorder->errors[1].code, ui::WebView::kErrorUnsupportedURL);
}

TEST_F(WebViewTest, AMetaRefreshIsKeptButNeverFollowedByItself) {
    write("next.html", "<title>Next</title>");
    const struct {
        const char* what;
        std::string refresh;
    } cases[] = {{"another page", "next.html"}, {"the page itself", "go.html"}};
    // Both rounds write the same file name, so the page is rewritten and the events cleared each
    // time. In the second round the page names itself, and following that would reload it without
    // end.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string page =
            write("go.html", "<meta http-equiv='Refresh' content=\"0; URL='" + k.refresh + "'\"><title>Go</title>");
        recorder->events.clear();
        web->loadRequest(platform::URL::fileURLWithPath(page));
        settle();
        // The refresh has a delay of 0, so moving the clock on by 5 gives it ample time to fire.
        // Had it been followed, further events would show up below.
        platform::RunLoop::main().advance(5);
        settle();
        EXPECT_EQ(web->document().title, "Go");
        EXPECT_EQ(web->document().refreshURL, fileURL((dir / k.refresh).string()));
        EXPECT_EQ(recorder->events,
                  (std::vector<std::string>{"ask " + fileURL(page) + " 5", "start", "finish " + fileURL(page)}))
            << "one load, asked for by the screen";
    }
}

TEST_F(WebViewTest, ScriptsSetAndReadTheBodyStyleAndScroll) {
    std::string text;
    // 200 paragraphs make the page taller than the 480 point view, so there is room to scroll to
    // 300.
    for (int i = 0; i < 200; ++i) text += "<p>line " + std::to_string(i) + "</p>";
    web->loadHTMLString(text);
    settle();
    struct Case {
        std::string script, answer;
    };
    // The order matters: the scripts run on one page, and later ones read what earlier ones set.
    // The zoom is empty until it is assigned, then reads back as 1.5 without the trailing zeros. A
    // script that is not understood answers with an empty string.
    const Case cases[] = {
        {"document.body.style.zoom", ""},
        {"document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '150%'", "150%"},
        {"document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust", "150%"},
        {"document.body.style.zoom =1.500000;", "1.5"},
        {"document.body.style.zoom", "1.5"},
        {"window.scrollTo(0, 300)", ""},
        {"window.pageYOffset", "300"},
        {"alert('x')", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(c.script), c.answer) << c.script;
    // Every script is kept in the record, including the one that got no answer.
    EXPECT_EQ(web->scripts().size(), std::size(cases));
    EXPECT_GT(web->scrollView()->contentSize().height, 480);
    // A new page starts without the old page's style.
    web->loadHTMLString("<p>x</p>");
    settle();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.style.zoom"), "");
}

TEST_F(WebViewTest, BinaryFilesShowNothingAndPlainTextShowsAsWritten) {
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    const std::string bin = write("blob.bin", std::string("\x01\x02\0\x03", 4));
    web->loadRequest(platform::URL::fileURLWithPath(bin));
    settle();
    EXPECT_TRUE(web->document().unsupported);
    const std::string txt = write("a.txt", "x < y & z\n");
    web->loadRequest(platform::URL::fileURLWithPath(txt));
    settle();
    // The mark belongs to the document, so a readable page after a binary one must not carry it
    // over.
    EXPECT_FALSE(web->document().unsupported);
    // Plain text is not parsed as markup, so the angle bracket and ampersand stay; only the final
    // line break is dropped.
    EXPECT_EQ(web->document().text, "x < y & z");
}

TEST(WebDocumentTest, HostilePagesParseWithinBounds) {
    std::string deep;
    // Two elements a round make 200,000 open tags, none of them closed, enough to exhaust the
    // stack of a parser that recursed once per level.
    for (int i = 0; i < 100000; ++i) deep += "<div><span>";
    deep += "bottom";
    auto doc = ui::WebDocument::parseHTML(deep, "about:blank");
    EXPECT_LT(doc.text.size(), 100u);
    // A refresh and links that cannot be resolved stay unresolved, not guessed.
    doc = ui::WebDocument::parseHTML("<a href='http://[bad'>x</a>", "file:///dir/page.html");
    ASSERT_EQ(doc.links.size(), 1u);
    // Either an empty address or the link's own is accepted, but not one joined to the page's file
    // directory.
    EXPECT_TRUE(doc.links[0].url.empty() || doc.links[0].url.rfind("http", 0) == 0);
}

// A page of two hundred thousand lines, and one of a paragraph of a million characters between two
// lines: wherever the page is scrolled, the screen dump shows the rows in sight, counts the lines
// above and below, and measures what is in sight and a few hundred rows more, not the whole text.
TEST_F(WebViewTest, AScreenDumpLaysOutWhatIsInSightHoweverLongThePage) {
    // At the view's 320 points, 40 characters a row of 20 points: 24 rows in sight under the
    // 8 points of margin, the rows from (y - 8) / 20 on.
    const uint64_t kMeasuredAtMost = 64 * 1024;
    // Each line is at most 11 characters, so it fills exactly one row, and row numbers equal line
    // numbers.
    std::string lines;
    for (int i = 0; i < 200000; ++i) lines += "line " + std::to_string(i) + "\n";
    web->loadData(lines, "text/plain", "utf-8");
    settle();
    const double lastTop = web->scrollView()->maximumContentOffset().y;
    ASSERT_GT(lastTop, 0);
    for (const size_t firstRow : {size_t(0), size_t(77777), size_t(150000)}) {
        SCOPED_TRACE(firstRow);
        // Skipping the 8 point margin and whole rows of 20 puts the chosen row exactly at the top:
        // row 77777 gives 1555548.
        web->scrollView()->setContentOffset({0, 8 + 20.0 * double(firstRow)});
        // The counter is a running total shared by all web views, so only the difference belongs
        // to this dump. The whole text is over two million bytes, far above the limit of 65536.
        const uint64_t before = ui::WebView::textBytesMeasured();
        std::string out;
        web->describe(out, 0);
        EXPECT_LT(ui::WebView::textBytesMeasured() - before, kMeasuredAtMost);
        EXPECT_NE(out.find("| line " + std::to_string(firstRow) + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("| line " + std::to_string(firstRow + 23) + "\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("| line " + std::to_string(firstRow + 24) + "\n"), std::string::npos) << out;
        if (firstRow > 0) {
            EXPECT_NE(out.find("\u2026 " + std::to_string(firstRow) + " more lines above"), std::string::npos) << out;
        }
        // For row 77777 this is 200000 - 77777 - 24 = 122199.
        EXPECT_NE(out.find("\u2026 " + std::to_string(200000 - firstRow - 24) + " more lines below"), std::string::npos)
            << out;
    }

    // One paragraph of a million characters (25,000 rows) after a line, then a last line.
    web->loadData("first\n" + std::string(1000000, 'x') + "\nlast", "text/plain", "utf-8");
    settle();
    // Row 0 is the first line, rows 1 to 25000 are the paragraph and row 25001 is the last line,
    // so the three positions show its beginning, middle and end.
    for (const size_t firstRow : {size_t(0), size_t(12345), size_t(24990)}) {
        SCOPED_TRACE(firstRow);
        web->scrollView()->setContentOffset({0, 8 + 20.0 * double(firstRow)});
        const uint64_t before = ui::WebView::textBytesMeasured();
        std::string out;
        web->describe(out, 0);
        EXPECT_LT(ui::WebView::textBytesMeasured() - before, kMeasuredAtMost);
        if (firstRow == 0) {
            // One row goes to the first line, leaving 23 rows of 40 characters; the ellipsis marks
            // where the paragraph is cut.
            EXPECT_NE(out.find("| first\n  | " + std::string(23 * 40, 'x') + "\u2026\n"), std::string::npos) << out;
            // The counts are of lines, not rows: the paragraph's unseen rest counts as one line
            // and the last line as the other.
            EXPECT_NE(out.find("\u2026 2 more lines below"), std::string::npos) << out;
        } else if (firstRow == 12345) {
            // All 24 rows, 960 characters, come from inside the paragraph, so it is cut at both
            // ends and counts once above and once below.
            EXPECT_NE(out.find("| \u2026" + std::string(24 * 40, 'x') + "\u2026\n"), std::string::npos) << out;
            EXPECT_NE(out.find("\u2026 2 more lines above"), std::string::npos) << out;
            EXPECT_NE(out.find("\u2026 2 more lines below"), std::string::npos) << out;
        } else {
            // The paragraph's last 11 rows, then the last line.
            EXPECT_NE(out.find("| \u2026" + std::string(11 * 40, 'x') + "\n  | last\n"), std::string::npos) << out;
            // The text ends within the view, so no count of lines below may appear.
            EXPECT_EQ(out.find("below"), std::string::npos) << out;
        }
    }
}
