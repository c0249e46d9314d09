// TextStorageTest.cpp — characters and attribute runs through replacements, attribute edits and
// whole repaints; batches collect one edited range and change in length, and a subclass's pass
// runs once per outermost batch.
#include "platform/ui/views/TextStorage.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;
using namespace platform::ui;

namespace {
TextAttributes styled(const char* name) { return {Font::systemFont(16), Color::redColor(), name}; }

// The text with each run's style name in brackets: "ab[k:cd]e".
std::string runsOf(const TextStorage& s) {
    std::string out;
    const auto& t = s.string();
    for (size_t i = 0; i < s.runs().size(); ++i) {
        const uint64_t from = s.runs()[i].start;
        const uint64_t to = i + 1 < s.runs().size() ? s.runs()[i + 1].start : t.size();
        const std::string name = s.paletteEntry(s.runs()[i].attribute).styleName;
        std::string piece(t.begin() + long(from), t.begin() + long(to));
        out += name.empty() ? piece : "[" + name.substr(0, 1) + ":" + piece + "]";
    }
    return out;
}

struct Counting : TextStorage {
    int passes = 0;
    void processEditing() override {
        ++passes;
        // A subclass colours inside the pass; that edit joins the batch.
        if (length() > 2) setAttributes(styled("keyword"), {0, 2});
    }
};
}  // namespace

TEST(TextStorage, ReplacementsKeepRunsInStep) {
    TextStorage s;
    s.replaceCharacters({0, 0}, u"hello world");
    s.setAttributes(styled("keyword"), {0, 5});
    s.setAttributes(styled("comment"), {6, 5});
    EXPECT_EQ(runsOf(s), "[k:hello] [c:world]");
    // Typed characters take the attributes of the unit before them; a replacement those of the
    // first unit replaced.
    s.replaceCharacters({5, 0}, u"!");
    EXPECT_EQ(runsOf(s), "[k:hello!] [c:world]");
    s.replaceCharacters({7, 2}, u"WO");
    EXPECT_EQ(runsOf(s), "[k:hello!] [c:WOrld]");
    s.replaceCharacters({3, 6}, u"");
    EXPECT_EQ(runsOf(s), "[k:hel][c:rld]");
    s.replaceCharacters({0, 0}, u"<", TextAttributes{});
    EXPECT_EQ(runsOf(s), "<[k:hel][c:rld]");
    s.setAttributes(TextAttributes{}, {0, s.length()});
    EXPECT_EQ(runsOf(s), "<helrld");
    EXPECT_EQ(s.runs().size(), 1u) << "neighbours of one set join";
    s.replaceCharacters({0, s.length()}, u"");
    EXPECT_EQ(s.length(), 0u);
    EXPECT_EQ(s.runs().size(), 1u);
    Range r;
    s.attributesAtIndex(0, &r);
    EXPECT_EQ(r, (Range{0, 0}));
}

TEST(TextStorage, PaintReplacesEveryAttribute) {
    TextStorage s;
    s.setString(u"int x = 1; // one", {});
    s.setAttributes(styled("quote"), {0, 17});
    s.paint({}, {{{0, 3}, styled("keyword")}, {{11, 6}, styled("comment")}, {{40, 2}, styled("quote")}});
    EXPECT_EQ(runsOf(s), "[k:int] x = 1; [c:// one]");
    Range r;
    EXPECT_EQ(s.attributesAtIndex(12, &r).styleName, "comment");
    EXPECT_EQ(r, (Range{11, 6}));
}

TEST(TextStorage, BatchesReportOneEditAndRunThePassOnce) {
    Counting s;
    std::vector<std::tuple<uint32_t, Range, int64_t>> seen;
    s.setEditObserver([&](uint32_t mask, Range range, int64_t delta) { seen.emplace_back(mask, range, delta); });
    s.beginEditing();
    s.replaceCharacters({0, 0}, u"abcdef");
    s.replaceCharacters({2, 2}, u"");
    s.replaceCharacters({4, 0}, u"XY");
    s.endEditing();
    EXPECT_EQ(s.passes, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(std::get<0>(seen[0]), uint32_t(EditedCharacters | EditedAttributes));
    EXPECT_EQ(std::get<1>(seen[0]), (Range{0, 6}));
    EXPECT_EQ(std::get<2>(seen[0]), 6);
    EXPECT_EQ(s.string(), u"abefXY");
    EXPECT_EQ(runsOf(s), "[k:ab]efXY") << "the pass's own colouring joined the batch";
}
