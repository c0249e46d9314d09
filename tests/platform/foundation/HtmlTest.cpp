// Html: the five characters that could end a text or a quoted attribute early become character
// references; every other byte stays.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Html.h"

using platform::Html;

TEST(Html, EscapesTheFiveMarkupCharactersOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"<a href=\"x\">R&D's</a>", "&lt;a href=&quot;x&quot;&gt;R&amp;D&#39;s&lt;/a&gt;"},
        {"&lt; stays written", "&amp;lt; stays written"},
        {"caf\xC3\xA9 \xFF\n\t", "caf\xC3\xA9 \xFF\n\t"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(Html::escaped(text), escaped) << text;
}
