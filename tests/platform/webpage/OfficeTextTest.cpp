// OfficeTextTest.cpp — the text a web view shows for office documents and RTF: Word, Excel and
// PowerPoint files of the XML formats read from their parts, RTF through its control words, and
// a notice for the formats that cannot be read.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "TestContainer.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"
#include "platform/webpage/OfficeText.h"
#include "platform/webpage/WebDocument.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

void writeZip(const fs::path& path, const std::map<std::string, std::string>& parts) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : parts) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(z, data.data(), unsigned(data.size())), ZIP_OK);
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

// The most this process has held resident so far, in KiB.
long peakResidentKiB() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

}  // namespace

TEST(OfficeTextTest, XmlOfficeFormatsGiveTheirText) {
    TestContainer container;
    const fs::path docx = container.home() / "letter.docx", xlsx = container.home() / "sums.xlsx",
                   pptx = container.home() / "talk.pptx";
    writeZip(docx,
             {{"word/document.xml",
               R"(<w:document xmlns:w="urn:w"><w:body><w:p><w:r><w:t>Dear </w:t></w:r><w:r><w:t>Ann,</w:t></w:r></w:p>)"
               R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b &amp; c</w:t></w:r></w:p></w:body></w:document>)"}});
    writeZip(
        xlsx,
        {{"xl/sharedStrings.xml", R"(<sst><si><t>Name</t></si><si><r><t>To</t></r><r><t>tal</t></r></si></sst>)"},
         {"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row><c t="s"><v>0</v></c><c t="s"><v>1</v></c></row>)"
          R"(<row><c t="inlineStr"><is><t>x</t></is></c><c><v>42</v></c><c t="s"><v>9</v></c></row></sheetData></worksheet>)"}});
    writeZip(pptx, {{"ppt/slides/slide1.xml",
                     R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>Title</a:t></a:r></a:p></p:sld>)"},
                    {"ppt/slides/slide2.xml",
                     R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>Second</a:t></a:r></a:p></p:sld>)"}});
    struct Case {
        fs::path path;
        std::string text;
    } cases[] = {{docx, "Dear Ann,\na\tb & c"}, {xlsx, "Name\tTotal\nx\t42\t"}, {pptx, "Title\n\nSecond"}};
    for (const auto& c : cases) {
        auto got = ui::OfficeText::extract("", c.path.string(), "");
        ASSERT_TRUE(got) << c.path;
        EXPECT_TRUE(got->readable) << c.path;
        EXPECT_EQ(got->text, c.text) << c.path;
    }
}

TEST(OfficeTextTest, UnreadableDocumentsGetANoticeAndOtherFilesAreNoOfficeDocuments) {
    TestContainer container;
    const fs::path broken = container.home() / "broken.docx";
    std::ofstream(broken) << "not a zip";
    for (const std::string& name :
         {broken.string(), std::string("/x/old.doc"), std::string("/x/old.xls"), std::string("/x/old.ppt")}) {
        auto got = ui::OfficeText::extract("\xd0\xcf\x11\xe0", name, "");
        ASSERT_TRUE(got) << name;
        EXPECT_FALSE(got->readable) << name;
        EXPECT_EQ(got->text, ui::OfficeText::kNotice);
    }
    EXPECT_FALSE(ui::OfficeText::extract("x", "/x/a.txt", "text/plain"));
    // Through the web view's document: the notice is shown, the page marked as not shown.
    auto doc = ui::WebDocument::make("\xd0\xcf\x11\xe0", ui::WebDocument::mimeTypeForPath("/x/old.doc"),
                                     "file:///x/old.doc", "/x/old.doc");
    EXPECT_TRUE(doc.unsupported);
    EXPECT_EQ(doc.text, ui::OfficeText::kNotice);
}

TEST(OfficeTextTest, RtfControlWordsGroupsAndCharacters) {
    struct Case {
        std::string rtf, text;
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Times;}}{\colortbl;\red0;}\f0 Hello \b world\b0.\par Next\tab line})",
         "Hello world.\nNext\tline"},
        {R"({\rtf1 caf\'e9 \'80 5\par})", "caf\xc3\xa9 \xe2\x82\xac 5"},
        {R"({\rtf1\uc1 \u8364?uro \u-4064?x})", "\xe2\x82\xacuro \xef\x80\xa0x"},
        {R"({\rtf1 a\{b\}c\\d {\*\generator Writer;}end})", "a{b}c\\d end"},
        {R"({\rtf1 unterminated \'4)", "unterminated"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::OfficeText::rtfText(c.rtf), c.text) << c.rtf;
}

// An RTF text of twenty million nested groups is read in memory near its own size: groups nested
// that deep are counted, not kept (kept, they took hundreds of megabytes).
TEST(OfficeTextTest, RtfGroupsNestedMillionsDeepAreCountedNotKept) {
    const size_t groups = 20000000;
    const std::string rtf =
        "{\\rtf1 Start " + std::string(groups, '{') + "deep" + std::string(groups, '}') + " end{\\b !}}";
    const long before = peakResidentKiB();
    EXPECT_EQ(ui::OfficeText::rtfText(rtf), "Start deep end!");
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << "KiB more held while it was read";
}

// The reading runs on a job: once the job is told to stop, it reads no further part and gives no
// text, while the same deck read to its end gives every slide in order.
TEST(OfficeTextTest, AReadingJobToldToStopGivesNoText) {
    TestContainer container;
    const fs::path deck = container.home() / "deck.pptx";
    std::map<std::string, std::string> slides;
    for (int i = 1; i <= 300; ++i)
        slides["ppt/slides/slide" + std::to_string(i) + ".xml"] =
            R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>S)" + std::to_string(i) + "</a:t></a:r></a:p></p:sld>";
    writeZip(deck, slides);
    platform::JobOwner jobs("office-text-test");
    std::optional<ui::OfficeContent> whole, stopped;
    jobs.start([&] { whole = ui::OfficeText::extract("", deck.string(), ""); });
    jobs.start([&] {
        platform::Thread::current()->cancel();
        stopped = ui::OfficeText::extract("", deck.string(), "");
    });
    ASSERT_TRUE(jobs.waitAll(60));
    ASSERT_TRUE(whole && stopped);
    EXPECT_TRUE(whole->readable);
    EXPECT_EQ(whole->text.substr(0, 12), "S1\n\nS2\n\nS3\n\n");
    EXPECT_EQ(whole->text.substr(whole->text.size() - 4), "S300");
    EXPECT_FALSE(stopped->readable);
    EXPECT_EQ(stopped->text.find("S1"), std::string::npos);
}
