// UPrintUtilTest.cpp — print jobs prepared, presented as the device wants, recorded and copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/ui/UPrintUtil.h"
#include "PrintAndWait.h"
#include "TestFiles.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/print/PrintInteractionController.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::print;

namespace {
// The print controller is shared by the whole process, so it is reset before each test as well as
// after it.
struct UPrintUtilTest : UITestEnvironment {
    fs::path docs = Container::documents();
    void SetUp() override {
        UITestEnvironment::SetUp();
        PrintInteractionController::reset();
    }
    // Resets printing before the base class takes its environment down. This also undoes the
    // switched-off printing that the last test leaves behind.
    void TearDown() override {
        PrintInteractionController::reset();
        UITestEnvironment::TearDown();
    }
    // Returns the full path so that it can be handed straight to a print call. The name must not
    // contain a new subfolder, since none is created.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(docs / name, std::ios::binary) << text;
        return docs / name;
    }
};

// The least that can be printed: a fixed four-byte document of one page, with a new formatter for
// each request.
struct WebPage : Printable {
    struct Formatter : PrintFormatter {
        std::vector<uint8_t> printedData() const override { return {'%', 'P', 'D', 'F'}; }
        int64_t pageCount() const override { return 1; }
    };
    std::shared_ptr<PrintFormatter> viewPrintFormatter() const override { return std::make_shared<Formatter>(); }
};
}  // namespace

TEST_F(UPrintUtilTest, PictureOnAPhoneIsAPhotoJobCopiedToPrints) {
    auto pic = write("IMG_0001.jpg", "JPEG");
    auto item = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action);
    // The bar button is passed on the phone too, which shows that the device and not the caller
    // decides whether it is used.
    UPrintUtil::printImage(pic.string(), item);
    auto pc = PrintInteractionController::sharedPrintController();
    ASSERT_TRUE(pc->isPresented());
    EXPECT_EQ(pc->presentedFromItem(), nullptr) << "a sheet on the phone";
    auto job = printAndWait(*pc);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jobName, "IMG_0001.jpg");
    EXPECT_EQ(job->outputType, PrintOutputType::Photo);
    // The finished output lies in the device's Prints folder under the name of the picture, and
    // its content is compared with the source below.
    EXPECT_EQ(job->output, Container::device() / "Prints" / "IMG_0001.jpg");
    EXPECT_EQ(fixtures::readText(job->output), "JPEG");
    EXPECT_EQ(pc->jobs().size(), 1u);
}

TEST_F(UPrintUtilTest, PdfOnAPadPointsAtTheBarButtonWithDuplexAndPageRange) {
    // Must be set before printing, because the way the dialog is presented depends on the kind of
    // device.
    Device::setIdiom(UserInterfaceIdiom::Pad);
    auto pdf = write("doc.pdf", "%PDF-1.4");
    auto item = ui::BarButtonItem::withSystemItem(ui::SystemItem::Action);
    UPrintUtil::printPDF(pdf.string(), item);
    auto pc = PrintInteractionController::sharedPrintController();
    EXPECT_EQ(pc->presentedFromItem(), item);
    auto job = printAndWait(*pc);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->duplex, PrintDuplex::LongEdge);
    EXPECT_TRUE(job->showsPageRange);
    EXPECT_EQ(job->outputType, PrintOutputType::General);
    EXPECT_TRUE(job->fromBarButtonItem);
    // Prints the same file again while the first copy still exists, so the new one needs a number:
    // "doc.pdf" is followed by "doc 2.pdf".
    UPrintUtil::printPDF(pdf.string(), item);
    EXPECT_EQ(printAndWait(*pc)->output.filename(), "doc 2.pdf") << "a second copy does not overwrite the first";
}

TEST_F(UPrintUtilTest, UnprintableOrMissingInputOpensNoDialog) {
    // This file exists but is neither picture nor PDF. The calls below cover three refusals: the
    // wrong kind, a missing file and an empty path.
    auto txt = write("notes.txt", "x");
    auto pc = PrintInteractionController::sharedPrintController();
    UPrintUtil::printImage(txt.string(), nullptr);
    UPrintUtil::printPDF((docs / "missing.pdf").string(), nullptr);
    UPrintUtil::printImage("", nullptr);
    EXPECT_FALSE(pc->isPresented());
    EXPECT_FALSE(pc->print()) << "nothing to print";

    // No file is involved here, so the job takes its name from the argument. The job keeps the
    // slash; only the output file has it replaced, and gets the .pdf ending.
    UPrintUtil::printWeb(WebPage{}, nullptr, "Help / Page");
    auto job = printAndWait(*pc);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jobName, "Help / Page");
    EXPECT_EQ(job->output.filename(), "Help _ Page.pdf") << "a job name never makes a path";

    // Comes last because from here on the shared controller is null and nothing more can be
    // printed in this test.
    PrintInteractionController::setPrintingAvailable(false);
    EXPECT_FALSE(UPrintUtil::isSupportPrint());
    UPrintUtil::printImage(write("a.png", "PNG").string(), nullptr);  // logged, nothing else
    EXPECT_EQ(PrintInteractionController::sharedPrintController(), nullptr);
}
