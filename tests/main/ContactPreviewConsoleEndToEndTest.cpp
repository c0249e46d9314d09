// ContactPreviewConsoleEndToEndTest.cpp — a contact card file tapped in a folder's list, in the
// built program through the console: the quick preview shows each card of the file with its
// fields, what it could read of a damaged card and what it could not, and Done goes back to the
// list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(ContactPreviewConsoleEndToEnd, EveryCardOfTheFileWithItsFieldsAndWhatCouldNotBeRead) {
    TestContainer container;
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    std::ofstream(docs / "people.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Ray\r\nTEL;TYPE=CELL:+1 555 0199\r\nTEL;TYPE=WORK:+1 555 0100\r\n"
           "EMAIL;TYPE=HOME:ann@example.org\r\nADR;TYPE=HOME:;;1 Main St;Springfield;;62701;USA\r\n"
           "ORG:Example Inc.\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Stone;Bob;;;\r\nTEL;HOME:+44 20 7946 0000\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dan Broken\r\nEMAIL:dan@example.com\r\nthis line has no colon\r\n";
    AppRun r = runApp({"--home", container.home().string()},
                      "tap 1.1\ntap people.vcf\nwait for \"Dan Broken\"\ntap Done\nwait gone \"Dan Broken\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    const std::string page = transcriptAfter(r.output, "wait for \"Dan Broken\"");
    const char* shown[] = {
        "Section \"Ann Ray\"",
        "\"phone (cell)\" | \"+1 555 0199\"",
        "\"phone (work)\" | \"+1 555 0100\"",
        "\"e-mail (home)\" | \"ann@example.org\"",
        "\"address (home)\" | \"1 Main St, Springfield, 62701, USA\"",
        "\"organization\" | \"Example Inc.\"",
        "Section \"Bob Stone\"",
        "\"phone (home)\" | \"+44 20 7946 0000\"",
        "Section \"Dan Broken\"",
        "\"e-mail\" | \"dan@example.com\"",
        "\"not read\" | \"Line 19 could not be read: ",
        "this line has no colon",
        "\"not read\" | \"The card ends before its END:VCARD line.\"",
    };
    size_t at = 0;
    for (const char* text : shown) {
        const size_t found = page.find(text, at);
        EXPECT_NE(found, std::string::npos) << text << " (in this order)\n" << page;
        if (found != std::string::npos) at = found;
    }
    // Done: the folder's list again, with the file.
    const std::string after = transcriptAfter(r.output, "tap Done");
    EXPECT_NE(after.find("\"people.vcf\""), std::string::npos) << after;
    EXPECT_EQ(after.find("Section \"Ann Ray\""), std::string::npos) << after;
}
