// WebPreviewConsoleEndToEndTest.cpp — files opened from the browser in the built program, used
// through the console: an office document shows its text in the web preview, a file of an
// unknown type the "Not Supported" page, and an HTML page previewed from the editor shows its
// title, text and numbered links, which `link N` follows; a page longer than the screen shows the
// text in sight, whole, and the rest as it is scrolled to.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "TestContainer.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(WebPreviewConsoleEndToEnd, DocumentsUnknownFilesAndLinks) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Docs";  // an album of the first tab
    fs::create_directories(docs);
    {
        zipFile z = zipOpen64((docs / "letter.docx").c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(z, nullptr);
        const std::string xml = R"(<w:document xmlns:w="urn:w"><w:body><w:p><w:r><w:t>Dear Ann,</w:t></w:r></w:p>)"
                                R"(<w:p><w:r><w:t>see you soon</w:t></w:r></w:p></w:body></w:document>)";
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(z, "word/document.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
                  ZIP_OK);
        zipWriteInFileInZip(z, xml.data(), unsigned(xml.size()));
        zipCloseFileInZip(z);
        zipClose(z, nullptr);
    }
    std::ofstream(docs / "data.xyz") << "bytes";
    std::ofstream(docs / "page.html") << "<html><head><title>My Page</title></head><body><h1>Hello</h1>"
                                         "<p>See <a href=\"other.html\">the other page</a>.</p></body></html>";
    std::ofstream(docs / "other.html") << "<title>Other</title><p>Second page</p>";

    const std::string script =
        "tap 1.1\ntap letter.docx\nwait for \"see you soon\"\ntap Cancel\nwait gone WebView\n"
        "tap data.xyz\nwait for \"not supported\"\ntap Cancel\nwait gone WebView\n"
        "tap page.html\nwait idle\ntap Play\nwait for \"See the other page.\"\nlink 1\nwait for \"Second page\"\n"
        "link 9\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "the link that is not there failed\n" << r.errors;
    EXPECT_NE(r.errors.find("1 command(s) failed, on line(s) 16\n"), std::string::npos) << r.errors;

    const std::string letter = transcriptAfter(r.output, "tap letter.docx");
    EXPECT_NE(letter.find("Nav: [Cancel] \"letter.docx\""), std::string::npos) << r.output;
    EXPECT_NE(letter.find("  | Dear Ann,\n  | see you soon\n"), std::string::npos) << r.output;
    const std::string unknown = transcriptAfter(r.output, "wait for \"not supported\"");
    EXPECT_NE(unknown.find("Nav: [Cancel] \"data.xyz\""), std::string::npos) << r.output;
    EXPECT_NE(unknown.find("| This file type is not supported."), std::string::npos) << r.output;
    const std::string page = transcriptAfter(r.output, "wait for \"See the other page.\"");
    EXPECT_NE(page.find("WebView \"My Page\""), std::string::npos) << r.output;
    EXPECT_NE(page.find("| See the other page."), std::string::npos) << r.output;
    EXPECT_NE(page.find("link 1 \"the other page\" -> file://"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"Second page\"").find("WebView \"Other\""), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "link 9").find("the page has 0 link(s)"), std::string::npos) << r.output;
}

TEST(WebPreviewConsoleEndToEnd, ThePageShowsItsWholeTextAsItIsScrolled) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Docs";
    fs::create_directories(docs);
    std::string long_ = "Start of a long paragraph,";
    for (int i = 0; i < 60; ++i) long_ += " and more words";
    long_ += " to its last words.";
    std::string xml = R"(<w:document xmlns:w="urn:w"><w:body>)";
    auto paragraph = [&](const std::string& text) { xml += "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
    paragraph(long_);
    for (int i = 1; i <= 30; ++i) paragraph("Line " + std::to_string(i) + ".");
    paragraph("The end.");
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "long.docx").string(),
                                         {{"word/document.xml", xml + "</w:body></w:document>"}}));

    AppRun r = runApp({"--home", c.home().string()}, "tap 1.1\ntap long.docx\nwait for Line\nscroll down\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    // A paragraph longer than a row is shown whole; what lies below is counted, and the scroll
    // brings it to the last line.
    const std::string first = transcriptAfter(r.output, "wait for Line");
    EXPECT_NE(first.find("  | " + long_ + "\n  | Line 1.\n"), std::string::npos) << first;
    EXPECT_NE(first.find(" more lines below (scroll down)\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("The end."), std::string::npos) << first;
    const std::string scrolled = transcriptAfter(r.output, "scroll down");
    EXPECT_NE(scrolled.find(" more lines above (scroll up)\n"), std::string::npos) << scrolled;
    EXPECT_NE(scrolled.find("  | Line 30.\n  | The end.\n"), std::string::npos) << scrolled;
    EXPECT_EQ(scrolled.find("more lines below"), std::string::npos) << scrolled;
}

// A web archive (mht) of four megabytes of markup, opened from an archive: it shows as its source
// text, read in its encoding and escaped on the screen's job, never on the main loop; the first
// screen after it shows its first lines and counts the rest.
TEST(WebPreviewConsoleEndToEnd, AWebArchiveIsReadAndEscapedOffTheMainLoop) {
    TestContainer c;
    ASSERT_TRUE(fixtures::writeDeflatedZip((platform::Container::documents() / "web.zip").string(),
                                           {{"page.mht", "MIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n",
                                             "<p class=\"a\">Some <b>text</b> &amp; more</p>\r\n", 100000, ""}}));
    AppRunOptions options;
    options.script =
        "tap Documents\ntap web.zip\nalert View File\nwait idle\ntap page.mht\nwait idle 600\nscreen\n"
        "tap Cancel\nwait idle\nquit\n";
    options.timeoutSeconds = 600;
    const AppRun r = runAppWith({"--home", c.home().string(), "--log", "debug"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 6000);
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 6000) << r.errors.substr(0, 6000);
    const std::string shown = transcriptAfter(r.output, "screen");
    EXPECT_NE(shown.find("Nav: [Cancel] \"page.mht\" [Encoding]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  | MIME-Version:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("<b>text</b>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("more lines below (scroll down)"), std::string::npos) << shown;
    const LoggedPlaces read = placesLogged(r.errors, "WebViewPreviewController:readPage");
    EXPECT_EQ(read.all, 1u) << r.errors.substr(0, 6000);
    EXPECT_EQ(read.onMain, 0u) << "the file was read and escaped on the main loop";
}
