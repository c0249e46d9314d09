// PdfConsoleEndToEndTest.cpp — a PDF opened from the browser in the built program, used through
// the console (from a folder of the first tab): it opens on its first page with the controls hidden, a tap shows the
// title and the strip, a strip button and "Go to Page" page through it, two taps zoom, a zoomed page dragged past its
// edge turns to the next, and a locked PDF says so; a PDF of a million pages opens without holding the main thread, and
// one still opening can be left at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "AppRunner.h"
#include "MainThreadHold.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestTime.h"
#include "ToolCannotRun.h"
#include "platform/foundation/Container.h"
#include "platform/pdf/PdfDocument.h"

namespace fs = std::filesystem;

TEST(PdfConsoleEndToEnd, APdfOpensAndPagesByStripAndGoToPage) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfPages((docs / "manual.pdf").string(), 12));
    const std::string script =
        "tap 1.1\ntap manual.pdf\nwait for \"PDFPage 1 of 12\"\n"
        "touch\nwait for 1/12-manual\n"
        "tap #20004\n"
        "tap Action\nalert \"Go to Page\"\nalert OK 11\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const std::string opened = transcriptAfter(r.output, "wait for \"PDFPage 1 of 12\"");
    EXPECT_NE(opened.find("PDFPage 1 of 12 612x792"), std::string::npos) << r.output;
    EXPECT_EQ(opened.find("Nav:"), std::string::npos) << "the controls start hidden\n" << r.output;
    const std::string shown = transcriptAfter(r.output, "wait for 1/12-manual");
    EXPECT_NE(shown.find("Nav: [Cancel] \"1/12-manual\" [Action]"), std::string::npos) << r.output;
    EXPECT_NE(shown.find("Pages [1] 2 3"), std::string::npos) << r.output;
    const std::string jumped = transcriptAfter(r.output, "tap #20004");
    EXPECT_NE(jumped.find("\"5/12-manual\""), std::string::npos) << r.output;
    EXPECT_NE(jumped.find("PDFPage 5 of 12"), std::string::npos) << r.output;
    const std::string went = transcriptAfter(r.output, "alert OK 11");
    EXPECT_NE(went.find("\"11/12-manual\""), std::string::npos) << r.output;
    EXPECT_NE(went.find("PDFPage 11 of 12"), std::string::npos) << r.output;
}

// A PDF of a million one-line pages whose page objects lie in compressed object streams (some
// 10 MB): from the tap to its first page on screen, the main thread never works a second in a row
// (the file opened and its first pages found on the screen's job, a strip button made only for the
// pages in sight), the page count shown is exact, and the program's memory grows by far less than a
// few hundred bytes a page.
TEST(PdfConsoleEndToEnd, APdfOfAMillionPagesOpensWithoutHoldingTheMainThread) {
    constexpr size_t kPages = 1000000;
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfOfManyPages((docs / "million.pdf").string(), kPages));
    int pid = 0;
    MainThreadHold hold;
    AppRunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.input = "tap 1.1\n";
    options.signalWhen = "\"million.pdf\"";  // the folder is listed
    options.whileRunning = [&](const std::string&, const std::string&) { hold.start(pid); };
    // The wait names the page otherwise than the step does, which would take the wait's echo for it.
    options.inputOnceSeen = "tap million.pdf\nwait for \"1 of 1000000 612x792\" 600\n";
    options.thenSteps = {
        {"PDFPage 1 of 1000000 612x792", [&](const std::string&, const std::string&) { hold.stop(); }, "quit\n"}};
    options.timeoutSeconds = testSeconds(300);
    options.residentLimitBytes = residentBoundOfThisBuild(uint64_t(400) << 20);
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_FALSE(r.residentLimitPassed) << r.peakResidentBytes;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "tap million.pdf").find("PDFPage 1 of 1000000 612x792"), std::string::npos)
        << r.output;
    ASSERT_TRUE(hold.readable()) << hold.describe();
    EXPECT_LT(hold.longestBusySeconds(), testSeconds(1)) << hold.describe();
}

