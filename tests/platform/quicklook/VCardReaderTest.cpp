// VCardReaderTest.cpp — contact cards of the three versions in use read into the fields a preview
// shows, several cards to a file, and damaged files read as far as they go with what was lost
// named; lines the decoding library would crash on are screened out.
#include <gtest/gtest.h>

#include <string>

#include "platform/quicklook/VCardReader.h"

using platform::quicklook::VCard;
using platform::quicklook::VCardFile;
using platform::quicklook::VCardReader;

namespace {

// A new reader is created for every call, so nothing a damaged text leaves behind can colour the
// next one, even where a test loops over many inputs.
VCardFile read(const std::string& text) { return VCardReader::create()->read(text); }

// "label=value" per field, in order.
std::vector<std::string> fields(const VCard& card) {
    // Tests compare this vector whole, so a missing field, a swapped pair and an extra field all
    // fail. That is also how properties meant to stay hidden are checked: they are simply absent
    // from the expected list.
    std::vector<std::string> out;
    for (const auto& f : card.fields) out.push_back(f.label + "=" + f.value);
    return out;
}

}  // namespace

TEST(VCardReader, ReadsTheFieldsOfEachVersion) {
    struct Case {
        // Only labels the failure trace; the reader learns the version from the VERSION line
        // inside the text.
        const char* version;
        std::string text;
        const char* name;
        std::vector<std::string> fields;
    };
    // The 2.1 card has no FN, so its name is built from N: prefix, given name, family name. Its
    // NOTE ends in a soft break, "=" before the line end, which joins "line two" on, and =FC in
    // ISO-8859-1 comes out as the UTF-8 bytes C3 BC. In the 3.0 card unfolding removes the line
    // break and one blank, so the second blank keeps "long walks" apart. PHOTO and X-CUSTOM yield
    // no field. In the 4.0 card "tel:" is dropped from the number, and the escaped semicolon in
    // ORG stays a character where a plain one would separate parts.
    const Case cases[] = {
        {"2.1",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John;;Mr.;\r\nTEL;HOME;VOICE:+1 555 0100\r\nTEL;CELL:+1 555 0101\r\n"
         "EMAIL;PREF;INTERNET:john@example.com\r\nORG:Example Inc.;Sales\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Caf=C3=A9 line one=0D=0A=\r\nline two\r\n"
         "ADR;WORK:;;1 Main St;Springfield;IL;62701;USA\r\n"
         "TITLE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Gr=FCnder\r\nEND:VCARD\r\n",
         "Mr. John Doe",
         {"phone (home, voice)=+1 555 0100", "phone (cell)=+1 555 0101", "e-mail=john@example.com",
          "organization=Example Inc., Sales", "note=Caf\xC3\xA9 line one\r\nline two",
          "address (work)=1 Main St, Springfield, IL, 62701, USA", "job title=Gr\xC3\xBCnder"}},
        {"3.0",
         "BEGIN:VCARD\nVERSION:3.0\nN:M\xC3\xBCller;Anna;Maria;Dr.;\nFN:Dr. Anna M\xC3\xBCller\n"
         "TEL;TYPE=WORK,VOICE:+49 30 1234\nEMAIL;TYPE=INTERNET,HOME:anna@example.de\nitem1.URL:http://example.de\n"
         "NOTE:Likes long\n  walks\\, tea\\; and O\\\\Brien\\nSecond line\nBDAY:1980-04-12\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\nX-CUSTOM:hidden\nEND:VCARD\n",
         "Dr. Anna M\xC3\xBCller",
         {"phone (work, voice)=+49 30 1234", "e-mail (home)=anna@example.de", "web page=http://example.de",
          "note=Likes long walks, tea; and O\\Brien\nSecond line", "birthday=1980-04-12"}},
        {"4.0",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Carol Wu\r\nN:Wu;Carol;;;\r\n"
         "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-555-5555;ext=5555\r\nTEL;TYPE=cell:+1 555 000\r\n"
         "EMAIL;TYPE=work;PID=1.1:carol@example.com\r\nADR;TYPE=home;LABEL=\"12 Elm St\\nTown: US\":;;12 Elm "
         "St;Town;;12345;US\r\n"
         "ORG:O\\;Hare Ltd\r\nEND:VCARD\r\n",
         "Carol Wu",
         {"phone (voice, home)=+1-555-555-5555;ext=5555", "phone (cell)=+1 555 000", "e-mail (work)=carol@example.com",
          "address (home)=12 Elm St, Town, 12345, US", "organization=O;Hare Ltd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const auto file = read(c.text);
        // Stops the test unless there is a card, since the lines below index cards[0].
        ASSERT_EQ(file.cards.size(), 1u);
        EXPECT_EQ(file.cards[0].name, c.name);
        EXPECT_EQ(fields(file.cards[0]), c.fields);
        // The message calls front() on the list, which is sound because gtest evaluates it only
        // when the expectation fails, and then the list has an entry. The check also shows that
        // hidden properties such as PHOTO are not reported as lost.
        EXPECT_TRUE(file.cards[0].unread.empty()) << file.cards[0].unread.front();
        EXPECT_TRUE(file.unread.empty());
    }
}

TEST(VCardReader, AFileOfTwoCardsGivesBothInOrder) {
    // The blank line between the cards is not reported as stray text. The second card has no FN,
    // so "n:Ray;Ann" gives the name "Ann Ray".
    const auto file = read(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nTEL:+44 20 7946 0000\r\nEND:VCARD\r\n\r\n"
        "begin:vcard\r\nversion:3.0\r\nn:Ray;Ann;;;\r\nemail:ann@example.org\r\nend:vcard\r\n");
    ASSERT_EQ(file.cards.size(), 2u);
    EXPECT_EQ(file.cards[0].name, "Bob Stone");
    EXPECT_EQ(fields(file.cards[0]), std::vector<std::string>{"phone=+44 20 7946 0000"});
    EXPECT_EQ(file.cards[1].name, "Ann Ray") << "lower-case names and markers are read too";
    EXPECT_EQ(fields(file.cards[1]), std::vector<std::string>{"e-mail=ann@example.org"});
    EXPECT_TRUE(file.unread.empty());
}

TEST(VCardReader, ADamagedFileGivesWhatCouldBeReadAndNamesTheRest) {
    const auto file = read(
        "stray text before\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dan Broken\r\nTEL;TYPE=CELL:+1 555 999\r\nthis line has no colon\r\n"
        "EMAIL:dan@example.com\r\n.:starts with a dot\r\nTEL;TYPE=\"home:+1\r\nNOTE:bell\x07here\r\n"
        "BEGIN:VCARD\r\nFN:Eve Cut\r\nTEL:42\r\n");
    ASSERT_EQ(file.cards.size(), 2u);
    const VCard& dan = file.cards[0];
    EXPECT_EQ(dan.name, "Dan Broken");
    EXPECT_EQ(fields(dan), (std::vector<std::string>{"phone (cell)=+1 555 999", "e-mail=dan@example.com"}));
    const std::vector<std::string> danLost = {
        "Line 6 could not be read: \"this line has no colon\"",
        "Line 8 could not be read: \".:starts with a dot\"",
        "Line 9 could not be read: \"TEL;TYPE=\"home:+1\"",
        "Line 10 could not be read: \"NOTE:bell here\"",
        "The card ends before its END:VCARD line.",
    };
    EXPECT_EQ(dan.unread, danLost);
    EXPECT_EQ(file.cards[1].name, "Eve Cut");
    // The end of the input closes Eve's card, and the field on the last line before it is still
    // kept.
    EXPECT_EQ(fields(file.cards[1]), std::vector<std::string>{"phone=42"});
    EXPECT_EQ(file.cards[1].unread, std::vector<std::string>{"The card ends before its END:VCARD line."});
    EXPECT_EQ(file.unread, std::vector<std::string>{"Line 1 lies outside any card: \"stray text before\""});
}

TEST(VCardReader, InputTheDecoderCannotTakeIsScreenedOut) {
    // Malformed lines; a leading "." ended the process inside the decoding library before the screen.
    const char* lines[] = {".", ".FN:x", "a.:x", ":x", "FN;:x", "FN;=:x", "\xFF\xFE", "BEGIN:VCARD\r\n."};
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        const auto file = read(std::string("BEGIN:VCARD\r\n") + text + "\r\nEND:VCARD\r\n");
        // The last input brings a BEGIN of its own and so opens a second card; the malformed line
        // then belongs to the last card, which is why back() is checked. back() needs a card to
        // exist, hence the ASSERT.
        ASSERT_EQ(file.cards.empty(), false);
        EXPECT_FALSE(file.cards.back().unread.empty());
        (void)read(text);  // alone, outside any card
    }
    EXPECT_TRUE(read("").cards.empty());
    EXPECT_TRUE(read("no card at all").cards.empty());
}

TEST(VCardReader, TextWithoutACharsetThatIsNoUtf8IsReadAsWestern) {
    // A lone E9 before a line end is not valid UTF-8, so it is taken as the Western letter and
    // becomes C3 A9. The card also has no VERSION line and is read all the same.
    const auto file = read("BEGIN:VCARD\r\nFN:Jos\xE9\r\nEND:VCARD\r\n");
    ASSERT_EQ(file.cards.size(), 1u);
    EXPECT_EQ(file.cards[0].name, "Jos\xC3\xA9");
}

TEST(VCardReader, AValueShowsWithoutTheLineBreaksAndBlanksAtItsEnds) {
    // =0D=0A is a line break and =09 a tab. Trimming touches the ends alone: the break between
    // "Line one" and "Line two" stays while the one after "Line two" goes. An escaped \n is
    // decoded first and then trimmed like a real break.
    const std::pair<const char*, const char*> cases[] = {
        {"NOTE;ENCODING=QUOTED-PRINTABLE:Call me=0D=0A", "note=Call me"},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:=0D=0A=09Call me=0D", "note=Call me"},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0ALine two=0D=0A", "note=Line one\r\nLine two"},
        {"NOTE:Call me\\n", "note=Call me"},
        {"TITLE: Head of sales ", "job title=Head of sales"},
    };
    for (auto [line, field] : cases) {
        // FN becomes the card's name rather than a field, so the list holds just the line under
        // test.
        const auto file = read(std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Al\r\n") + line + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(file.cards.size(), 1u) << line;
        EXPECT_EQ(fields(file.cards[0]), std::vector<std::string>{field}) << line;
    }
}
