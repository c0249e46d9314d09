// EditorHostileTextsEndToEndTest.cpp — texts of just under 1 MiB (the largest the editor colours)
// made to cost a highlighter the square of their length, opened from a zip as a person does (View
// File) and edited: Perl and PHP here-documents of ever new words, Ruby here-documents of quoted
// words, JSP elements that never end. Each shows coloured, takes a line typed at its top, and
// paints it once the typing pauses, while the console answers every command.
#include <gtest/gtest.h>

#include <string>

#include "AppRunner.h"
#include "TestContainer.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace {

constexpr size_t kTextLimit = 1048576 - 64;

// Lines of `line(i)` for i = 0, 1, ... after `head`, as many as fit under the limit.
template <typename Line>
std::string hostileText(const std::string& head, Line line) {
    std::string text = head;
    for (size_t i = 0;; ++i) {
        const std::string next = line(i);
        if (text.size() + next.size() > kTextLimit) return text;
        text += next;
    }
}

// Another word of three letters for each number: "aaa", "baa", ...
std::string newWord(size_t i) {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {letters[i % 52], letters[i / 52 % 52], letters[i / 2704 % 52]};
}

// `text` as a quoted argument of a console command.
std::string quotedArgument(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

}  // namespace

TEST(EditorHostileTextsEndToEnd, ATextMadeToHoldTheHighlighterOpensAndTakesKeysAtOnce) {
    const struct {
        const char* name;
        std::string text;
        const char* firstLine;  // its first line as the screen shows it, with its colours
        std::string typed;      // a comment typed at its top
        std::string painted;    // the comment with its colours, once painted
    } cases[] = {
        {"h.pl", hostileText("", [](size_t i) { return "print <<" + newWord(i) + ";\n"; }),
         "| print <<aaa;\n     | kkkkk\n", "# note\n", "| # note\n     | cccccc\n"},
        {"h.php", hostileText("<?php\n", [](size_t i) { return "$a = <<<" + newWord(i) + "\n"; }),
         "| <?php\n     |   kkk\n", "<!-- note -->\n", "| <!-- note -->\n     | ccccccccccccc\n"},
        {"h.rb",
         hostileText("",
                     [](size_t i) {
                         char word[16];
                         std::snprintf(word, sizeof word, "w %06zu", i + 1);
                         return std::string("x = <<\"") + word + "\"\n";
                     }),
         "| x = <<\"w 000001\"\n     |       qqqqqqqqqq\n", "# note\n", "| # note\n     | cccccc\n"},
        {"h.jsp", hostileText("", [](size_t) { return std::string("<jsp:scriptlet =\n"); }),
         "| <jsp:scriptlet =\n     |  kkkkkkkkkkkkk\n", "<%-- note --%>\n",
         "| <%-- note --%>\n     | cccccccccccccc\n"},
    };
    TestContainer container;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& c : cases) entries.emplace_back(c.name, c.text);
    ASSERT_TRUE(fixtures::writeStoredZip((platform::Container::documents() / "hostile.zip").string(), entries));

    std::string script = "tap Documents\ntap hostile.zip\nalert \"View File\"\nwait idle\n";
    for (const auto& c : cases)
        script += std::string("tap ") + c.name + "\nwait idle\ntap Edit\nselect 1:1\ntype " + quotedArgument(c.typed) +
                  "\nwait for " + quotedArgument(c.painted) + "\ntap Cancel\nalert Cancel\nwait idle\n";
    AppRunOptions options;
    options.script = script;
    options.timeoutSeconds = 100;  // for a loaded machine (within the test's own limit): each text takes seconds
    AppRun r = runAppWith({"--home", container.home().string()}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = r.output.find(std::string("tap ") + c.name);
        const std::string opened = transcriptAfter(r.output, "wait idle", from);
        EXPECT_NE(opened.find(c.firstLine), std::string::npos) << "shown in its colours\n" << opened;
        const std::string typed = transcriptAfter(r.output, "type " + quotedArgument(c.typed), from);
        EXPECT_NE(typed.find(std::string("| ") + c.typed.substr(0, c.typed.size() - 1)), std::string::npos)
            << "the key answered\n"
            << typed;
        const std::string closing = transcriptAfter(r.output, "tap Cancel", from);
        EXPECT_NE(closing.find(c.painted), std::string::npos) << "painted once the typing paused\n" << closing;
    }
}
