// PrintConsoleEndToEndTest.cpp — printing from each screen that offers it, in the built program
// through the console: the screen's print button opens the print panel, the panel's choices are
// made with a finger, and Print leaves the job and its ticket in device/Prints; Cancel, or a page
// range past the document's last page, leaves nothing there; a file whose name is not UTF-8 prints
// under its name, and a "\" or a line break of a name is a "_" in the copy's; a PDF too large to be
// shown prints without holding the main thread, and a stop signal while it prints ends the program
// within the end's bound.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppRunner.h"
#include "MainThreadHold.h"
#include "MediaFixtures.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Value.h"
#include "platform/pdf/PdfDocument.h"

namespace fs = std::filesystem;

namespace {

nlohmann::json ticket(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, false);
}

// The folder of the first tab that every case opens, with one file of each printable kind.
fs::path fillPrintPapers() {
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    EXPECT_TRUE(fixtures::writeQuadrantPicture((docs / "photo.png").string(), 64, 48));
    EXPECT_TRUE(fixtures::writePdfPages((docs / "manual.pdf").string(), 3));
    EXPECT_TRUE(fixtures::writeWordDocument((docs / "page.docx").string(), "Printed page"));
    fixtures::writeText(docs / "notes.txt", "first line\nsecond line\n");
    return docs;
}

}  // namespace