// "Go to Page" with the last of a million pages: the page is found on the screen's job, as at
// opening (poppler builds every page before it on the way there, some 1 KB each), and from the jump
// to that page on screen the main thread never works a second in a row.
TEST(PdfConsoleEndToEnd, GoingToTheLastOfAMillionPagesDoesNotHoldTheMainThread) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer doubles what poppler's pages take: a fifth of them, within a few gigabytes.
    constexpr size_t kPages = 200000;
    constexpr uint64_t kResident = uint64_t(2560) << 20;
#else
    constexpr size_t kPages = 1000000;
    constexpr uint64_t kResident = uint64_t(1536) << 20;
#endif
    const std::string pages = std::to_string(kPages);
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfOfManyPages((docs / "million.pdf").string(), kPages));
    int pid = 0;
    MainThreadHold hold;
    AppRunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.input = "tap 1.1\n";
    options.signalWhen = "\"million.pdf\"";  // the folder is listed
    // Each wait names its page otherwise than the step does, which would take the wait's echo for it.
    options.inputOnceSeen = "tap million.pdf\nwait for \"1 of " + pages + " 612x792\" 600\n";
    options.thenSteps = {
        {"PDFPage 1 of " + pages + " 612x792", [&](const std::string&, const std::string&) { hold.start(pid); },
         "touch\nwait for 1/" + pages + "-million\ntap Action\nalert \"Go to Page\"\nalert OK " + pages +
             "\nwait for \"" + pages + " of " + pages + " 612x792\" 600\n"},
        {"PDFPage " + pages + " of " + pages + " 612x792", [&](const std::string&, const std::string&) { hold.stop(); },
         "quit\n"}};
    options.timeoutSeconds = testSeconds(300);
    options.residentLimitBytes = kResident;
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_FALSE(r.residentLimitPassed) << r.peakResidentBytes;
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    const std::string went = transcriptAfter(r.output, "wait for \"" + pages + " of " + pages + " 612x792\" 600");
    EXPECT_NE(went.find("PDFPage " + pages + " of " + pages + " 612x792"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"" + pages + "/" + pages + "-million\""), std::string::npos) << r.output;
    ASSERT_TRUE(hold.readable()) << hold.describe();
    EXPECT_LT(hold.longestBusySeconds(), testSeconds(1)) << hold.describe();
}

// A PDF whose catalog nests an array six million deep keeps poppler opening it for well over ten
// seconds, in which it looks at nothing of ours (a larger file, for minutes). Meanwhile the viewer
// shows its bars and that it is loading, and its Cancel leaves it at once for the folder; a stop
// signal then ends the program within the end's bound, the opening left to itself.
TEST(PdfConsoleEndToEnd, APdfStillOpeningSaysSoAndItsCancelLeavesAtOnce) {
    // How long the end waits in all for the jobs still running (the program's own bound).
    constexpr double kEndWaitsForJobs = 3;
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfWithDeepArray((docs / "deep.pdf").string(), 6000000));
    AppRunOptions options;
    options.input = "tap 1.1\n";
    options.signalWhen = "\"deep.pdf\"";  // the folder is listed
    options.inputOnceSeen = "tap deep.pdf\ntap Cancel\nscreen\nwait 120\n";
    options.signal = SIGTERM;
    options.signalAfter = "> screen";
    options.timeoutSeconds = testSeconds(120);
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output.substr(0, 4000);
    const std::string opening = transcriptAfter(r.output, "tap deep.pdf");
    EXPECT_NE(opening.find("Nav: [Cancel] \"deep\""), std::string::npos) << opening;
    EXPECT_NE(opening.find("Loading..."), std::string::npos) << opening;
    EXPECT_EQ(opening.find("PDFPage"), std::string::npos) << "the document is still opening\n" << opening;
    const std::string left = transcriptAfter(r.output, "tap Cancel");
    EXPECT_NE(left.find("{Button \"Papers(1)\"}"), std::string::npos) << left;
    EXPECT_NE(left.find("\"deep.pdf\""), std::string::npos) << left;
    EXPECT_EQ(left.find("Loading..."), std::string::npos) << left;
    ASSERT_TRUE(r.secondsFromSignalToEnd) << r.output.substr(0, 4000);
    EXPECT_LE(*r.secondsFromSignalToEnd, kEndWaitsForJobs + testSeconds(3)) << "seconds from the stop to the end";
}

