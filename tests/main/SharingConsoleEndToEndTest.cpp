// SharingConsoleEndToEndTest.cpp — the device's sharing screen reached from the "Sharing" row of
// each screen that offers it, in the built program through the console, and each activity done
// for real: saved into device/Files, mailed into device/Outbox, copied onto the pasteboard,
// printed into device/Prints. Cancel does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// Fills "Papers" with one file of each kind the tests share and returns the folder. The paths come
// from the current container, so each test creates its TestContainer first. The checks are EXPECT
// and not ASSERT because an ASSERT cannot be used in a function that returns a value.
fs::path fillPapersToShare() {
    const fs::path docs = platform::Container::documents() / "Papers";
    fixtures::writeText(docs / "notes.txt", "first line\nsecond line\n");
    fixtures::writeText(docs / "page.html", "<html><body><p>Shared page</p></body></html>");
    EXPECT_TRUE(fixtures::writeWordDocument((docs / "page.docx").string(), "Shared page"));
    EXPECT_TRUE(fixtures::writePdfPages((docs / "manual.pdf").string(), 2));
    EXPECT_TRUE(fixtures::writeQuadrantPicture((docs / "photo.png").string(), 64, 48));
    return docs;
}

// Runs the program on the container's home with a script that continues from "tap 1.1", which
// brings up the list holding the Papers files. A timeout, a non-zero exit or an "error:" in the
// output fails the calling test, so a broken step shows here and not just as a missing file later.
AppRun run(const TestContainer& container, const std::string& script) {
    AppRun r = runApp({"--home", container.home().string()}, "tap 1.1\n" + script);
    EXPECT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    return r;
}

}  // namespace

TEST(SharingConsoleEndToEnd, SaveToFilesFromTheBrowserThePictureViewerAndTheWebPreview) {
    TestContainer container;
    const fs::path docs = fillPapersToShare();
    // Two files selected in the folder's list, then the picture viewer's own row.
    AppRun r = run(container,
                   "tap Edit\ntap notes.txt\ntap page.html\ntap Action\nalert Sharing\nwait for \"Save to Files\"\n"
                   "tap \"Save to Files\"\nwait gone \"Save to Files\"\ntap Done\n"
                   "tap photo.png\nwait idle\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\nalert Sharing\n"
                   "wait for \"Save to Files\"\ntap \"Save to Files\"\nwait gone \"Save to Files\"\n"
                   "touch\nwait for \"Nav: [Cancel]\"\ntap Cancel\n"
                   "tap page.docx\nwait idle\ntap Action\nalert Sharing\nwait for \"Save to Files\"\n"
                   "tap \"Save to Files\"\nwait gone \"Save to Files\"\n");
    // The script waits for this row three times. The names checked below belong to the first
    // sheet, opened with notes.txt and page.html selected.
    const std::string list = transcriptAfter(r.output, "wait for \"Save to Files\"");
    EXPECT_NE(list.find("Section \"Items\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"notes.txt\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"page.html\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"Mail\""), std::string::npos) << list;
    // The same sheet must offer Mail but not Print, so the choice of activities depends on how
    // many items are shared.
    EXPECT_EQ(list.find("\"Print\""), std::string::npos) << "two items print as no one job\n" << list;
    const fs::path files = platform::Container::device() / "Files";
    // Three saves give four files: two from the selection, one from the picture viewer and one
    // from the web preview. The comparison is exact, so a duplicate under another name or an extra
    // file such as manual.pdf would fail it.
    EXPECT_EQ(fixtures::namesIn(files), (std::vector<std::string>{"notes.txt", "page.docx", "page.html", "photo.png"}))
        << r.output;
    // Matching names are not enough: the contents must equal the sources, checked for a text file
    // and for a picture.
    EXPECT_EQ(fixtures::readText(files / "notes.txt"), fixtures::readText(docs / "notes.txt"));
    EXPECT_EQ(fixtures::readText(files / "photo.png"), fixtures::readText(docs / "photo.png"));
}

TEST(SharingConsoleEndToEnd, MailFromTheEditorGoesToTheOutbox) {
    TestContainer container;
    fillPapersToShare();
    AppRun r = run(container,
                   "tap notes.txt\nwait idle\ntap #112\nalert Share\nwait for Mail\ntap Mail\n"
                   "wait for \"Subject: notes.txt\"\ntap Send\nwait gone \"Subject: notes.txt\"\n");
    const auto mails = fixtures::namesIn(platform::Container::device() / "Outbox");
    // The message's file name is not known beforehand, so the test takes the single entry. This
    // must be an ASSERT, because mails[0] does not exist when the outbox is empty.
    ASSERT_EQ(mails.size(), 1u) << r.output;
    const std::string eml = fixtures::readText(platform::Container::device() / "Outbox" / mails[0]);
    // The subject and the attachment both carry the file's name, and the type is expected to be
    // plain text for a .txt file.
    EXPECT_NE(eml.find("Subject: notes.txt"), std::string::npos) << eml;
    EXPECT_NE(eml.find("filename=\"notes.txt\""), std::string::npos) << eml;
    EXPECT_NE(eml.find("Content-Type: text/plain"), std::string::npos) << eml;
    // "first line" is text from notes.txt. Seeing it after Send means the editor is on screen
    // again, with neither the mail form nor the sharing sheet left over it.
    EXPECT_NE(transcriptAfter(r.output, "tap Send").find("first line"), std::string::npos)
        << "the sharing screen closed with the mail\n"
        << r.output;
}

TEST(SharingConsoleEndToEnd, CopyFromTheEditorAndPrintFromThePdfViewer) {
    TestContainer container;
    fillPapersToShare();
    AppRun r =
        run(container,
            "tap notes.txt\nwait idle\ntap #112\nalert Share\nwait for Copy\ntap Copy\nwait gone Activities\n"
            "pasteboard\ntap Cancel\n"
            "tap manual.pdf\nwait for \"PDFPage 1 of 2\"\ntouch\nwait for 1/2-manual\ntap Action\nalert Sharing\n"
            "wait for Activities\ntap Print\nwait for \"Printer Options\"\ntap Print\nwait gone \"Printer Options\"\n");
    // "second line" comes from the end of notes.txt, so finding it shows that the file's text was
    // copied and not merely its name or its opening.
    EXPECT_NE(transcriptAfter(r.output, "pasteboard").find("second line"), std::string::npos)
        << "the file's text is on the pasteboard\n"
        << r.output;
    // One print job leaves two entries: the document under its own name and a ".job" file beside
    // it. An exact match also rules out a second job.
    EXPECT_EQ(fixtures::namesIn(platform::Container::device() / "Prints"),
              (std::vector<std::string>{"manual.pdf", "manual.pdf.job"}))
        << r.output;
}

TEST(SharingConsoleEndToEnd, CancelOnTheSharingScreenDoesNothing) {
    TestContainer container;
    fillPapersToShare();
    AppRun r = run(container,
                   "tap notes.txt\nwait idle\ntap #112\nalert Share\nwait for Activities\ntap Cancel\n"
                   "wait gone Activities\n");
    // The sheet was really open, since the script waited for Activities before cancelling, so
    // empty folders mean that nothing was sent or saved.
    EXPECT_TRUE(fixtures::namesIn(platform::Container::device() / "Files").empty());
    EXPECT_TRUE(fixtures::namesIn(platform::Container::device() / "Outbox").empty());
    // The editor's text has to be back after Cancel, which shows that the sheet closed and the
    // document stayed open.
    EXPECT_NE(transcriptAfter(r.output, "tap Cancel").find("first line"), std::string::npos) << r.output;
}
