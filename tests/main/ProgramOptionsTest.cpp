// ProgramOptionsTest.cpp — the command line: what each option sets, and the clear errors of a bad one.
#include "main/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Args = std::vector<std::string>;

// Each block parses a whole new command line and assigns the result over `o`, so no value carries
// over from the block before. The error is checked first: a refused line then shows its message
// beside the values that differ.
TEST(ProgramOptions, OptionsSetTheirValuesInBothForms) {
    ProgramOptions o = ProgramOptions::parse(Args{"--home", "/h", "--log=info", "--script", "s.txt", "--touch-id=ask"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.command, ProgramOptions::Command::Run);
    EXPECT_EQ(o.home, "/h");
    EXPECT_EQ(o.logLevel, "info");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.touchID, "ask");
    EXPECT_TRUE(o.console);

    // The blanks around the album's name are kept: " Trip 2 " comes back with both. Only a name of
    // nothing but blanks is refused, as the " \t " row of the next test shows.
    o = ProgramOptions::parse(Args{"--import-photos=/pics", "--album", " Trip 2 "});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.command, ProgramOptions::Command::ImportPhotos);
    EXPECT_EQ(o.importFolder, "/pics");
    EXPECT_EQ(o.album, " Trip 2 ");

    o = ProgramOptions::parse(Args{"--reset-lock", "--home", "/h"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.command, ProgramOptions::Command::ResetLock);

    // `photoAccess` has three states: yes, no and not given. An empty optional equals neither true
    // nor false, so the check for "no" passes only when false was really stored.
    o = ProgramOptions::parse(Args{"--no-console", "--photo-access", "yes"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.photoAccess, true);
    EXPECT_FALSE(o.console);
    EXPECT_EQ(ProgramOptions::parse(Args{"--photo-access=no"}).photoAccess, false);

    o = ProgramOptions::parse(Args{});
    EXPECT_EQ(o.error, "");
    EXPECT_FALSE(o.home.has_value()) << "the default container";
    EXPECT_EQ(o.touchID, "none");
    EXPECT_FALSE(o.photoAccess.has_value()) << "the question is asked, or answered no without a console";
}

TEST(ProgramOptions, BadCommandLinesAreNamed) {
    // Each row pairs a command line with its full error text, compared exactly, so a reworded
    // message must be changed here too. An empty value, "--home=" and a missing value give one and
    // the same message, and an option that follows is not taken as the value: "--home
    // --no-console" still lacks its DIR.
    const std::pair<Args, std::string> cases[] = {
        {{"--home", ""}, "--home needs a value (DIR)"},
        {{"--home="}, "--home needs a value (DIR)"},
        {{"--home"}, "--home needs a value (DIR)"},
        {{"--home", "--no-console"}, "--home needs a value (DIR)"},
        {{"--script", ""}, "--script needs a value (FILE)"},
        {{"--import-photos", ""}, "--import-photos needs a value (DIR)"},
        {{"--album", "Trip"}, "--album goes only with --import-photos"},
        {{"--import-photos", "/p", "--album", " \t "}, "--album needs a name that is not only blanks"},
        {{"--import-photos", "/p", "--script", "s"}, "--script does not go with --import-photos"},
        {{"--import-photos", "/p", "--touch-id", "approve"}, "--touch-id does not go with --import-photos"},
        {{"--reset-lock", "--no-console"}, "--no-console does not go with --reset-lock"},
        {{"--reset-lock", "--import-photos", "/p"}, "--import-photos and --reset-lock do not go together"},
        {{"--no-console", "--script", "s"}, "--script needs the console"},
        {{"--no-console", "--touch-id", "ask"}, "--touch-id ask needs the console"},
        {{"--touch-id", "sometimes"}, "unknown Touch ID mode sometimes"},
        {{"--photo-access", "maybe"}, "--photo-access takes yes or no, not maybe"},
        {{"--photo-access"}, "--photo-access needs a value (yes|no)"},
        {{"--import-photos", "/p", "--photo-access", "yes"}, "--photo-access does not go with --import-photos"},
        {{"--import-photos", "/p", "--listen", "127.0.0.1"}, "--listen does not go with --import-photos"},
        {{"--reset-lock", "--listen=127.0.0.1:0"}, "--listen does not go with --reset-lock"},
        {{"--log", "loud"}, "unknown log level loud"},
        {{"--home", "/a", "--home", "/b"}, "--home is given twice"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--version=2"}, "--version takes no value"},
    };
    // The brackets make empty and blank arguments visible in a failure: {"--home", ""} is written
    // as "[--home] [] ".
    for (const auto& [args, error] : cases) {
        std::string line;
        for (const auto& a : args) line += "[" + a + "] ";
        EXPECT_EQ(ProgramOptions::parse(args).error, error) << line;
    }
}

TEST(ProgramOptions, HelpWinsAndTheUsageListsEveryOption) {
    for (const Args& args : {Args{"-h"}, Args{"--help"}, Args{"--bogus", "--help"}}) {
        // Only the flag is checked, not `error`, so the test leaves open whether "--bogus" is also
        // reported.
        EXPECT_TRUE(ProgramOptions::parse(args).help) << args.front();
    }
    // --version is taken the same way: the program answers it before any fault beside it.
    for (const Args& args : {Args{"--version"}, Args{"--bogus", "--version"}, Args{"--version", "--no-console"}}) {
        // This holds for the bare option; "--version=2" is an error in the table above.
        EXPECT_TRUE(ProgramOptions::parse(args).version) << args.front();
    }
    const std::string usage = ProgramOptions::usage();
    // The list is kept by hand: a new option is not checked until it is added here. Each text
    // includes the placeholder of its value, so changing DIR or LEVEL in the usage fails as well,
    // while the order of the options is free.
    for (const char* option :
         {"--home DIR", "--log LEVEL", "--no-console", "--script FILE", "--touch-id MODE", "--photo-access yes|no",
          "--listen ADDRESS[:PORT]", "--import-photos DIR", "--album NAME", "--reset-lock", "--version", "-h, --help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
