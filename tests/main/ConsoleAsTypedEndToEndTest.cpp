// ConsoleAsTypedEndToEndTest.cpp — the console as a person types it, through the built program:
// typing reaches the field with the keyboard, rows out of sight are announced and scrolled to, the
// screen written after a touch is the settled one, buttons and rows are tapped by what they show,
// a script's failures make its exit status, and without a console the photo-library question is
// answered by an option.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/photos/PhotoLibrary.h"

PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

namespace fs = std::filesystem;

namespace {
size_t countIn(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

TEST(ConsoleAsTyped, AScriptWhoseCommandFailedEndsWithStatusOneAndNamesTheLines) {
    TestContainer c;
    const std::string home = c.home().string();
    // Blank lines and comments are lines too, and never fail.
    AppRun r = runApp({"--home", home}, "screen\nbogus\n# a comment\n\ntap Nowhere\nwait for Nowhere 0.2\nscreen\n");
    ASSERT_FALSE(r.timedOut) << r.output << r.errors;
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.output.find("> bogus\nerror: line 2: unknown command \"bogus\" (help lists the commands)\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("> tap Nowhere\nerror: line 5: nothing titled \"Nowhere\" takes a tap\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("error: line 6: the screen did not show \"Nowhere\" within 0.2 s"), std::string::npos)
        << r.output;
    EXPECT_NE(r.errors.find("3 command(s) failed, on line(s) 2, 5, 6"), std::string::npos) << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "screen", r.output.find("> wait for")).find("Nav:"), std::string::npos)
        << "the script goes on after a failure\n"
        << r.output;

    // A script whose commands all succeed ends with 0; so does one ended by quit before a bad line.
    for (const char* script : {"screen\n# fine\nhelp\n", "screen\nquit\nbogus\n"}) {
        AppRun fine = runApp({"--home", home}, script);
        EXPECT_EQ(fine.exitCode, 0) << script << fine.output << fine.errors;
        EXPECT_EQ(fine.errors.find("failed"), std::string::npos) << fine.errors;
    }
}

TEST(ConsoleAsTyped, WithoutAConsoleThePhotoAccessQuestionIsAnsweredByTheOption) {
    TestContainer c;
    const fs::path libraryFolder = c.home() / "device" / "PhotoLibrary";
    auto statusAfter = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--home", c.home().string(), "--no-console"};
        args.insert(args.end(), extra.begin(), extra.end());
        AppRunOptions o;
        o.signalWhen = "Press Ctrl-C to quit.";
        o.signal = SIGTERM;
        AppRun r = runAppWith(args, o);
        EXPECT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        auto library = platform::photos::PhotoLibrary::open(libraryFolder);
        return std::make_pair(
            library ? library->authorizationStatus() : platform::photos::AuthorizationStatus::Restricted, r.errors);
    };
    using platform::photos::AuthorizationStatus;
    // Nobody to ask: answered no, and the log says so once, with the way to allow it.
    auto [status, log] = statusAfter({});
    EXPECT_EQ(status, AuthorizationStatus::Denied);
    EXPECT_EQ(countIn(log, "photo-library access: no (no console to ask; --photo-access yes allows it)"), 1u) << log;
    // The option is the device's answer, whatever was answered before.
    std::tie(status, log) = statusAfter({"--photo-access", "yes"});
    EXPECT_EQ(status, AuthorizationStatus::Authorized);
    EXPECT_EQ(countIn(log, "photo-library access: yes (--photo-access)"), 1u) << log;
    std::tie(status, log) = statusAfter({});
    EXPECT_EQ(status, AuthorizationStatus::Authorized) << "an answer is kept";
    EXPECT_EQ(log.find("photo-library access"), std::string::npos) << log;
    std::tie(status, log) = statusAfter({"--photo-access=no"});
    EXPECT_EQ(status, AuthorizationStatus::Denied);

    // With the console and the option, the album list opens on the library without the question.
    AppRunOptions o;
    o.script = "screen\n";
    o.photoAccessAnswered = false;
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, o);
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("Would Like to Access Your Photos"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"All Photos(0)\""), std::string::npos) << r.output;
}

