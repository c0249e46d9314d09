// URL names from hostile URLs, the formatting texts, names and locale tests.
#include <gtest/gtest.h>

#include <string>

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Device.h"

// Feeds fixed inputs to the text helpers of CommonUtil and DateUtil and compares the results
// exactly, so spacing, rounding and fallback texts are part of what is pinned down. The rows of
// each table are independent, and out parameters are seeded with recognisable values to show
// whether a call wrote to them. Tests that depend on the time zone or the device languages first
// create a TestContainer, which has to live for the whole test. The other tests use nothing but
// their arguments.
TEST(CommonUtilUrlNames, FileNameIsOneSafeUnescapedComponent) {
    // The order of steps shows in the rows: query and fragment are dropped, escapes are decoded,
    // then the text after the last separator is kept. "..%2F..%2Fetc%2Fpasswd" decodes to
    // "../../etc/passwd" and gives "passwd"; cutting first would let the folder parts through. A
    // backslash counts as a separator too. What ends up empty, is "..", or contains a NUL becomes
    // "Untitle".
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/dir/", "Untitle"},
        {"http://h/dir/a%20b.zip?x=1", "a b.zip"},
        {"http://h/a.zip#frag", "a.zip"},
        {"http://h/%E4%B8%AD.txt", "\xE4\xB8\xAD.txt"},
        {"no-slash.zip", "Untitle"},
        {"", "Untitle"},
        // Escaped separators are unescaped before the cut, so no folder part survives.
        {"http://h/x/..%2F..%2Fetc%2Fpasswd", "passwd"},
        {"http://h/x/a%5Cb.txt", "b.txt"},
        {"http://h/x/..", "Untitle"},
        {"http://h/x/%2E%2E", "Untitle"},
        {"http://h/x/%2F", "Untitle"},
        {"http://h/x/a%00b", "Untitle"},
        // A "/" inside the query is no part of the path.
        {"http://h/get.php?f=/a/b.zip", "get.php"},
    };
    for (auto [url, name] : cases) EXPECT_EQ(CommonUtil::getUrlFileName(url), name) << url;
}

