// IndexedCollationTest.cpp — the indexed collation of table sections: the language's letters
// with "#" last, and names inside a section in an order that ignores case and input order.
#include <gtest/gtest.h>

#include "platform/ui/IndexedCollation.h"

using platform::ui::IndexedCollation;

// The 27 titles are the letters at indices 0 to 25 and "#" at 26, so a section number doubles as
// an index into the titles.
TEST(IndexedCollation, EnglishLettersThenOthers) {
    auto c = IndexedCollation::forLanguage("en");
    const auto& t = c->sectionTitles();
    ASSERT_EQ(t.size(), 27u);
    EXPECT_EQ(t.front(), "A");
    EXPECT_EQ(t[25], "Z");
    EXPECT_EQ(t.back(), "#");
    const std::pair<const char*, const char*> cases[] = {
        {"apple", "A"}, {"Äpfel", "A"}, {"zebra", "Z"}, {"9lives", "#"}, {".hidden", "#"}, {"Ωmega", "#"},
    };
    for (auto [name, title] : cases) EXPECT_EQ(t[c->sectionForString(name)], title) << name;
}

TEST(IndexedCollation, PartitionSortsEachSectionWhateverTheInputOrder) {
    auto c = IndexedCollation::forLanguage("en");
    std::vector<std::string> names{"beta", "Alpha", "alpha", "apple", "Bravo", "42", "_x"};
    // partition hands back indices into names, grouped by section, so at() has to look each one up
    // to get a string.
    auto sections = c->partition(names);
    auto at = [&](size_t s) {
        std::vector<std::string> out;
        for (size_t i : sections[s]) out.push_back(names[i]);
        return out;
    };
    EXPECT_EQ(at(0), (std::vector<std::string>{"Alpha", "alpha", "apple"}));
    EXPECT_EQ(at(1), (std::vector<std::string>{"beta", "Bravo"}));
    // "42" and "_x" both land in "#"; only their number is checked, which leaves their order open.
    EXPECT_EQ(at(26).size(), 2u);
    // Reversing puts "alpha" ahead of "Alpha", so a sort that merely kept input order for names
    // equal but for case would fail here.
    std::reverse(names.begin(), names.end());
    auto again = c->partition(names);
    std::vector<std::string> first;
    for (size_t i : again[0]) first.push_back(names[i]);
    EXPECT_EQ(first, (std::vector<std::string>{"Alpha", "alpha", "apple"}));
}
