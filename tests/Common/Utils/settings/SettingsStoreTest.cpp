// The settings helper: lenient typed reads with defaults, writes that reach the disk at once, and
// table settings of records.
#include <gtest/gtest.h>

#include "Common/Utils/settings/SettingsStore.h"
#include "TestContainer.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

// Runs one set of typed reads over differently stored values, then covers integers kept as text,
// lists and tables of records.
TEST(SettingsStore, ReadsWithDefaultsAndWritesThrough) {
    TestContainer container;
    // One stored value and what each typed read makes of it; no stored value means the key is
    // absent.
    struct Case {
        const char* what;
        std::optional<Value> stored;
        int64_t integer;  // with fallback 7
        bool boolean;     // with fallback true
        std::optional<std::string> text;
    };
    // The fallbacks serve only an absent key. The text "abc" is present but not numeric, so it
    // reads as 0 and false, not as 7 and true. Numbers and flags are not turned into text.
    const Case cases[] = {
        {"nothing", std::nullopt, 7, true, std::nullopt},
        {"a number", Value(int64_t(3)), 3, true, std::nullopt},
        {"numeric text", Value(std::string("12")), 12, true, "12"},
        {"a flag", Value(false), 0, false, std::nullopt},
        {"text", Value(std::string("abc")), 0, false, "abc"},
    };
    for (const auto& c : cases) {
        // All rows share the key "k", so the row without a value has to remove it.
        if (c.stored) SettingsStore::set("k", *c.stored);
        else SettingsStore::remove("k");
        EXPECT_EQ(SettingsStore::integer("k", 7), c.integer) << c.what;
        EXPECT_EQ(SettingsStore::boolean("k", true), c.boolean) << c.what;
        EXPECT_EQ(SettingsStore::text("k"), c.text) << c.what;
        // Every write went out: a fresh reader of the file sees the same.
        platform::UserDefaults reread(platform::UserDefaults::standard().filePath());
        EXPECT_EQ(reread.objectForKey("k").has_value(), c.stored.has_value()) << c.what;
    }

    SettingsStore::setIntegerText("n", -5);
    // The integer is stored as text, which is why the text read finds it, though a plain number
    // above gave none.
    EXPECT_EQ(SettingsStore::text("n"), "-5");
    SettingsStore::set("list",
                       Value(Value::Array{Value(std::string("a")), Value(int64_t(1)), Value(std::string("b"))}));
    // Elements that are not text are dropped and the order of the rest is kept. A value that is no
    // list gives nothing, as the next check shows.
    EXPECT_EQ(SettingsStore::strings("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SettingsStore::strings("n"), std::nullopt);

    EXPECT_EQ(SettingsStore::record("table", "a/b.txt"), std::nullopt);
    // The slash is part of the record's name and does not lead into a nested table.
    SettingsStore::setRecord("table", "a/b.txt", {{"x", Value(int64_t(1))}});
    SettingsStore::setRecord("table", "c.txt", {{"x", Value(int64_t(2))}});
    EXPECT_EQ(SettingsStore::record("table", "a/b.txt"), (Value::Dictionary{{"x", Value(int64_t(1))}}));
    // The second record was added beside the first, so writing one keeps the others.
    EXPECT_EQ(SettingsStore::dictionary("table")->size(), 2u);
}
