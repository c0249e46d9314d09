// Resource bundles: strings tables and their lookup by language, the application's information,
// and resource paths that never leave the bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TestContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

namespace fs = std::filesystem;
using platform::Bundle;
using platform::Device;
using platform::Value;

namespace {

// Parent folders are made first, since an ofstream creates only the file itself. The stream closes
// on return, so the text is written out before a bundle reads it.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A resource root made for one test, with the main bundle pointed at it while the test runs.
class BundleTest : public ::testing::Test {
protected:
    // The two languages differ on purpose: "onlyEnglish" is absent from the French table, so
    // finding it while French is preferred proves the fallback works key by key, not table by
    // table.
    void SetUp() override {
        root_ = container_.home() / "resources";
        writeFile(root_ / "en.lproj" / "Localizable.strings",
                  "\"hello\" = \"Hello\";\n\"onlyEnglish\" = \"Only English\";\n");
        writeFile(root_ / "fr.lproj" / "Localizable.strings", "\"hello\" = \"Bonjour\";\n");
        writeFile(root_ / "en.lproj" / "Other.strings", "\"title\" = \"Title\";\n");
        writeFile(root_ / "fr.lproj" / "Other.strings", "\"title\" = \"Titre\";\n");
        writeFile(root_ / "fr.lproj" / "InfoPlist.strings", "\"CFBundleDisplayName\" = \"Zelto FR\";\n");
        // This nested bundle has "hello" only in French, with a text other than the main bundle's,
        // and "bye" only in English. A lookup that strayed into the main bundle's tables would
        // give "Bonjour".
        writeFile(root_ / "Strings" / "fr.lproj" / "Localizable.strings", "\"hello\" = \"Salut\";\n");
        writeFile(root_ / "Strings" / "en.lproj" / "Localizable.strings", "\"bye\" = \"Bye\";\n");
        writeFile(root_ / "picture.png", "png");
        writeFile(root_ / "sub" / "data.txt", "data");
        writeFile(container_.home() / "outside.txt", "outside");
        // The display name is also in the French InfoPlist.strings while the version is not, which
        // gives the information test one key that is overridden and one that is not.
        Bundle::setResourceRoot(root_, {{"CFBundleDisplayName", "Plain Name"},
                                        {"CFBundleIdentifier", "org.example.bundletest"},
                                        {"CFBundleVersion", "7"}});
    }
    // The resource root and the preferred languages are shared by the whole process, so both are
    // reset for the tests that follow. This runs before container_ is destroyed, so the main
    // bundle no longer points into its folder by then.
    void TearDown() override {
        Bundle::setResourceRoot(Bundle::defaultResourceRoot());
        Device::setPreferredLanguages({"en"});
    }

    TestContainer container_;
    fs::path root_;
};

}  // namespace

TEST(BundleStrings, ParsesCommentsEscapesAndStopsAtASyntaxError) {
    const std::string text =
        "\xEF\xBB\xBF"  // byte-order mark
        "/* A comment with \"quote\" = \"inside\"; that is no entry\n"
        "   spanning lines */\n"
        "\"plain\" = \"value\";\n"
        "// \"commented\" = \"out\";\n"
        "\"spaced\"\t=\n  \"apart\"  ;  // trailing comment\n"
        "\"escapes\" = \"say \\\"hi\\\"\\\\ \\n\\tend\";\n"
        "\"unicode\" = \"caf\\u00e9 \\U00E9\";\n"
        "\"pair\" = \"\\uD83D\\uDE00\";\n"
        "\"lone\" = \"\\uD83Dx\";\n"
        "\"raw utf8 \xC3\xA9\" = \"\xE2\x82\xAC\";\n"
        "\"empty\" = \"\";\n"
        "\"broken\" = \"no semicolon\"\n"
        "\"after\" = \"never read\";\n";
    // The surrogate pair D83D DE00 joins to 10000 + (3D << 10) + 200 = 1F600 in hex, four bytes in
    // UTF-8. A high surrogate alone becomes U+FFFD and the x after it is kept. "broken" lacks its
    // semicolon, so it is dropped together with everything behind it.
    const std::map<std::string, std::string> expected{
        {"plain", "value"},
        {"spaced", "apart"},
        {"escapes", "say \"hi\"\\ \n\tend"},
        {"unicode", "caf\xC3\xA9 \xC3\xA9"},
        {"pair", "\xF0\x9F\x98\x80"},
        {"lone", "\xEF\xBF\xBDx"},
        {"raw utf8 \xC3\xA9", "\xE2\x82\xAC"},
        {"empty", ""},
    };
    EXPECT_EQ(Bundle::parseStringsFile(text), expected);

    // Entries completed before the error are kept. In the third row the first entry itself is bad,
    // with two hex digits where four are needed, so the valid "b" behind it is lost too.
    const std::pair<const char*, std::map<std::string, std::string>> errors[] = {
        {"\"a\" = \"1\"; \"b\" = \"unterminated", {{"a", "1"}}},
        {"\"a\" = \"1\"; b = \"2\";", {{"a", "1"}}},
        {"\"a\" = \"\\u12\"; \"b\" = \"2\";", {}},
        {"\"a\" \"1\";", {}},
        {"", {}},
        {"/* never closed \"a\" = \"1\";", {}},
    };
    for (const auto& [bad, kept] : errors) EXPECT_EQ(Bundle::parseStringsFile(bad), kept) << bad;
}