TEST(CommonUtilUrlNames, NameWithoutExtensionIsTrimmedAndCut) {
    const std::string sixty(60, 'n');
    // The extension goes first, then the blanks: "  report .pdf" leaves "  report " and then
    // "report". The fallback is decided after that: "../...zip" has the last part "...zip", which
    // without its extension is "..", hence "Untitle". Sixty letters are cut to fifty.
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/" + sixty + ".zip", std::string(50, 'n')},
        {"http://h/%20%20report%20.pdf?x", "report"},
        {"http://h/dir/", "Untitle"},
        {"http://h/%20%20.txt", "Untitle"},
        {"http://h/..%2F...zip", "Untitle"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(CommonUtil::getUrlFileNameNoExtension(url), name) << url;
    // Only the part after the last dot counts, without the query, and its case is kept.
    EXPECT_EQ(CommonUtil::getUrlExtension("http://h/a.tar.GZ?x=1"), "GZ");
}

TEST(CommonUtilFormat, SizeTexts) {
    // The unit is chosen from the byte count before rounding, so 1048575, one byte short of a
    // megabyte, prints as "1024.0K" and not "1.00M". K has one decimal, M two and G three; zero
    // has no unit.
    const std::pair<uint64_t, const char*> all[] = {
        {0, "0"},
        {1023, "1023B"},
        {1024, "1.0K"},
        {1048575, "1024.0K"},
        {1048576, "1.00M"},
        {1073741824, "1.000G"},
        {5368709120ull, "5.000G"},
    };
    for (auto [bytes, text] : all) EXPECT_EQ(CommonUtil::formattedFileSizeAll(bytes), text) << bytes;
    EXPECT_EQ(CommonUtil::formattedFileSize(1572864), "1.50 MB");
    EXPECT_EQ(CommonUtil::formattedFileSize(0), "0.00 MB");
}

TEST(CommonUtilFormat, DurationTexts) {
    // 3725 is 3600 + 2 * 60 + 5. From one day on, minutes and seconds are dropped and the trailing
    // blank remains. Negative durations read as zero.
    const std::pair<double, const char*> spoken[] = {
        {3725, "1 h 2 m 5 s"}, {86400 + 3600 + 61, "1 d 1 h "},
        {3605, "1 h 0 m 5 s"}, {75, "1 m 15 s"},
        {30, "30 s"},          {0, "0 s"},
        {-5, "0 s"},
    };
    for (auto [s, text] : spoken) EXPECT_EQ(CommonUtil::formattedTime(s), text) << s;
    // The clock form does not pad its fields, so 3605 is "1:0:5". With days it stops after the
    // hours, including the colon.
    const std::pair<double, const char*> clock[] = {
        {75, "1:15"},
        {30, "0:30"},
        {3605, "1:0:5"},
        {2 * 86400 + 7200 + 5, "2 d 2:"},
    };
    for (auto [s, text] : clock) EXPECT_EQ(CommonUtil::formattedTime2(s), text) << s;
}

TEST(CommonUtilFormat, DatesAndParsing) {
    TestContainer tc;
    EXPECT_EQ(CommonUtil::dateToString(std::nullopt), "");
    EXPECT_EQ(CommonUtil::dateToString(std::nullopt, "yyyy"), "");
    // The expected text holds only while the active time zone has no offset from UTC.
    EXPECT_EQ(CommonUtil::dateToString(platform::Date(0), "yyyy-MM-dd HH:mm"), "1970-01-01 00:00");
    EXPECT_FALSE(CommonUtil::dateToString(platform::Date(0)).empty());

    auto short5 = CommonUtil::StringToTime(std::string("03:25"));
    ASSERT_TRUE(short5);
    // The short form is read as minutes and seconds, exactly as if ".00" had been appended.
    EXPECT_EQ(short5, DateUtil::stringToDate("03:25.00", "mm:ss.SSS"));
    EXPECT_EQ(DateUtil::stringDateFromDate(*short5, "mm:ss"), "03:25");
    EXPECT_FALSE(CommonUtil::StringToTime(std::nullopt));
    std::optional<platform::Date> out = platform::Date(1);
    // The result is true even though the text cannot be parsed; what tells the caller is that
    // `out`, seeded with a date, has been emptied.
    EXPECT_TRUE(CommonUtil::StringToTime(out, "garbage"));
    EXPECT_FALSE(out);
    EXPECT_EQ(CommonUtil::StringToDate(std::string("1970-01-02 00:00:00")), platform::Date(86400));
    EXPECT_FALSE(CommonUtil::StringToDate(std::nullopt));

    // The date lies 100 seconds back, which is more than 50 but less than 1000.
    EXPECT_TRUE(CommonUtil::isMoreTime(platform::Date::now().dateByAddingTimeInterval(-100), 50));
    EXPECT_FALSE(CommonUtil::isMoreTime(platform::Date::now().dateByAddingTimeInterval(-100), 1000));
}

TEST(CommonUtilFormat, IntegerScanning) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    // Leading blanks and a sign are accepted and trailing text is ignored. Numbers beyond 64 bits
    // are clamped to the nearest limit and still count as success. Without any digit the call
    // fails and the target keeps its 99.
    const Case cases[] = {
        {"42", true, 42},
        {"  -7xyz", true, -7},
        {"+3", true, 3},
        {"abc", false, 99},
        {"", false, 99},
        {"99999999999999999999", true, INT64_MAX},
        {"-99999999999999999999", true, INT64_MIN},
    };
    for (const auto& c : cases) {
        int64_t v = 99, w = 99;
        EXPECT_EQ(CommonUtil::StringToLongLong(v, c.text), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(CommonUtil::StringToInteger(w, c.text), c.ok) << c.text;
        EXPECT_EQ(w, c.value) << c.text;
    }
}

TEST(CommonUtilNames, ShortNamesFoldersAndUUIDs) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // The text is 30 characters long. The limit applies to the kept part, so the result has 24 + 2
    // characters; at a limit of exactly 30 nothing is cut.
    EXPECT_EQ(CommonUtil::convertLongNameToShort(thirty, 24), thirty.substr(0, 24) + "..");
    EXPECT_EQ(CommonUtil::convertLongNameToShort(thirty, 30), thirty);
    // Counted in characters of the platform's text, never splitting one.
    EXPECT_EQ(CommonUtil::convertLongNameToShort("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 2),
              "\xE4\xB8\xAD\xE6\x96\x87..");
    // The name must end in "/" and have something before it, so "/" alone is no folder.
    const std::pair<const char*, bool> folders[] = {{"/", false}, {"a/", true}, {"a", false}, {"", false}};
    for (auto [text, isFolder] : folders) EXPECT_EQ(CommonUtil::isFolderByName(text), isFolder) << text;
    std::string uuid = CommonUtil::stringWithUUID();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_NE(uuid, CommonUtil::stringWithUUID());
    EXPECT_EQ(CommonUtil::getFileNameNoExtension("/a/b.c.txt"), "b.c");
}

TEST(CommonUtilLocale, LanguageAndTimeZoneTests) {
    TestContainer tc;
    struct Case {
        std::vector<std::string> languages;
        const char* zone;
        const char* language;
        bool all, inner;
    };
    // `all` follows the language and `inner` the time zone, both regardless of case: "ZH-hans" and
    // "asia/harbin" match. "zh-HK" does not count for `all`, though its row is still `inner`
    // through the zone. With no preferred language the answer is "en".
    const Case cases[] = {
        {{}, "UTC", "en", false, false},
        {{"ZH-hans", "en"}, "UTC", "ZH-hans", true, false},
        {{"zh-HK"}, "Asia/Shanghai", "zh-HK", false, true},
        {{"fr"}, "asia/harbin", "fr", false, true},
        {{"zh"}, "Europe/Paris", "zh", true, false},
    };
    for (const auto& c : cases) {
        // Both values are set for each row, so nothing carries over from the row before.
        platform::Device::setPreferredLanguages(c.languages);
        platform::Device::setTimeZoneName(c.zone);
        EXPECT_EQ(CommonUtil::getSystemLanguage(), c.language);
        EXPECT_EQ(CommonUtil::isChinaAll(), c.all) << c.language;
        EXPECT_EQ(CommonUtil::isChinaInner(), c.inner) << c.zone;
        EXPECT_EQ(CommonUtil::isChina(), c.all || c.inner);
    }
}
