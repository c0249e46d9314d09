// ContactsConsoleEndToEndTest.cpp — the device's address book filled from the fixture the README
// describes (device/Contacts/contacts.json), reached from the picture viewer's "Assign to
// Contact" row in the built program through the console: the picker lists the fixture's people by
// family name, choosing one gives that contact the picture, and Cancel changes nothing; a name that
// is not UTF-8, or a member of another type than its own, is read without a fault; the book is
// plain JSON, kept as written; a book that is missing or cannot be read is said to be so; a picture
// that cannot be read leaves the chosen contact's picture as it was, and the person is told why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Value.h"

namespace fs = std::filesystem;

namespace {

// The address book of the fixture, and a picture in the first tab's folder.
fs::path fillDevice() {
    const fs::path book = platform::Container::device() / "Contacts";
    fs::create_directories(book);
    fs::copy_file(fs::path(PZ_TEST_FIXTURES) / "contacts.json", book / "contacts.json");
    const fs::path docs = platform::Container::documents() / "Papers";
    fs::create_directories(docs);
    EXPECT_TRUE(fixtures::writeQuadrantPicture((docs / "photo.png").string(), 64, 48));
    return book;
}

const char* kOpenPicker =
    "tap 1.1\ntap photo.png\nwait idle\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\nalert \"Assign to Contact\"\n"
    "wait for \"Zoe Baker\"\n";

}  // namespace

TEST(ContactsConsoleEndToEnd, ThePickerListsTheFixturesPeopleAndTheChosenOneGetsThePicture) {
    TestContainer container;
    const fs::path book = fillDevice();
    AppRun r = runApp({"--home", container.home().string()},
                      std::string(kOpenPicker) + "tap \"Zoe Baker\"\nwait gone \"Zoe Baker\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    // By family name: Adams, Baker, then the company that has no given name.
    std::string list = transcriptAfter(r.output, "wait for \"Zoe Baker\"");
    list.erase(0, list.find('\n'));  // the screen, without the command's own line
    const auto ann = list.find("\"Ann Adams\"");
    const auto zoe = list.find("\"Zoe Baker\"");
    const auto carter = list.find("\"Carter & Sons\"");
    ASSERT_NE(ann, std::string::npos) << list;
    ASSERT_NE(zoe, std::string::npos) << list;
    ASSERT_NE(carter, std::string::npos) << list;
    EXPECT_LT(ann, zoe);
    EXPECT_LT(zoe, carter);

    ASSERT_TRUE(fs::exists(book / "C2.jpg")) << r.output;
    EXPECT_GT(fs::file_size(book / "C2.jpg"), 0u);
    EXPECT_FALSE(fs::exists(book / "C1.jpg"));
    const auto index = nlohmann::json::parse(fixtures::readText(book / "contacts.json"), nullptr, false);
    ASSERT_TRUE(index.is_array()) << fixtures::readText(book / "contacts.json");
    ASSERT_EQ(index.size(), 3u);
    for (const auto& c : index) {
        EXPECT_EQ(c.value("hasImage", false), c.value("identifier", "") == "C2") << c.dump();
        if (c.value("identifier", "") == "C2") {
            EXPECT_EQ(c.value("phoneNumbers", std::vector<std::string>{}),
                      (std::vector<std::string>{"+44 20 7946 0018", "+44 7700 900123"}))
                << "the rest of the entry is kept";
        }
    }
}

TEST(ContactsConsoleEndToEnd, CancelInThePickerChangesNoContact) {
    TestContainer container;
    const fs::path book = fillDevice();
    const std::string before = fixtures::readText(book / "contacts.json");
    AppRun r = runApp({"--home", container.home().string()},
                      std::string(kOpenPicker) + "tap Cancel\nwait gone \"Zoe Baker\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_EQ(fixtures::readText(book / "contacts.json"), before);
    for (const char* id : {"C1", "C2", "C3"}) EXPECT_FALSE(fs::exists(book / (std::string(id) + ".jpg"))) << id;
}

// The address book keeps each person as it holds them: a name that is not UTF-8 (kept as the
// settings keep such text) is listed and stays the person's own when a picture is assigned, and a
// member of another type than its own (a file filled by hand) reads as if it were missing.
TEST(ContactsConsoleEndToEnd, ANameThatIsNotUtf8OrAMemberOfAnotherTypeIsReadAndKept) {
    struct Case {
        const char* what;
        const char* person;      // the second person of the book, in place of the fixture's
        const char* shown;       // as the picker lists them, in the console's words
        std::string familyName;  // as the book holds it afterwards
    };
    const Case cases[] = {
        {"a family name that is not UTF-8",
         R"({"identifier": "C2", "givenName": "Zoe", "familyName": {"$bytes": "B%E4ker"}, "phoneNumbers": [],
             "emailAddresses": [], "birthday": "", "hasImage": false})",
         "Zoe B\\xe4ker", "B\xe4ker"},
        {"members of other types",
         R"({"identifier": "C2", "givenName": "Zoe", "familyName": "Baker", "phoneNumbers": "none",
             "emailAddresses": [7], "birthday": 19840307, "hasImage": "no"})",
         "Zoe Baker", "Baker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path book = fillDevice();
        fixtures::writeText(
            book / "contacts.json",
            std::string("[") + R"({"identifier": "C1", "givenName": "Ann", "familyName": "Adams"},)" + c.person + "]");
        AppRun r = runApp({"--home", container.home().string()},
                          "tap 1.1\ntap photo.png\nwait idle\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\n"
                          "alert \"Assign to Contact\"\nwait for \"Ann Adams\"\ntap \"" +
                              std::string(c.shown) + "\"\nwait gone \"Ann Adams\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_TRUE(fs::exists(book / "C2.jpg")) << r.output;
        const auto index = platform::Value::fromJSON(fixtures::readText(book / "contacts.json"));
        ASSERT_TRUE(index && index->asArray() && index->asArray()->size() == 2u)
            << fixtures::readText(book / "contacts.json");
        const platform::Value& person = index->asArray()->at(1);
        EXPECT_EQ(person["familyName"].stringValue(), c.familyName) << fixtures::readText(book / "contacts.json");
        EXPECT_TRUE(person["hasImage"].boolValue());
    }
}

