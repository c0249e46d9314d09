// WebScreenBasesTest.cpp — the plain web screen (a page at the device's text size, failures
// answered with an escaped error page or ignored) and the document web screen (text-size steps
// with and without the zoom, the busy overlay and the load flags).
#include "WebScreenFixture.h"
#include "platform/foundation/Device.h"
#include "viewers/BaseWebViewController.h"
#include "viewers/UWebViewController.h"

using namespace web_test;
namespace ui = platform::ui;

TEST_F(WebScreenTest, ThePlainScreenShowsItsPageAtTheDeviceTextSize) {
    const std::string page = write("help.html", "<title>Help</title><p>How to</p>");
    for (auto [idiom, size] : {std::pair{platform::UserInterfaceIdiom::Phone, "300%"},
                               std::pair{platform::UserInterfaceIdiom::Pad, "200%"}}) {
        // The idiom is set before the screen is made and presented, so the page is styled for that
        // device from its first load.
        platform::Device::setIdiom(idiom);
        auto screen = HelpWebViewController::instance();
        screen->setUrl(platform::URL::fileURLWithPath(page));
        // The screen is told it can be cancelled because the end of each round closes it with the
        // Cancel button.
        screen->setIsCanCanceled(true);
        present(screen);
        ASSERT_TRUE(screen->webView());
        EXPECT_EQ(screen->webView()->document().title, "Help");
        EXPECT_EQ(screen->webView()->bodyStyle("webkitTextSizeAdjust"), size);
        EXPECT_NE(screenText().find("| How to"), std::string::npos) << screenText();
        // The indicator belongs to the whole application, so a finished load must have switched it
        // off again.
        EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
        ASSERT_TRUE(driver.tapBarItem("Cancel")) << screenText();
        driver.advance(1);
        EXPECT_EQ(driver.topViewController(), root);
    }
    // The idiom is shared by the whole process; putting Phone back keeps later tests from running
    // as a Pad.
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
}

TEST_F(WebScreenTest, WithoutAnAddressThePlainScreenLoadsNothing) {
    // No setUrl() here: the web view must still be made, with an empty address and an empty page.
    auto screen = BaseWebViewController::instance();
    present(screen);
    ASSERT_TRUE(screen->webView());
    EXPECT_TRUE(screen->webView()->currentURL().empty());
    EXPECT_TRUE(screen->webView()->document().text.empty());
}

TEST_F(WebScreenTest, AMissingFileShowsTheErrorPageWithItsNameEscaped) {
    // The name holds a tag, both quotes and an ampersand. Only its path is built and no file is
    // written, so the load has to fail.
    const std::string hostile = "<img src=x onerror=alert(1)>\"'&.html";
    auto screen = BaseWebViewController::instance();
    screen->setUrl(platform::URL::fileURLWithPath(path(hostile)));
    present(screen);
    settle();
    const auto& doc = screen->webView()->document();
    EXPECT_NE(doc.text.find("An error occurred:"), std::string::npos) << doc.text;
    // The document's text is what the page shows after parsing. An unescaped name would have been
    // taken for an image tag and be missing from it.
    EXPECT_NE(doc.text.find(hostile), std::string::npos) << "the name shows as written: " << doc.text;
    EXPECT_TRUE(doc.media.empty()) << "no tag of the name became part of the page";
}