TEST(ConsoleAsTyped, TypingGoesToTheTextWithTheKeyboardEvenUnderTheSuggestionList) {
    TestContainer c;
    fixtures::writeText(platform::Container::documents() / "Notes" / "b.js", "");
    // Eight lines down, the suggestion list opens over the middle of the text.
    AppRun r =
        runApp({"--home", c.home().string()},
               "tap Notes\ntap b.js\nwait idle\ntap Edit\ntype \"\\n\\n\\n\\n\\n\\n\\n\\n\"\ntype doc\ntype ument\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string listed = transcriptAfter(r.output, "type doc");
    EXPECT_NE(listed.find("  9 | doc\u2038\n"), std::string::npos) << r.output;
    EXPECT_NE(listed.find("1) Cell * \"document\""), std::string::npos) << "the list is up\n" << r.output;
    EXPECT_NE(transcriptAfter(r.output, "type ument").find("  9 | document\u2038\n"), std::string::npos) << r.output;

    // With nothing to type into, typing says so (and shows nothing of the text).
    AppRun none = runApp({"--home", c.home().string()}, "type secret\ntype Name secret\n");
    EXPECT_EQ(none.exitCode, 1) << none.errors;
    EXPECT_NE(none.output.find(
                  "> type \u2022\u2022\u2022\u2022\u2022\u2022\nerror: line 1: there is no field to type into here\n"),
              std::string::npos)
        << none.output;
    EXPECT_NE(none.output.find("error: line 2: there is no field to type into here\n"), std::string::npos)
        << none.output;
    EXPECT_EQ(none.output.find("secret"), std::string::npos) << none.output;
}

TEST(ConsoleAsTyped, RowsOutOfSightAreCountedAndScrolledTo) {
    TestContainer c;
    // Thirty archives in the local documents: more than a screen of rows.
    const fs::path docs = platform::Container::documents();
    const std::string zip = "PK\x05\x06" + std::string(18, '\0');  // an empty zip
    for (int i = 1; i <= 30; ++i) fixtures::writeText(docs / ((i < 10 ? "a0" : "a") + std::to_string(i) + ".zip"), zip);
    AppRun r = runApp({"--home", c.home().string()},
                      "tap Documents\nscroll down\nscroll down\nscroll down\nscroll up\ntap 1\nalert Cancel\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "the third scroll down had nowhere to go\n" << r.errors;

    const std::string first = transcriptAfter(r.output, "tap Documents");
    EXPECT_NE(first.find("  1) Cell [zip.png] \"a01.zip\""), std::string::npos) << r.output;
    EXPECT_EQ(first.find("more above"), std::string::npos) << first;
    const size_t lastShown = first.rfind(") Cell [zip.png]");
    ASSERT_NE(lastShown, std::string::npos) << first;
    const std::string below = first.substr(first.find('\n', lastShown) + 1);
    ASSERT_TRUE(below.starts_with("  ")) << first;
    const int rowsShown = std::stoi(first.substr(first.rfind("\n  ", lastShown) + 3));
    EXPECT_TRUE(below.starts_with("  " + std::to_string(30 - rowsShown) + " more below (scroll down)\n")) << first;

    const size_t secondAt = r.output.find("> scroll down");
    const std::string second = transcriptAfter(r.output, "scroll down", secondAt);
    // Where the rows begin: the count of those above, then the first row in sight.
    EXPECT_NE(second.find("  Section \"A\"\n  9 more above (scroll up)\n  10) Cell [zip.png] \"a10.zip\""),
              std::string::npos)
        << second;
    EXPECT_NE(second.find(" more below (scroll down)\n"), std::string::npos) << second;
    const std::string end = transcriptAfter(r.output, "scroll down", r.output.find("> scroll down", secondAt + 1));
    EXPECT_NE(end.find("  30) Cell [zip.png] \"a30.zip\""), std::string::npos) << end;
    EXPECT_EQ(end.find("more below"), std::string::npos) << end;
    EXPECT_NE(r.output.find("> scroll down\nerror: line 4: there is nothing to scroll down here\n"), std::string::npos)
        << r.output;
    const std::string back = transcriptAfter(r.output, "scroll up");
    EXPECT_NE(back.find(" more above (scroll up)\n"), std::string::npos) << back;
    // A row out of sight is tapped by its number all the same: its sheet comes up.
    EXPECT_NE(transcriptAfter(r.output, "tap 1").find("  1) Cell [zip.png] \"a01.zip\""), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap 1").find("[Extract] [Extract To...] [View File] [Cancel]"),
              std::string::npos)
        << r.output;
}

TEST(ConsoleAsTyped, TheScreenAfterATouchIsTheSettledOneAndAVideoPageIsWorkedByWhatItShows) {
    TestContainer c;
    const fs::path trip = platform::Container::documents() / ".Trip";
    fs::create_directories(trip);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / "a.png").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeTestVideo((trip / "v.mp4").string(), 64, 48, 2));
    // "Trip (2)" is tapped as Trip; on the video page a tap beside the play button brings the bars
    // back once they have gone, and the play button is tapped by the picture it shows.
    AppRun r = runApp({"--home", c.home().string()},
                      "tap Trip\nwait idle\ntap a.png\nwait idle\n"
                      "touch\n"
                      "swipe left\nwait for \"Video \\\"2 of 2\"\nwait gone Nav:\n"
                      "touch\ntouch\n"
                      "tap playVideo.png\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "tap Trip").find("Nav: <[Photos] \"Trip(2)\""), std::string::npos) << r.output;
    // The tap is told once the moment for a second tap has passed: the screen written shows its bars.
    EXPECT_NE(transcriptAfter(r.output, "touch").find("Nav: <[Trip(2)] \"1 of 2 - a.png\""), std::string::npos)
        << r.output;

    // The bars went by themselves; a tap on the page brings them back, and the next one hides them.
    const size_t video = r.output.find("> touch", r.output.find("> wait gone"));
    EXPECT_EQ(
        transcriptAfter(r.output, "touch", video),
        "> touch\nNav: <[Trip(2)] \"2 of 2 - v.mp4\"\nVideo \"2 of 2 - v.mp4\"\n  Button [playVideo.png]\n"
        "Toolbar ~ [Action] #1001 ~ [Rewind] #1002 ~ [Play] #1004 ~ [FastForward](disabled) #1003 ~ [Trash] #1000 ~\n")
        << r.output;
    EXPECT_EQ(transcriptAfter(r.output, "touch", video + 1),
              "> touch\nVideo \"2 of 2 - v.mp4\"\n  Button [playVideo.png]\n")
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap playVideo.png").find("Label \"v.mp4\"\nLabel \"Video\""),
              std::string::npos)
        << r.output;
}