// A book filled by hand holds what the picker does not list (an identifier that is no plain name,
// an entry that is no object), members of other types and members of its own, and two people who
// share an identifier. Assigning a picture changes the chosen person's flag and nothing else, and
// of the two who share an identifier, the one tapped is the one marked.
TEST(ContactsConsoleEndToEnd, AssigningAPictureChangesOnlyTheChosenEntryOfTheBook) {
    const std::string book = R"([
  {"identifier": "C1", "givenName": "Ann", "familyName": "Adams", "phoneNumbers": [5550101, "+1 555 0102"],
   "emailAddresses": ["ann@example.com"], "birthday": "1984-03-07", "hasImage": false, "nickname": "Annie",
   "note": {"met": "2019", "tags": ["work", 3]}},
  {"identifier": "../B2", "givenName": "Bob", "familyName": "Out", "hasImage": false},
  "a line of text",
  42,
  {"identifier": "C2", "givenName": "Zoe", "familyName": "Baker", "phoneNumbers": [], "hasImage": false,
   "company": "Baker & Co"},
  {"identifier": "C2", "givenName": "Zed", "familyName": "Baker", "phoneNumbers": [7700900123], "hasImage": false}
])";
    const std::pair<const char*, size_t> cases[] = {{"Zed Baker", 5}, {"Zoe Baker", 4}};
    for (const auto& [tapped, marked] : cases) {
        SCOPED_TRACE(tapped);
        TestContainer container;
        const fs::path folder = fillDevice();
        fixtures::writeText(folder / "contacts.json", book);
        AppRun r = runApp({"--home", container.home().string()},
                          std::string(kOpenPicker) + "tap \"" + tapped + "\"\nwait gone \"Ann Adams\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::exists(folder / "C2.jpg")) << r.output;

        auto expected = platform::Value::fromJSON(book);
        ASSERT_TRUE(expected && expected->asArray());
        (*expected->asArray())[marked].asDictionary()->at("hasImage") = true;
        const auto written = platform::Value::fromJSON(fixtures::readText(folder / "contacts.json"));
        ASSERT_TRUE(written) << fixtures::readText(folder / "contacts.json");
        EXPECT_EQ(written->toJSON(true), expected->toJSON(true));
    }
}

