// OpenInLockEndToEndTest.cpp — in the built program, through the console: a file handed over by
// another application lands in the default album (a picture) or among the local documents (an
// archive), and the screen that shows it opens as the row of that place opens it: at once when no
// password guards the place, else only after its password, asked by the row's own prompt. Without
// the password the user stays where they were and nothing the password guards shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The place a handed-over file lands in, what it already holds, and how its screen names a file.
struct OpenInPlace {
    const char* what;
    const char* handed;   // the file handed over: ".png" or ".zip"
    const char* folder;   // Documents-relative: where the file lands
    const char* entry;    // Documents-relative: the row whose password guards the place
    const char* prompt;   // the title of that row's password prompt
    const char* held;     // what the place held before, as its screen shows it
    const char* shownAs;  // the screen's text for the handed file ("%s" its stem)
};

const OpenInPlace kOpenInPlaces[] = {
    {"a picture into the default album", ".png", ".Default Album", ".Default Album", "Default Album",
     "Tile \"held.png\"", "Tile \"%s.png\""},
    {"an archive among the local documents", ".zip", "", "PhotoZelto_Local_Document", "Documents", "\"held.zip\"",
     "\"%s.zip\""},
};

std::string openInShownAs(const OpenInPlace& place, const std::string& stem) {
    std::string text = place.shownAs;
    text.replace(text.find("%s"), 2, stem);
    return text;
}

// Puts a file of the place's kind at `path`.
void writeHandedFile(const OpenInPlace& place, const fs::path& path) {
    fs::create_directories(path.parent_path());
    const bool written = std::string(place.handed) == ".png"
                             ? fixtures::writeQuadrantPicture(path.string(), 24, 24)
                             : fixtures::writeStoredZip(path.string(), {{"inside.txt", "inside"}});
    ASSERT_TRUE(written) << path;
}

// How the console echoes "alert OK <password>": the password as one dot per character.
std::string echoedPasswordAnswer(const std::string& password) {
    std::string echo = "alert OK ";
    for (size_t i = 0; i < password.size(); ++i) echo += "\u2022";
    return echo;
}

// The screen the user is on, named by its navigation bar; the album Trip is where they were.
constexpr const char* kWhereTheUserWas = "Nav: <[Photos] \"Trip(1)\"";

}  // namespace

TEST(OpenInLockEndToEnd, AHandedFileShowsWhatAPasswordGuardsOnlyAfterThatPassword) {
    for (const auto& place : kOpenInPlaces) {
        for (const bool locked : {false, true}) {
            SCOPED_TRACE(std::string(place.what) + (locked ? ", locked" : ", not locked"));
            TestContainer container;
            const fs::path docs = platform::Container::documents();
            const fs::path folder = docs / place.folder;
            writeHandedFile(place, folder / (std::string("held") + place.handed));
            fs::create_directories(docs / ".Trip");
            ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "t.png").string(), 24, 24));
            if (locked) {
                ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / place.entry).string(), "pw"));
            }
            ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
            const fs::path given = container.outside() / "given";
            for (const char* stem : {"first", "second", "third"})
                writeHandedFile(place, given / (std::string(stem) + place.handed));
            auto open = [&](const char* stem) {
                return "open " + (given / (stem + std::string(place.handed))).string();
            };

            // From inside another album: handed over three times, the first two refused their
            // password (Cancel, a wrong one), the third given it.
            std::string script = "tap \"Trip (1)\"\n" + open("first") + "\n";
            if (locked)
                script += "alert Cancel\n" + open("second") + "\nalert OK wrong\nalert OK\n" + open("third") +
                          "\nalert OK pw\n";
            AppRun r = runApp({"--home", container.home().string()}, script);
            ASSERT_FALSE(r.timedOut) << r.output;
            EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
            EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;

            const std::string first = transcriptAfter(r.output, open("first"));
            if (!locked) {
                EXPECT_NE(first.find(place.held), std::string::npos) << first;
                EXPECT_NE(first.find(openInShownAs(place, "first")), std::string::npos) << first;
                EXPECT_EQ(first.find("#2012"), std::string::npos) << first;
            } else {
                // Each time the row's prompt, over the screen the user was on, and nothing of the place.
                for (const auto& [command, stem] :
                     {std::pair{open("first"), "first"}, {open("second"), "second"}, {open("third"), "third"}}) {
                    const std::string shown = transcriptAfter(r.output, command);
                    EXPECT_NE(shown.find(std::string("Alert \"") + place.prompt + "\" #2012"), std::string::npos)
                        << shown;
                    EXPECT_NE(shown.find(kWhereTheUserWas), std::string::npos) << shown;
                    EXPECT_EQ(shown.find(place.held), std::string::npos) << shown;
                    EXPECT_EQ(shown.find(openInShownAs(place, stem)), std::string::npos) << shown;
                }
                for (const std::string& refusal : {std::string("alert Cancel"), echoedPasswordAnswer("wrong")}) {
                    const std::string after = transcriptAfter(r.output, refusal);
                    EXPECT_NE(after.find(kWhereTheUserWas), std::string::npos) << refusal << "\n" << after;
                    EXPECT_EQ(after.find(place.held), std::string::npos) << refusal << "\n" << after;
                }
                const std::string opened = transcriptAfter(r.output, echoedPasswordAnswer("pw"));
                EXPECT_NE(opened.find(place.held), std::string::npos) << opened;
                EXPECT_NE(opened.find(openInShownAs(place, "third")), std::string::npos) << opened;
            }
            // Every file handed over is kept in its place, whatever became of the password.
            for (const char* stem : {"first", "second", "third"}) {
                if (!locked && std::string(stem) != "first") continue;
                EXPECT_EQ(fixtures::readText(folder / (std::string(stem) + place.handed)),
                          fixtures::readText(given / (std::string(stem) + place.handed)))
                    << stem;
            }
            EXPECT_FALSE(fs::exists(docs / "Inbox"));
        }
    }
}
