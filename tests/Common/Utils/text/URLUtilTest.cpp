// Escaping, URL checks and the MIME tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "TestContainer.h"

TEST(URLUtilEscape, EscapesWhatCannotStandInAURLInTheGivenEncoding) {
    // Characters with a role in a URL, such as "/" and "?", are kept, while the space and the two
    // UTF-8 bytes of the accented letter are escaped.
    EXPECT_EQ(URLUtil::stringPercentEscape("a b/c?d=é"), "a%20b/c?d=%C3%A9");
    EXPECT_EQ(URLUtil::stringPercentEscape("50%"), "50%");
    // Unlike stringPercentEscape, encodeString escapes a lone "%" as %25. It leaves a "%20" that
    // is already there, so encoding a text twice does not double its escapes.
    EXPECT_EQ(URLUtil::encodeString("50% <x>"), "50%25%20%3Cx%3E");
    EXPECT_EQ(URLUtil::encodeString("a%20b"), "a%20b");
    // The bytes escaped are those of the target encoding: the same character takes two bytes in
    // GB18030 and three in UTF-8.
    EXPECT_EQ(URLUtil::stringPercentEscape("\xE4\xB8\xAD", "GB18030"), "%D6%D0");
    EXPECT_EQ(URLUtil::stringPercentEscape("\xE4\xB8\xAD", "UTF-8"), "%E4%B8%AD");
    // No form in the target encoding, or an unknown encoding: the text is left as it was.
    EXPECT_EQ(URLUtil::stringPercentEscape("\xE4\xB8\xAD", "ISO-8859-1"), "\xE4\xB8\xAD");
    EXPECT_EQ(URLUtil::stringPercentEscape("a b", "no-such-charset"), "a b");
}

TEST(URLUtilValid, SchemeWhitelistAndWellFormedRest) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"http://example.com", true},
        {"https://user:pw@example.com:8443/p?q#f", true},
        {"ftp://10.0.0.1/file", true},
        {"http://[::1]:80/", true},
        {"file:///var/mobile/a.txt", true},
        {"file://localhost/a.txt", true},
        {"mailto:someone@example.com", true},
        {"http://", false},
        {"http:/example.com", false},
        {"http://exa mple.com", true},  // the space is escaped first, and %20 is a valid host byte escape
        {"http://example.com:port/", false},
        {"http://:80/", false},
        {"javascript:alert(1)", false},
        {"data:text/html,x", false},
        {"file://otherhost/a", false},
        {"mailto:nobody", false},
        {"example.com", false},
    };
    for (auto [text, valid] : cases) EXPECT_EQ(URLUtil::isValidURLString(text), valid) << text;
    EXPECT_FALSE(URLUtil::isValidURL(std::nullopt));
}

TEST(URLUtilMime, TablesAndLookup) {
    const auto& byExt = URLUtil::extensionsWithContentType();
    // An exact count, so adding or removing a table entry fails here until the number is updated.
    EXPECT_EQ(byExt.size(), 326u);
    const std::pair<const char*, const char*> rows[] = {
        {"tif", "image/tiff"},
        {"001", "application/x-001"},
        {"class", "java/*"},
        {"torrent", "application/x-bittorrent"},
        {"ipa", "application/vnd.iphone"},
        {"apk", "application/vnd.android.package-archive"},
        {"xap", "application/x-silverlight-app"},
        {"IVF", "video/x-ivf"},
    };
    // A missing key makes at() throw, which fails the test.
    for (auto [ext, type] : rows) EXPECT_EQ(byExt.at(ext), type) << ext;
    EXPECT_EQ(std::count_if(byExt.begin(), byExt.end(), [](const auto& kv) { return kv.second == "text/xml"; }), 25);

    // The reverse table holds one extension for a type, so it cannot give back all 25 that share
    // "text/xml".
    const auto& byType = URLUtil::contentTypeWithExtensions();
    EXPECT_EQ(byType.at("image/tiff"), "tif");
    EXPECT_EQ(byType.at("application/x-001"), "001");
    EXPECT_EQ(byType.at("application/vnd.iphone"), "ipa");

    // Lookup ignores the case of the extension asked for: "JPG" is found, and so is "ivf", though
    // its table key is "IVF". An unknown or empty extension gives no value, not a general type.
    const std::pair<const char*, std::optional<std::string>> lookups[] = {
        {"JPG", "image/jpeg"},      {"ivf", "video/x-ivf"}, {"heic", "image/heic"},
        {"zip", "application/zip"}, {"bmp", "image/bmp"},   {"ico", "image/vnd.microsoft.icon"},
        {"txt", "text/plain"},      {"nope", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [ext, type] : lookups) EXPECT_EQ(URLUtil::mimeTypeForExtension(ext), type) << ext;
}

TEST(URLUtilMime, FileTypesNeedAReadableFile) {
    TestContainer tc;
    const std::string docs = FileUtil::documentDirectory();
    // A file without a known extension gets the general binary type. The dot of ".hidden" starts
    // the name, so it marks no extension.
    const std::pair<const char*, const char*> files[] = {
        {"a.PDF", "application/pdf"},
        {"README", "application/octet-stream"},
        {".hidden", "application/octet-stream"},
        {"x.unknownext", "application/octet-stream"},
    };
    for (auto [name, type] : files) {
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before its type is asked for.
        std::ofstream(docs + "/" + name) << "x";
        EXPECT_EQ(URLUtil::mimeTypeOfFile(docs + "/" + name), type) << name;
        EXPECT_EQ(FileUtil::getMimeType(docs + "/" + name), type) << name;
    }
    // The extension alone is not enough: a missing file has no type although "pdf" is known, and
    // neither has a directory. FileUtil reports the same case as an empty string.
    EXPECT_EQ(URLUtil::mimeTypeOfFile(docs + "/missing.pdf"), std::nullopt);
    EXPECT_EQ(URLUtil::mimeTypeOfFile(docs), std::nullopt);
    EXPECT_EQ(FileUtil::getMimeType(docs + "/missing.pdf"), "");
}

TEST(URLUtilUrlNames, FileNameIsOneSafeUnescapedComponent) {
    // The query and fragment are cut off, then the last component is unescaped and cut again at
    // slashes and backslashes: "..%2F..%2Fetc%2Fpasswd" becomes "../../etc/passwd" and then
    // "passwd". A result that is empty, is ".." or holds a zero byte is replaced by "Untitle", and
    // so is a text with no slash.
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
    for (auto [url, name] : cases) EXPECT_EQ(URLUtil::getUrlFileName(url), name) << url;
}

TEST(URLUtilUrlNames, NameWithoutExtensionIsTrimmedAndCut) {
    const std::string sixty(60, 'n');
    // The extension goes first, then the outer spaces, and the stem is cut to 50 characters. The
    // checks apply to what is left: "..%2F...zip" gives the component "...zip", whose stem ".." is
    // refused, and a stem of spaces alone falls back as well.
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/" + sixty + ".zip", std::string(50, 'n')},
        {"http://h/%20%20report%20.pdf?x", "report"},
        {"http://h/dir/", "Untitle"},
        {"http://h/%20%20.txt", "Untitle"},
        {"http://h/..%2F...zip", "Untitle"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(URLUtil::getUrlFileNameNoExtension(url), name) << url;
    // The last extension is taken without the query, and its case is kept.
    EXPECT_EQ(FileUtil::getUrlExtension("http://h/a.tar.GZ?x=1"), "GZ");
}