// The book is plain JSON: a member named like one of the settings' tags, an object of any shape
// and a number beyond what a 64-bit integer or a real holds are a person's members like any other.
// Everyone is listed, and assigning a picture changes the chosen entry's flag and nothing else,
// every number written as it was.
TEST(ContactsConsoleEndToEnd, ABookOfAnyPlainJsonIsListedWholeAndKeptAsWritten) {
    using Form = platform::Value::JSONForm;
    const struct {
        const char* what;
        const char* members;                // of Ann's entry, which is not chosen
        std::vector<std::string> verbatim;  // as the book holds them afterwards
    } cases[] = {
        {"a member named $ref", R"("$ref": "#/x")", {R"("$ref": "#/x")"}},
        {"an object of a $ member", R"("note": {"$date": "yesterday"})", {R"("$date": "yesterday")"}},
        {"numbers beyond 64 bits",
         R"("serial": 18446744073709551615, "more": [123456789012345678901234567890, 0.10000000000000000001])",
         {"18446744073709551615", "123456789012345678901234567890", "0.10000000000000000001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path folder = fillDevice();
        const std::string book = std::string(R"([{"identifier": "C1", "givenName": "Ann", "familyName": "Adams", )") +
                                 c.members + R"(, "hasImage": false},
            {"identifier": "C2", "givenName": "Zoe", "familyName": "Baker", "hasImage": false}])";
        fixtures::writeText(folder / "contacts.json", book);
        AppRun r = runApp({"--home", container.home().string()},
                          std::string(kOpenPicker) + "tap \"Zoe Baker\"\nwait gone \"Zoe Baker\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(transcriptAfter(r.output, "wait for \"Zoe Baker\"").find("\"Ann Adams\""), std::string::npos)
            << r.output;
        EXPECT_TRUE(fs::exists(folder / "C2.jpg")) << r.output;

        const std::string text = fixtures::readText(folder / "contacts.json");
        auto expected = platform::Value::fromJSON(book, Form::Plain);
        ASSERT_TRUE(expected && expected->asArray());
        (*expected->asArray())[1].asDictionary()->at("hasImage") = true;
        const auto written = platform::Value::fromJSON(text, Form::Plain);
        ASSERT_TRUE(written) << text;
        EXPECT_EQ(written->toJSON(true, Form::Plain), expected->toJSON(true, Form::Plain));
        for (const auto& kept : c.verbatim) EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    }
}

// An address book that is not there, or cannot be read, is not an empty one: the picker says so in
// place of its people, and Cancel leaves the file as it was.
TEST(ContactsConsoleEndToEnd, ABookThatCannotBeReadIsSaidSoAndLeftAsItWas) {
    const struct {
        const char* what;
        const char* book;  // none: no file
        const char* said;
    } cases[] = {
        {"no address book", nullptr, "There is no address book on this device."},
        {"not JSON", R"([{"identifier": "C1", "givenName": "Ann")", "The address book cannot be read."},
        {"no list of people", R"({"identifier": "C1", "givenName": "Ann"})", "The address book cannot be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path folder = fillDevice();
        if (c.book) fixtures::writeText(folder / "contacts.json", c.book);
        else fs::remove(folder / "contacts.json");
        AppRun r = runApp({"--home", container.home().string()},
                          "tap 1.1\ntap photo.png\nwait idle\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\n"
                          "alert \"Assign to Contact\"\nwait for \"" +
                              std::string(c.said) + "\"\ntap Cancel\nwait gone \"" + c.said + "\"\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        if (c.book) EXPECT_EQ(fixtures::readText(folder / "contacts.json"), c.book);
        else EXPECT_FALSE(fs::exists(folder / "contacts.json"));
        EXPECT_FALSE(fs::exists(folder / "C1.jpg"));
    }
}

// A damaged picture (a JPEG cut short) has no picture to give: the contact keeps the picture it has,
// the book is left as it was, and the person is told why in place of a silent grey placeholder.
TEST(ContactsConsoleEndToEnd, APictureThatCannotBeReadLeavesTheContactsPictureAsItWas) {
    TestContainer container;
    const fs::path book = fillDevice();
    const fs::path album = platform::Container::documents() / "Papers";
    fs::remove(album / "photo.png");
    ASSERT_TRUE(fixtures::writeNoisePicture((album / "whole.jpg").string(), 640, 480));
    const std::string whole = fixtures::readText(album / "whole.jpg");
    ASSERT_GT(whole.size(), 4000u);
    fixtures::writeText(album / "cut.jpg", whole.substr(0, 2000));
    fs::remove(album / "whole.jpg");
    std::string people = fixtures::readText(book / "contacts.json");
    const auto flag = people.find("\"hasImage\": false");
    ASSERT_NE(flag, std::string::npos);
    people.replace(flag, std::string("\"hasImage\": false").size(), "\"hasImage\": true");
    fixtures::writeText(book / "contacts.json", people);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((book / "C1.jpg").string(), 32, 32));
    const std::string annsPicture = fixtures::readText(book / "C1.jpg");

    const std::string unreadable = "This picture cannot be used: it is damaged, or too large to read.";
    AppRun r =
        runApp({"--home", container.home().string()},
               "tap 1.1\ntap cut.jpg\nwait idle\ntouch\nwait for \"Nav: [Cancel]\"\ntap Action\n"
               "alert \"Assign to Contact\"\nwait for \"Ann Adams\"\ntap \"Ann Adams\"\nwait gone \"Zoe Baker\"\n"
               "wait for \"" +
                   unreadable + "\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_EQ(fixtures::readText(book / "C1.jpg"), annsPicture) << "Ann keeps her picture";
    EXPECT_EQ(fixtures::readText(book / "contacts.json"), people) << "the book is left as it was";
}
