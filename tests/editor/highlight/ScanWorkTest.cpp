// The work of a scan of a text made of thousands of openers whose closers are missing or far away
// (here-documents of ever new words, JSP elements without ">", words of every length): counted in
// units the closer searches examine, it grows with the text, not with its square, and stays under
// the scan's bound; a closer that is there is still found after all of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../HighlightTestSupport.h"
#include "editor/highlight/MarkerSearch.h"

using namespace highlight_test;

namespace {

// A different word of three letters for each number.
std::string distinctWord(size_t i) {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string w;
    for (int k = 0; k < 3; ++k, i /= letters.size()) w += letters[i % letters.size()];
    return w;
}

struct OpenerShape {
    const char* what;
    const char* extension;
    std::string head;
    std::function<std::string(size_t)> line;  // the i-th opener
    // What closes the last opener, and the text of what it then colours ("" when the shape
    // defeats every remembering and only its bound is checked).
    std::string tail, closed;
};

// `lines` openers of the shape, then its tail.
std::string openerText(const OpenerShape& s, size_t lines) {
    std::string text = s.head;
    for (size_t i = 0; i < lines; ++i) text += s.line(i);
    return text + s.tail;
}

// Whether some coloured range of the scan (its own or a nested highlighter's) reads `snippet`.
bool coloursSnippet(const CodeFormatParser& p, const std::string& snippet) {
    for (const auto& run : p.attributeRuns())
        if (textOf(p, run.range) == snippet) return true;
    return false;
}

TEST(ScanWork, OpenersWithoutClosersCostWorkInStepWithTheText) {
    const OpenerShape shapes[] = {
        {"Perl here-documents of ever new words", "pl", "",
         [](size_t i) { return "print <<" + distinctWord(i) + ";\n"; }, "print <<END;\nbody\nEND\n",
         "<<END;\nbody\nEND"},
        {"PHP here-documents of ever new words", "php", "<?php\n",
         [](size_t i) { return "$a = <<<" + distinctWord(i) + "\n"; }, "$b = <<<END\nbody\nEND;\n",
         "<<<END\nbody\nEND;"},
        {"Ruby here-documents of quoted words", "rb", "",
         [](size_t i) {
             char word[16];
             std::snprintf(word, sizeof word, "w %06zu", i + 1);
             return std::string("x = <<\"") + word + "\"\n";
         },
         "y = <<\"w end\"\nbody\nw end\n", "<<\"w end\"\nbody\nw end"},
        {"Ruby here-documents of a word that begins the words of many lines", "rb", "",
         [](size_t i) { return "a" + std::to_string(i) + " = <<a\n"; }, "x = 1\na\n", "<<a\nx = 1\na"},
        {"JSP elements without their >", "jsp", "", [](size_t) { return std::string("<jsp:scriptlet =\n"); },
         "<jsp:scriptlet>int a;</jsp:scriptlet>\n", "int"},
        {"Ruby here-documents of quoted words of every length", "rb", "",
         [](size_t i) { return "x = <<\"w " + std::string(i % 97, 'x') + "\"\n"; }, "", ""},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.what);
        const size_t lines = 3000;
        const auto small = openerText(s, lines), large = openerText(s, 2 * lines);
        const auto once = scan(s.extension, small), twice = scan(s.extension, large);
        const double growth =
            static_cast<double>(twice->markerSearchSteps()) / static_cast<double>(once->markerSearchSteps());
        EXPECT_LE(growth, 3.0) << "twice the openers, about twice the work (four times when each searched to the end)";
        EXPECT_LE(twice->markerSearchSteps(), MarkerSearch::kWorkPerUnit * large.size() + MarkerSearch::kLeastWork);
        if (!s.closed.empty()) {
            EXPECT_TRUE(coloursSnippet(*twice, s.closed)) << "the closer that is there is found";
        }
    }
}

}  // namespace