TEST_F(BundleTest, LocalizedStringFollowsLanguageThenEnglishThenValueThenKey) {
    Device::setPreferredLanguages({"fr", "en"});
    // The same reference serves on after the language changes to German below, so a lookup has to
    // follow the current preference and not the one in force when the bundle was obtained.
    const Bundle& main = Bundle::main();
    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    };
    const Case cases[] = {
        {"hello", "", "", "Bonjour"},
        {"hello", "", "Localizable", "Bonjour"},
        {"onlyEnglish", "", "", "Only English"},
        {"missing", "Fallback", "", "Fallback"},
        {"missing", "", "", "missing"},
        {"title", "", "Other", "Titre"},
        {"hello", "", "Other", "hello"},  // tables do not mix
        {"title", "", "", "title"},       // the default table is Localizable
        {"title", "", "NoSuchTable", "title"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(main.localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key << " in " << c.table;

    // A named bundle may come back null, so the test stops here before using the pointer.
    auto strings = Bundle::named("Strings");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->resourcePath(), root_ / "Strings");
    EXPECT_EQ(strings->localizedStringForKey("hello"), "Salut");
    EXPECT_EQ(strings->localizedStringForKey("bye"), "Bye");

    // A language without tables falls back to English.
    Device::setPreferredLanguages({"de"});
    // French has a "hello" too, but it is no longer preferred: the fallback goes to English, not
    // to whichever table has the key.
    EXPECT_EQ(main.localizedStringForKey("hello"), "Hello");
    EXPECT_EQ(main.localizedStringForKey("title", "", "Other"), "Title");
}

TEST_F(BundleTest, NamedBundlesAndResourcePathsStayInsideTheResources) {
    // "Strings/fr.lproj" and "picture.png" both exist, yet neither is accepted: a name must be a
    // single folder directly in the resources, not a path and not a plain file.
    for (const char* bad : {"", ".", "..", "Strings/fr.lproj", "../resources", "Missing", "picture.png"})
        EXPECT_EQ(Bundle::named(bad), nullptr) << bad;

    const Bundle& main = Bundle::main();
    EXPECT_EQ(main.resourcePath(), root_);
    // The extension can be given apart or as part of the name; both forms lead to the same file.
    EXPECT_EQ(main.pathForResource("picture", "png"), root_ / "picture.png");
    EXPECT_EQ(main.pathForResource("picture.png", ""), root_ / "picture.png");
    EXPECT_EQ(main.pathForResource("data", "txt", "sub"), root_ / "sub" / "data.txt");
    EXPECT_FALSE(main.pathForResource("picture", "jpg").has_value());
    EXPECT_FALSE(main.pathForResource("", "png").has_value());
    // Each of these names a file that exists, but outside the bundle.
    EXPECT_FALSE(main.pathForResource("../outside", "txt").has_value());
    // This path starts in a real subfolder and climbs out only afterwards, so looking for ".." at
    // the front alone would not catch it.
    EXPECT_FALSE(main.pathForResource("sub/../../outside", "txt").has_value());
    EXPECT_FALSE(main.pathForResource("outside", "txt", "..").has_value());
    // Joining an absolute path to a folder with std::filesystem discards the folder, so an
    // absolute name has to be refused as well as a dotted one.
    EXPECT_FALSE(main.pathForResource((container_.home() / "outside").string(), "txt").has_value());
}

TEST_F(BundleTest, InformationPrefersTheLocalizedValue) {
    const Bundle& main = Bundle::main();
    EXPECT_EQ(main.bundleIdentifier(), "org.example.bundletest");

    Device::setPreferredLanguages({"fr"});
    EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleDisplayName"), Value("Zelto FR"));
    // Only the translated keys appear here; the plain information is not merged in.
    EXPECT_EQ(main.localizedInfoDictionary(), (Value::Dictionary{{"CFBundleDisplayName", "Zelto FR"}}));
    // French has no entry for this key, so the plain value given with the root answers.
    EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleVersion"), Value("7"));
    EXPECT_TRUE(main.objectForInfoDictionaryKey("NoSuchKey").isNull());

    Device::setPreferredLanguages({"de"});
    // Neither German nor English has an InfoPlist.strings in this root, so the search ends at the
    // plain value.
    EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleDisplayName"), Value("Plain Name"));
}

// This test stands outside the fixture and sets the default root itself, without an information
// dictionary, so the values read come from the build.
TEST(BundleMain, BuildGivesTheApplicationsIdentity) {
    Bundle::setResourceRoot(Bundle::defaultResourceRoot());
    const Bundle& main = Bundle::main();
    EXPECT_EQ(main.infoDictionary().at("CFBundleDisplayName"), Value("PhotoZelto"));
    const Value& identifier = main.infoDictionary().at("CFBundleIdentifier");
    // The text is dereferenced below, so a value of another type must end the test here.
    ASSERT_TRUE(identifier.isString());
    EXPECT_FALSE(identifier.asString()->empty());
    EXPECT_EQ(main.bundleIdentifier(), *identifier.asString());
    for (const char* key : {"CFBundleName", "CFBundleShortVersionString", "CFBundleVersion"})
        EXPECT_TRUE(main.infoDictionary().at(key).isString()) << key;
    EXPECT_TRUE(fs::is_directory(main.resourcePath()));
}