TEST_F(WebScreenTest, FailuresThatLeaveThePageAndFailuresThatShowTheErrorPage) {
    const std::string page = write("a.html", "<title>A</title><p>kept</p>");
    auto screen = BaseWebViewController::instance();
    screen->setUrl(platform::URL::fileURLWithPath(page));
    present(screen);
    // Domain and code decide together: 102 leaves the page alone under WebKitErrorDomain but
    // brings the error page under NSURLErrorDomain.
    struct Case {
        std::string domain;
        int64_t code;
        bool errorPage;
    } cases[] = {
        {"NSURLErrorDomain", -999, false},  {"NSURLErrorDomain", -1009, false}, {"NSURLErrorDomain", -1005, false},
        {"NSURLErrorDomain", -1004, false}, {"NSURLErrorDomain", 101, false},   {"WebKitErrorDomain", 102, false},
        {"WebKitErrorDomain", 204, false},  {"NSURLErrorDomain", 102, true},    {"NSURLErrorDomain", -1100, true},
    };
    for (const auto& c : cases) {
        // Loaded anew for each case, since an error page from the case before would have replaced
        // it.
        screen->webView()->loadRequest(platform::URL::fileURLWithPath(page));
        settle();
        ASSERT_EQ(screen->webView()->document().title, "A");
        // The failure is reported by calling the handler directly, so that each pair of domain and
        // code can be tried without a load that really fails. The tag in the description checks
        // the escaping as well.
        screen->webViewDidFailLoad(*screen->webView(), platform::Error::withDescription(
                                                           c.domain, c.code, "broken <b>" + std::to_string(c.code)));
        settle();
        const auto& doc = screen->webView()->document();
        if (c.errorPage) {
            EXPECT_EQ(doc.text, "An error occurred:\nbroken <b>" + std::to_string(c.code)) << c.domain << " " << c.code;
        } else {
            EXPECT_EQ(doc.title, "A") << c.domain << " " << c.code;
        }
    }
    // Code 0 blanks the page.
    screen->webViewDidFailLoad(*screen->webView(), platform::Error{"NSURLErrorDomain", 0, {}});
    settle();
    // The last case of the table left an error page on screen, so an empty text shows that code 0
    // really replaced it.
    EXPECT_TRUE(screen->webView()->document().text.empty());
}

TEST_F(WebScreenTest, TextSizeStepsStayWithinTheirLimitsAndZoomFollowsOnlyWhenAsked) {
    const std::string page = write("b.html", "<p>text</p>");
    auto screen = UWebViewController::instance();
    present(screen);
    ASSERT_TRUE(screen->defaultWebView());
    screen->defaultWebView()->loadRequest(platform::URL::fileURLWithPath(page));
    settle();
    EXPECT_TRUE(screen->isCompleted());
    EXPECT_TRUE(screen->pageLoaded());
    EXPECT_FALSE(screen->isSearching()) << "the busy overlay went with the load";
    // A step is 10 and the range runs from 50 to 600: 590 goes up to 600, 600 and 50 stay, 250
    // goes down to 240. The zoom is the size divided by 100, except for zoom type 1, which sets
    // none. Tag 7 is neither button: the size stays 100, yet the styles are still written.
    struct Case {
        int64_t start, tag, zoomType, size;
        std::string zoom;  // the page's zoom afterwards ("" none)
    } cases[] = {
        {600, UWebViewController::kLargerTag, 0, 600, "6"},  {590, UWebViewController::kLargerTag, 0, 600, "6"},
        {50, UWebViewController::kSmallerTag, 0, 50, "0.5"}, {250, UWebViewController::kSmallerTag, 0, 240, "2.4"},
        {100, UWebViewController::kLargerTag, 1, 110, ""},   {100, 7, 0, 100, "1"},
    };
    for (const auto& c : cases) {
        // Styles stay on the body of a page, so each case needs a new one. Without it the case of
        // zoom type 1 would still find the 2.4 left by the case before it.
        screen->defaultWebView()->loadHTMLString("<p>fresh</p>");
        settle();
        screen->setTextFontSize(c.start);
        screen->setSizeZoomType(c.zoomType);
        screen->changeTextFontSize(c.tag);
        EXPECT_EQ(screen->textFontSize(), c.size) << c.start;
        EXPECT_EQ(screen->defaultWebView()->bodyStyle("webkitTextSizeAdjust"), std::to_string(c.size) + "%") << c.start;
        EXPECT_EQ(screen->defaultWebView()->bodyStyle("zoom"), c.zoom) << c.start;
        // The screen reports a zoom number exactly when the page was given one.
        EXPECT_EQ(screen->getZoomNumber().has_value(), !c.zoom.empty());
    }
}