TEST(PrintConsoleEndToEnd, EachScreensPrintButtonPrintsThroughThePanel) {
    struct Case {
        const char* screen;
        const char* open;      // from the folder's list to the screen's print row
        const char* choices;   // made on the panel
        const char* document;  // what lands in device/Prints
        int copies;
        const char* pages;
        const char* duplex;
        const char* output;
    };
    const Case cases[] = {
        {"picture viewer", "tap photo.png\nwait idle\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\nalert Print\n",
         "tap +\n", "photo.png", 2, "all", "none", "photo"},
        {"PDF viewer",
         "tap manual.pdf\nwait for \"PDFPage 1 of 3\"\ntouch\nwait for 1/3-manual\ntap Action\nalert Print\n",
         "type \"All Pages\" 2-3\nswitch off\n", "manual.pdf", 1, "2-3", "none", "general"},
        {"web preview", "tap page.docx\nwait idle\ntap Action\nalert Print\n", "tap +\ntap +\n", "page.txt", 3, "all",
         "none", "general"},
        {"editor", "tap notes.txt\nwait idle\ntap #112\nalert Print\n", "", "notes.txt", 1, "all", "none", "general"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        TestContainer container;
        fillPrintPapers();
        const std::string script = std::string("tap 1.1\n") + c.open + "wait for \"Printer Options\"\n" + c.choices +
                                   "tap Print\nwait gone \"Printer Options\"\n";
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        const fs::path prints = platform::Container::device() / "Prints";
        EXPECT_EQ(fixtures::namesIn(prints), (std::vector<std::string>{c.document, std::string(c.document) + ".job"}))
            << r.output;
        const auto t = ticket(prints / (std::string(c.document) + ".job"));
        EXPECT_EQ(t.value("copies", 0), c.copies) << t.dump();
        EXPECT_EQ(t.value("pages", ""), c.pages) << t.dump();
        EXPECT_EQ(t.value("duplex", ""), c.duplex) << t.dump();
        EXPECT_EQ(t.value("output", ""), c.output) << t.dump();
        EXPECT_GT(fs::file_size(prints / c.document), 0u);
    }
}

TEST(PrintConsoleEndToEnd, CancelOnThePanelPrintsNothing) {
    TestContainer container;
    fillPrintPapers();
    const std::string script =
        "tap 1.1\ntap manual.pdf\nwait for \"PDFPage 1 of 3\"\ntouch\nwait for 1/3-manual\ntap Action\nalert Print\n"
        "wait for \"Printer Options\"\ntap +\ntap Cancel\nwait gone \"Printer Options\"\n";
    AppRun r = runApp({"--home", container.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Cancel").find("PDFPage"), std::string::npos) << "back on the document\n"
                                                                                          << r.output;
    EXPECT_TRUE(fixtures::namesIn(platform::Container::device() / "Prints").empty());
}

TEST(PrintConsoleEndToEnd, ARangePastTheLastPageIsRefusedAndNothingIsPrinted) {
    struct Case {
        const char* screen;
        const char* open;  // from the folder's list to the print panel
        int pages;
        std::vector<std::string> past;  // ranges the panel refuses, in turn
        const char* within;             // the range then printed
    };
    const Case cases[] = {
        {"editor (its text on one page)",
         "tap notes.txt\nwait idle\ntap Toolbar Action\nalert Print\n",
         1,
         {"3", "2-9"},
         "1"},
        {"PDF viewer",
         "tap manual.pdf\nwait for \"PDFPage 1 of 3\"\ntouch\nwait for 1/3-manual\ntap Action\nalert Print\n",
         3,
         {"4", "3-4"},
         "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        TestContainer container;
        fillPrintPapers();
        std::string script = std::string("tap 1.1\n") + c.open + "wait for \"Printer Options\"\n";
        for (const auto& range : c.past) script += "type \"All Pages\" " + range + "\ntap Print\n";
        script += std::string("type \"All Pages\" ") + c.within + "\ntap Print\nwait gone \"Printer Options\"\n";
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        size_t at = 0;
        for (const auto& range : c.past) {
            at = r.output.find("> tap Print", r.output.find("> type \"All Pages\" " + range, at));
            const std::string refused = transcriptAfter(r.output, "tap Print", at++);
            EXPECT_NE(refused.find("The page range \\\"" + range + "\\\" goes past the last page: the document has " +
                                   std::to_string(c.pages) + " page"),
                      std::string::npos)
                << refused;
            EXPECT_NE(refused.find("Printer Options"), std::string::npos) << "the panel stays\n" << refused;
        }
        const fs::path prints = platform::Container::device() / "Prints";
        const auto printed = fixtures::namesIn(prints);
        ASSERT_EQ(printed.size(), 2u) << "one job, with the range asked last\n" << r.output;
        EXPECT_EQ(ticket(prints / printed[1]).value("pages", ""), c.within) << printed[1];
    }
}

// A file's name on Linux is bytes, and one that is not UTF-8 (a camera's, an old zip's) is printed
// under that name from every screen that prints it: the copy keeps it, and the ticket writes it as
// the settings write such text.
TEST(PrintConsoleEndToEnd, ANameThatIsNotUtf8IsPrintedUnderThatName) {
    const std::string picture = "caf\xe9.jpg", text = "\x80.txt";
    struct Case {
        const char* screen;
        std::string open;  // from the first tab to the print panel
        std::string name;  // of the printed file, the job and its copy
    };
    const std::string viewer =
        "tap X\nwait idle\ntap \"caf\\xe9.jpg\"\nwait idle\ntouch\nwait for Action\ntap Action\n";
    const Case cases[] = {
        {"picture viewer's Print", viewer + "alert Print\n", picture},
        {"picture viewer's Sharing, then Print", viewer + "alert Sharing\ntap Print\n", picture},
        {"editor's Print", "tap Papers\ntap \"\\x80.txt\"\nwait idle\ntap #112\nalert Print\n", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        TestContainer container;
        const fs::path album = platform::Container::documents() / ".X";
        fs::create_directories(album);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((album / picture).string(), 64, 48));
        const fs::path papers = platform::Container::documents() / "Papers";
        fs::create_directories(papers);
        fixtures::writeText(papers / text, "first line\n");
        AppRun r = runApp({"--home", container.home().string()},
                          c.open + "wait for \"Printer Options\"\ntap Print\nwait gone \"Printer Options\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        const fs::path prints = platform::Container::device() / "Prints";
        EXPECT_EQ(fixtures::namesIn(prints), (std::vector<std::string>{c.name, c.name + ".job"})) << r.output;
        const auto ticket = platform::Value::fromJSON(fixtures::readText(prints / (c.name + ".job")));
        EXPECT_EQ(ticket ? (*ticket)["job"].stringValue() : std::nullopt, c.name) << r.output;
        EXPECT_EQ(ticket ? (*ticket)["document"].stringValue() : std::nullopt, c.name);
    }
}

// A "\" and a control character are legal in a Linux file name, but the copy of the job is named
// without them (each becomes "_"): its name stays one line in a listing. The ticket keeps the name
// of the printed file as it is.
TEST(PrintConsoleEndToEnd, ABackslashOrALineBreakOfTheNameIsAnUnderscoreInTheCopysName) {
    const struct {
        std::string name;     // of the printed file
        const char* typed;    // as the console names it
        std::string printed;  // the copy's name
    } cases[] = {
        {"back\\slash.txt", "\"back\\\\slash.txt\"", "back_slash.txt"},
        {"line\nbreak.txt", "\"line\\nbreak.txt\"", "line_break.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        TestContainer container;
        fixtures::writeText(platform::Container::documents() / "Papers" / c.name, "first line\n");
        AppRun r = runApp({"--home", container.home().string()},
                          std::string("tap Papers\ntap ") + c.typed +
                              "\nwait idle\ntap #112\nalert Print\nwait for \"Printer Options\"\ntap Print\n"
                              "wait gone \"Printer Options\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const fs::path prints = platform::Container::device() / "Prints";
        EXPECT_EQ(fixtures::namesIn(prints), (std::vector<std::string>{c.printed, c.printed + ".job"})) << r.output;
        const auto job = platform::Value::fromJSON(fixtures::readText(prints / (c.printed + ".job")));
        EXPECT_EQ(job ? (*job)["job"].stringValue() : std::nullopt, c.name);
        EXPECT_EQ(job ? (*job)["document"].stringValue() : std::nullopt, c.printed);
    }
}

namespace {
// How long the end waits in all for the jobs still running (the program's own bound).
constexpr double kPrintEndWaitsForJobs = 3;
}  // namespace

// How a print of a PDF too large to be shown ends: left to print, or stopped by a signal as the tap
// on Print is read.
struct TooLargePdfPrint {
    const char* name;
    bool stopped;
};

// Named in the test's name and its messages.
void PrintTo(const TooLargePdfPrint& p, std::ostream* out) { *out << p.name; }

class PrintingAPdfTooLargeToBeShown : public ::testing::TestWithParam<TooLargePdfPrint> {};

// A PDF past the size the viewer shows (a sparse file of some 300 MiB) whose catalog nests an array
// three million deep, which poppler, were it opened to count its pages, would read for seconds,
// looking at nothing of ours; printed from the viewer with a page range (its one page), as a person
// does. The pages of a file too large to be opened are not counted, and the copy is the print's job,
// made a block at a time:
//  - left to print, the document reaches the printer whole, and from the tap on Print until the
//    panel is gone the main thread never works a second in a row;
//  - stopped by a signal as the tap on Print is read, the program ends within the end's bound, and
//    the printer is left no part of a copy.
TEST_P(PrintingAPdfTooLargeToBeShown, HoldsNeitherTheMainThreadNorTheEnd) {
    const bool stopped = GetParam().stopped;
    TestContainer container;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    const std::string path = (docs / "huge.pdf").string();
    const uint64_t bytes = platform::PdfDocument::kLargestFileOpened + (uint64_t(1) << 20);
    ASSERT_TRUE(fixtures::writeLongPdfWithDeepArray(path, 3000000, bytes));
    int pid = 0;
    MainThreadHold hold;
    AppRunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.input = "tap 1.1\n";
    options.signalWhen = "\"huge.pdf\"";  // the folder is listed
    options.inputOnceSeen =
        "tap huge.pdf\nwait for \"too large\"\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\nalert Print\n"
        "wait for \"Printer Options\"\ntype \"All Pages\" 1\n";
    // From the tap on Print until the console answers the command after the panel has gone.
    options.thenSteps = {{"TextField \"1\"", [&](const std::string&, const std::string&) { hold.start(pid); },
                          "tap Print\nwait gone \"Printer Options\" 120\nscreen\n"},
                         {"> screen", [&](const std::string&, const std::string&) { hold.stop(); }, "quit\n"}};
    if (stopped) {
        // As the tap is read: the print begins in that turn of the main loop, and the signal is
        // heard in the next.
        options.signal = SIGTERM;
        options.signalAfter = "> tap Print";
    }
    options.timeoutSeconds = testSeconds(300);
    AppRun r = runAppWith({"--home", container.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    const fs::path prints = platform::Container::device() / "Prints";
    const auto printed = fixtures::namesIn(prints);
    if (!stopped) {
        ASSERT_TRUE(hold.readable()) << hold.describe();
        EXPECT_LT(hold.longestBusySeconds(), testSeconds(1)) << hold.describe();
        ASSERT_EQ(printed, (std::vector<std::string>{"huge.pdf", "huge.pdf.job"})) << r.output;
        EXPECT_EQ(fs::file_size(prints / "huge.pdf"), bytes) << "the document reaches the printer whole";
        // Its first block (the objects) and its last (the cross-references) as they are in the file.
        const auto bytesOf = [](const fs::path& file, uint64_t at, size_t count) {
            std::string out(count, '\0');
            std::ifstream in(file, std::ios::binary);
            in.seekg(std::streamoff(at));
            in.read(out.data(), std::streamsize(count));
            return in ? out : std::string();
        };
        for (const uint64_t at : {uint64_t(0), bytes - (uint64_t(1) << 20)}) {
            const std::string original = bytesOf(path, at, size_t(1) << 20);
            ASSERT_FALSE(original.empty()) << at;
            EXPECT_TRUE(bytesOf(prints / "huge.pdf", at, size_t(1) << 20) == original) << "the block at " << at;
        }
        EXPECT_EQ(ticket(prints / "huge.pdf.job").value("pages", ""), "1");
        return;
    }
    ASSERT_TRUE(r.secondsFromSignalToEnd) << r.output.substr(0, 4000);
    EXPECT_LE(*r.secondsFromSignalToEnd, kPrintEndWaitsForJobs + testSeconds(3)) << "seconds from the stop to the end";
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output.substr(0, 4000);
    // Cut short, the copy is gone; had it been put in place first, it is whole, with its ticket.
    if (!printed.empty()) {
        EXPECT_EQ(printed, (std::vector<std::string>{"huge.pdf", "huge.pdf.job"}));
        EXPECT_EQ(fs::file_size(prints / "huge.pdf"), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(PrintConsoleEndToEnd, PrintingAPdfTooLargeToBeShown,
                         ::testing::Values(TooLargePdfPrint{"LeftToPrint", false},
                                           TooLargePdfPrint{"StoppedAsItPrints", true}),
                         [](const ::testing::TestParamInfo<TooLargePdfPrint>& info) {
                             return std::string(info.param.name);
                         });