// A PDF whose catalog nests an array 20,000 deep makes poppler complain tens of thousands of times
// as it opens and finds the page: the log holds the first few of those messages, one warning that
// more came, and their count after each of the two (not a line for each).
TEST(PdfConsoleEndToEnd, TheLibrarysComplaintsAboutADamagedPdfAreLoggedAFewThenCounted) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfWithDeepArray((docs / "deep.pdf").string(), 20000));
    AppRun r =
        runApp({"--home", c.home().string(), "--log", "info"}, "tap 1.1\ntap deep.pdf\nwait for \"1 of 1 612x792\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    size_t lines = 0, counted = 0;
    std::istringstream log(r.errors);
    for (std::string line; std::getline(log, line);) {
        const std::string said = "PdfDocument:poppler deep.pdf: ";
        const size_t at = line.find(said);
        if (at == std::string::npos) continue;
        ++lines;
        const std::string rest = line.substr(at + said.size());
        if (rest.find(" messages in all") != std::string::npos) counted = std::stoul(rest);
    }
    EXPECT_LE(lines, size_t(platform::PdfDocument::kLoggedMessages + 3)) << r.errors.substr(0, 4000);
    EXPECT_GT(lines, 0u) << r.errors.substr(0, 4000);
    EXPECT_GE(counted, 20000u) << r.errors.substr(0, 4000);
}

TEST(PdfConsoleEndToEnd, TwoTapsZoomThePageInAndTwoMoreZoomItOut) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfPages((docs / "manual.pdf").string(), 3));
    const std::string script =
        "tap 1.1\ntap manual.pdf\nwait for \"PDFPage 1 of 3\"\n"
        "doubletap\nwait for \"zoom 2x\"\n"
        "doubletap\nwait gone zoom\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"zoom 2x\"").find("PDFPage 1 of 3 612x792 zoom 2x"),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait gone zoom").find("PDFPage 1 of 3 612x792"), std::string::npos)
        << r.output;
}

TEST(PdfConsoleEndToEnd, ALockedPdfSaysItIsProtected) {
    if (!fixtures::haveQpdf()) PZ_TOOL_CANNOT_RUN("qpdf is not installed");
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    const std::string plain = (c.outside() / "plain.pdf").string();
    ASSERT_TRUE(fixtures::writePdfPages(plain, 3));
    ASSERT_TRUE(fixtures::encryptPdf(plain, (docs / "secret.pdf").string(), "pw"));
    AppRun r = runApp({"--home", c.home().string()}, "tap 1.1\ntap secret.pdf\nwait for \"protected by a password\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"protected by a password\"").find("protected by a password"),
              std::string::npos)
        << r.output;
}

TEST(PdfConsoleEndToEnd, AZoomedPageDraggedPastItsEdgeTurnsToTheNextPage) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    ASSERT_TRUE(fixtures::writePdfPages((docs / "manual.pdf").string(), 3));
    const std::string script =
        "tap 1.1\ntap manual.pdf\nwait for \"PDFPage 1 of 3\"\n"
        "doubletap\nwait for \"zoom 2x\"\nswipe left\n"
        "doubletap\nwait for \"zoom 2x\"\npan -2000 0\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "swipe left").find("PDFPage 2 of 3"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "pan -2000 0").find("PDFPage 3 of 3"), std::string::npos) << r.output;
}
