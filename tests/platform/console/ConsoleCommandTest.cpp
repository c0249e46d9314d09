// ConsoleCommandTest.cpp — command lines split into words: blanks, quotes, escapes, comments; the
// target before trailing values, and words read as counts and numbers.
#include "platform/console/ConsoleCommand.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/views/DumpText.h"

using platform::ui::ConsoleCommand;

// Pins down the grammar of a command line, then the helpers that read its words. Lines go through
// ConsoleCommand::parse, which yields a name and arguments or nothing at all, and the later tests
// join those arguments into titles or read single words as numbers. The last test closes the
// circle: what quotedText writes, parse must read back unchanged.
TEST(ConsoleCommandParse, WordsQuotesAndEscapes) {
    struct Case {
        const char* line;
        const char* name;
        std::vector<std::string> args;
    };
    // The command name is lowered, so TAP becomes tap. Quotes may open inside a word: a"b c"d is
    // the one argument "ab cd", and an empty pair gives an empty argument. A # inside the
    // arguments is ordinary text. Outside quotes a doubled backslash becomes one, while the single
    // one in C:\path stays. Inside quotes \n, \t and \x with two hex digits are decoded, so \x41
    // gives A.
    const Case cases[] = {
        {"tap 3", "tap", {"3"}},
        {"  TAP\t1.2  ", "tap", {"1.2"}},
        {"alert OK \"my secret\" x", "alert", {"OK", "my secret", "x"}},
        {"type Name \"\"", "type", {"Name", ""}},
        {"type a\"b c\"d", "type", {"ab cd"}},
        {"type \"say \\\"hi\\\"\" back\\\\slash", "type", {"say \"hi\"", "back\\slash"}},
        {"tap #12", "tap", {"#12"}},
        {"open C:\\path", "open", {"C:\\path"}},
        {"tap \"two\\nlines\\tand\\x41\\x7f\"", "tap", {"two\nlines\tandA\x7f"}},
    };
    for (const auto& c : cases) {
        auto cmd = ConsoleCommand::parse(c.line);
        ASSERT_TRUE(cmd) << c.line;
        EXPECT_EQ(cmd->name, c.name) << c.line;
        EXPECT_EQ(cmd->args, c.args) << c.line;
    }
}

TEST(ConsoleCommandParse, BlankCommentAndUnclosedQuote) {
    // Starts with old text to show that parse clears it. A blank or comment line also returns
    // nothing, so the empty message is what tells it from a line in error.
    std::string error = "stale";
    EXPECT_FALSE(ConsoleCommand::parse("", &error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(ConsoleCommand::parse(" \t ", &error));
    EXPECT_FALSE(ConsoleCommand::parse("  # tap 3", &error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(ConsoleCommand::parse("alert OK \"open", &error));
    EXPECT_EQ(error, "a quote is not closed");
}

TEST(ConsoleCommandParse, JoinedArgsMakeOneTitle) {
    auto cmd = ConsoleCommand::parse("tap Select  All");
    ASSERT_TRUE(cmd);
    // Joined from the parsed words, so the two blanks typed become one. The argument is how many
    // words to skip, and skipping all of them gives an empty string.
    EXPECT_EQ(cmd->joinedArgs(), "Select All");
    EXPECT_EQ(cmd->joinedArgs(1), "All");
    EXPECT_EQ(cmd->joinedArgs(2), "");
}

TEST(ConsoleCommandParse, TheTargetBeforeTrailingValuesAndWordsReadAsNumbers) {
    auto cmd = ConsoleCommand::parse("pan Photo strip 0 -40");
    ASSERT_TRUE(cmd);
    // The arguments are Photo, strip, 0 and -40. Leaving off the last two gives the title, blank
    // included, without quotes.
    EXPECT_EQ(cmd->targetBefore(2), "Photo strip");
    EXPECT_EQ(cmd->targetBefore(9), "") << "fewer words than values";

    // A count is what a row, tab or button number can be: digits only, few enough not to overflow.
    const std::pair<const char*, std::optional<int64_t>> counts[] = {{"3", 3},
                                                                     {"0", 0},
                                                                     {"007", 7},
                                                                     {"999999999", 999999999},
                                                                     {"1234567890", std::nullopt},
                                                                     {"", std::nullopt},
                                                                     {"-1", std::nullopt},
                                                                     {"+1", std::nullopt},
                                                                     {"3a", std::nullopt},
                                                                     {"1.5", std::nullopt}};
    // Nine digits pass, while the ten of 1234567890 are refused although they would fit in an
    // int64_t.
    for (auto [word, count] : counts) EXPECT_EQ(ConsoleCommand::countOf(word), count) << word;
    // The whole word has to be a finite number: 1x is refused for its tail, and so are inf and
    // nan, which strtod would accept.
    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"0.5", 0.5},        {"-2", -2},           {"1e2", 100},          {"", std::nullopt},
        {"x", std::nullopt}, {"1x", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}};
    for (auto [word, number] : numbers) EXPECT_EQ(ConsoleCommand::numberOf(word), number) << word;
}

TEST(ConsoleCommandParse, ANameCopiedFromTheScreenIsTypedBackAsItStands) {
    // Each name holds something that would break a bare word, such as a quote, a line break or a
    // control character. The empty one has to come back as one empty argument, not as none.
    const std::string names[] = {"Say \"hi\"", "back\\slash", "two\nlines", "tab\there", "bell\x07", "caf\u00e9", ""};
    for (const auto& name : names) {
        const std::string shown = platform::ui::quotedText(name);
        EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line of the dump";
        auto cmd = ConsoleCommand::parse("tap " + shown);
        ASSERT_TRUE(cmd) << shown;
        ASSERT_EQ(cmd->args.size(), 1u) << shown;
        EXPECT_EQ(cmd->args[0], name) << shown;
    }
    // The round trip would still pass if writer and reader changed together, so the written form
    // is also fixed here.
    EXPECT_EQ(platform::ui::quotedText("Say \"hi\""), "\"Say \\\"hi\\\"\"");
}
