/*
 * Scans one small C++ text and one small HTML page from start to end and compares the painted
 * pieces, where the page's list also holds the keywords of its nested script and style, merged in
 * text order.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "../HighlightTestSupport.h"

using namespace highlight_test;
using ::testing::ElementsAre;

TEST(Smoke, Cpp) {
    auto p = scan("cpp", "#include <x.h>\nint main() { /* c */ return 0; } // end\n\"s\\\"t\" 'c'");
    EXPECT_THAT(painted(*p, CodeStyle::Comment), ElementsAre("/* c */", "// end\n"));
    EXPECT_THAT(keywords(*p), ElementsAre("#include", "int", "return"));
    EXPECT_THAT(painted(*p, CodeStyle::Quote), ElementsAre("\"s\\\"t\"", "'c'"));
}

TEST(Smoke, Html) {
    auto p = scan("html", "<p class=\"a\">Hi</p><script>var a = /x/;</script><style>b{color:red}</style>");
    EXPECT_THAT(painted(*p, CodeStyle::Keyword), ElementsAre("p", "p", "script", "var", "script", "style", "color", "red", "style"));
}
