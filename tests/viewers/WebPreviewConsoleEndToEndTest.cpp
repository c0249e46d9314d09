// WebPreviewConsoleEndToEndTest.cpp — files opened from the browser in the built program, used
// through the console: an office document shows its text in the web preview, a file of an
// unknown type the "Not Supported" page, and an HTML page previewed from the editor shows its
// title, text and numbered links, which `link N` follows.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "TestContainer.h"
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
