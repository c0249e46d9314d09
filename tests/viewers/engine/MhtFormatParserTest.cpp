/*
 * Feeds MHT text built in memory to MhtFormatParser and checks the folder it writes: which files
 * arrive, where they are placed and how the links between them are rewritten. The fixture's
 * decode() makes a new decoder for each text, sets the output folder before parser() runs and
 * returns the root page's path, or an empty string when there is nothing to show. The output
 * folder outlives a decode, so tests that compare the tree after a further decode remove it first.
 * Header values and byte decoders are called directly on a decoder made from empty data.
 */
#include "viewers/engine/MhtFormatParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../MhtFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"

using namespace mht_test;

namespace {

// The characters go over as raw bytes with no conversion, so a text may hold any charset, or bytes
// that are valid in none.
std::shared_ptr<MhtFormatParser> decoderOf(const std::string& text) {
    return MhtFormatParser::instanceWithData(std::vector<uint8_t>(text.begin(), text.end()));
}

// A saved page at a web address with a picture, a style sheet naming the picture and a frame; the
// page in quoted-printable (soft line breaks, "=3D", a Latin-1 "=E9"), the picture in Base64.
Mht savedPage(const std::string& rc) {
    // `rc` is the line ending used inside the parts; a caller passes the same one to text() to get
    // a file with a single kind of line ending.
    Mht m;
    m.parts.push_back(
        {{{"Content-Type", "text/html; charset=\"windows-1252\""},
          {"Content-Transfer-Encoding", "quoted-printable"},
          {"Content-Location", "http://www.example.com/a/page.htm"}},
         "<html><head><base href=3D\"http://www.example.com/a/\">" + rc +
             "<link rel=3Dstylesheet href=3D\"http://www.example.com/a/css/s.css\"></head>" + rc +
             "<body>Caf=E9 <img src=3D\"http://www.example.com/a/img/p.png\"> <iframe src=3D\"http://www.exa=" + rc +
             "mple.com/a/frame.htm\"></iframe></body></html>"});
    m.parts.push_back({{{"Content-Type", "image/png"},
                        {"Content-Transfer-Encoding", "base64"},
                        {"Content-Location", "http://www.example.com/a/img/p.png"}},
                       base64Lines(pictureBytes(), rc)});
    // The style sheet names the picture by its full address, and it lies in another folder than
    // the page, so its link needs another relative path than the page's.
    m.parts.push_back({{{"Content-Type", "text/css"},
                        {"Content-Transfer-Encoding", "quoted-printable"},
                        {"Content-Location", "http://www.example.com/a/css/s.css"}},
                       "body { background: url(http://www.example.com/a/img/p.png); }"});
    // The frame links back to the page that holds it, which makes the parts refer to each other in
    // a circle.
    m.parts.push_back({{{"Content-Type", "text/html; charset=\"utf-8\""},
                        {"Content-Transfer-Encoding", "7bit"},
                        {"Content-Location", "http://www.example.com/a/frame.htm"}},
                       "<html><body><img src=\"http://www.example.com/a/img/p.png\">"
                       "<a href=\"http://www.example.com/a/page.htm\">up</a></body></html>"});
    return m;
}

// Runs `job` on a platform thread of its own (so that it may be cancelled) and waits for it.
template <typename F>
void onJobThread(F job) {
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto t = jobs.start(job, "test");
    // A failed ASSERT leaves only this function; the calling test goes on, so it has to check its
    // own results.
    ASSERT_TRUE(t->waitUntilFinished(60));
}

class MhtDecoderTest : public ::testing::Test {
protected:
    // Decodes `text` into a fresh output folder; the root page's path.
    std::string decode(const std::string& text) {
        // The decoder is kept in the fixture so that a test can ask it for rootFile() and files()
        // after the decode.
        decoder = decoderOf(text);
        decoder->setTempRootFolder(out.string());
        return decoder->parser();
    }
    std::string page(const std::string& place) { return fixtures::readText(out / place); }

    // Must stay above `out`, whose initializer asks it for the home folder: members are
    // initialized in the order of their declaration.
    TestContainer container;
    // Two levels deep, so that a test can look in "out" for anything written beside "page". The
    // fixture doesn't create the folder; the decoder does.
    fs::path out = container.home() / "out" / "page";
    std::shared_ptr<MhtFormatParser> decoder;
};

}  // namespace

// ---- The written tree and the rewritten links ----

TEST_F(MhtDecoderTest, PageWithPictureStyleSheetAndFrameBecomesAFolderWithRelativeLinks) {
    for (const std::string rc : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(rc == "\n" ? "LF" : rc == "\r" ? "CR" : "CRLF");
        // Without this the files of the previous line ending would still be there and could hide a
        // missing one.
        fs::remove_all(out);
        const std::string root = decode(savedPage(rc).text(rc));
        // The root page is written as index.html, whatever its address says; here that is
        // page.htm.
        EXPECT_EQ(root, (out / "index.html").string());
        EXPECT_EQ(tree(out), (std::set<std::string>{"index.html", "img/p.png", "css/s.css", "frame.htm"}));

        const std::string index = page("index.html");
        EXPECT_NE(index.find("src=\"img/p.png\""), std::string::npos) << index;
        EXPECT_NE(index.find("href=\"css/s.css\""), std::string::npos) << index;
        EXPECT_NE(index.find("src=\"frame.htm\""), std::string::npos) << index;  // across a soft line break
        // The base element has to go, or a browser would resolve the new relative links against
        // the web address instead of the folder.
        EXPECT_EQ(index.find("<base"), std::string::npos) << index;
        EXPECT_NE(index.find("Caf\xE9 "), std::string::npos) << "written back in the page's own charset";
        EXPECT_EQ(page("img/p.png"), pictureBytes());
        // Links are relative to the file that holds them: from css/s.css the picture is
        // "../img/p.png", from index.html it is "img/p.png". The line end before the next
        // delimiter stays in a text part, hence the added `rc`.
        EXPECT_EQ(page("css/s.css"), "body { background: url(../img/p.png); }" + rc);
        // A page's links to other parts are rewritten, its links to an earlier page are not.
        EXPECT_EQ(page("frame.htm"),
                  "<html><body><img src=\"img/p.png\"><a href=\"http://www.example.com/a/page.htm\">"
                  "up</a></body></html>" +
                      rc);
        EXPECT_EQ(decoder->rootFile()->charset(), "windows-1252");
    }
}

TEST_F(MhtDecoderTest, PartsAreFiledByAddressRelativeToTheRootPage) {
    Mht m;
    // The root page's folder is ".../a/b/", so the first picture's relative path is
    // "../img/up.png", which is filed as "img/up.png". A part from another host keeps only its
    // path, "x/y.png".
    m.parts.push_back({{{"Content-Type", "text/html"}, {"Content-Location", "http://example.com/a/b/page.htm"}},
                       "<img src=\"http://example.com/a/img/up.png\"><img src=\"http://cdn.example.org/x/y.png\">"
                       "<img src=\"http://example.com/a/b/one.png\"><img src=\"http://example.com/a/b/sub/one.png\">"});
    // The last address differs from "one.png" only in case. The two count as the same place, since
    // they would overwrite each other on a disk that ignores case, and the later one becomes "ONE
    // 2.png". "sub/one.png" is in another folder and doesn't clash.
    for (const char* loc :
         {"http://example.com/a/img/up.png", "http://cdn.example.org/x/y.png", "http://example.com/a/b/one.png",
          "http://example.com/a/b/sub/one.png", "http://example.com/a/b/ONE.png"})
        m.parts.push_back({{{"Content-Type", "image/png"}, {"Content-Location", loc}}, "x"});
    decode(m.text());
    // Outside the root's folder: leading dots and slashes go; a place taken gets " 2".
    EXPECT_EQ(tree(out),
              (std::set<std::string>{"index.html", "img/up.png", "x/y.png", "one.png", "sub/one.png", "ONE 2.png"}));
    const std::string index = page("index.html");
    EXPECT_NE(index.find("src=\"img/up.png\""), std::string::npos) << index;
    EXPECT_NE(index.find("src=\"sub/one.png\""), std::string::npos) << index;
}

TEST_F(MhtDecoderTest, PagesFindPartsByContentIdAndAlternativeShowsTheHtmlPart) {
    Mht inner;
    inner.boundary = "alt-boundary";
    inner.type = "multipart/alternative";
    Mht m;
    // A multipart inside the multipart: the decoder has to go down a level with a boundary of its
    // own to reach the HTML.
    m.parts.push_back({{{"Content-Type", "multipart/alternative; boundary=\"alt-boundary\""}},
                       "--alt-boundary\r\nContent-Type: text/plain\r\n\r\nPlain words\r\n"
                       "--alt-boundary\r\nContent-Type: text/html\r\n\r\n"
                       "<p>Rich <img src=\"cid:pic1@example\"> <a href=\"CID:PIC1@EXAMPLE\">x</a></p>\r\n"
                       "--alt-boundary--"});
    // The page's links carry the id without the angle brackets, once in capitals, so the
    // comparison must drop the brackets and ignore case.
    m.parts.push_back({{{"Content-Type", "image/gif"},
                        {"Content-ID", "<pic1@example>"},
                        {"Content-Transfer-Encoding", "base64"},
                        {"Content-Location", "pictures/p1.gif"}},
                       base64Lines("GIF89a")});
    decode(m.text());
    // The plain text is written as well, though it isn't the one shown; with no address to name
    // it, it gets "Untitle".
    EXPECT_EQ(tree(out), (std::set<std::string>{"index.html", "Untitle", "pictures/p1.gif"}));
    EXPECT_EQ(page("index.html"), "<p>Rich <img src=\"pictures/p1.gif\"> <a href=\"pictures/p1.gif\">x</a></p>\r\n");
    EXPECT_EQ(page("pictures/p1.gif"), "GIF89a");
}

TEST_F(MhtDecoderTest, TheStartParameterChoosesTheRootPage) {
    Mht m;
    // Three pages could be the root. The parameter picks the middle one by its Content-ID, so
    // neither the first nor the last page wins by position.
    m.type = "multipart/related; start=\"<second@x>\"";
    m.parts.push_back({{{"Content-Type", "text/html"}, {"Content-Location", "http://x/first.html"}}, "first"});
    m.parts.push_back(
        {{{"Content-Type", "text/html"}, {"Content-ID", "<second@x>"}, {"Content-Location", "http://x/second.html"}},
         "second"});
    m.parts.push_back({{{"Content-Type", "text/html"}, {"Content-Location", "http://x/third.html"}}, "third"});
    decode(m.text());
    EXPECT_EQ(page("index.html"), "second\r\n");
    // Only the chosen page is renamed to index.html; the others keep the names from their
    // addresses.
    EXPECT_EQ(tree(out), (std::set<std::string>{"index.html", "first.html", "third.html"}));
}

// ---- Outside input never leads out of the output folder ----

TEST_F(MhtDecoderTest, HostileAddressesAreWrittenInsideTheOutputFolder) {
    // The folder really exists, so a write that got there would succeed and be seen.
    const fs::path victim = container.home() / "victim";
    fs::create_directories(victim);
    Mht m;
    m.parts.push_back({{{"Content-Type", "text/html"}, {"Content-Location", "http://example.com/page.htm"}},
                       "<img src=\"../../../../victim/evil.png\"><img src=\"file:///etc/abs.png\">"});
    const std::string victimAbs = victim.string() + "/abs.png";
    // The addresses climb by plain dots, by escaped slashes ("..%2F"), by file URLs and by an
    // absolute path, and some end in "..", which leaves no usable file name.
    for (const std::string& loc :
         {std::string("../../../../victim/evil.png"), std::string("file:///etc/abs.png"), "file://" + victimAbs,
          victim.string() + "/sub/../", std::string("http://example.com/a/..%2F..%2F..%2Fvictim%2Fenc.png"),
          std::string("http://example.com/a/.."), std::string("..")})
        m.parts.push_back({{{"Content-Type", "image/png"}, {"Content-Location", loc}}, "bad"});
    decode(m.text());

    EXPECT_TRUE(fs::is_empty(victim));
    // The tree one level up must be exactly the page folder's tree with "page/" before each name;
    // a file written beside it would be one entry too many.
    EXPECT_EQ(tree(container.home() / "out"), [&] {
        std::set<std::string> inOut;
        for (const auto& f : tree(out)) inOut.insert("page/" + f);
        return inOut;
    }()) << "nothing beside the output folder";
    const auto written = tree(out);
    // Seven parts and the root page: each hostile part is renamed and kept, none is dropped and no
    // two share a place.
    EXPECT_EQ(written.size(), 8u);
    EXPECT_TRUE(written.contains("victim/evil.png"));
    EXPECT_TRUE(written.contains("etc/abs.png"));
    for (const auto& f : written) {
        EXPECT_EQ(f.find(".."), std::string::npos) << f;
        // weakly_canonical resolves links and dots before the comparison, and the slash at the end
        // keeps a sibling such as "page2" from passing as "page".
        EXPECT_TRUE(fs::weakly_canonical(out / f).string().starts_with(out.string() + "/")) << f;
    }
    const std::string index = page("index.html");
    // The links must follow the files to their new places, or the page would show no pictures.
    EXPECT_NE(index.find("src=\"victim/evil.png\""), std::string::npos) << index;
    EXPECT_NE(index.find("src=\"etc/abs.png\""), std::string::npos) << index;
}

TEST_F(MhtDecoderTest, ARootPartNamedByAClimbingAddressIsWrittenUnderASafeName) {
    // No page at all: the first part, a picture whose address ends in "..", is what is shown.
    const std::string root =
        decode("MIME-Version: 1.0\r\nContent-Type: image/png\r\nContent-Location: http://x/a/..\r\n\r\npx");
    // The part isn't HTML, so it isn't named index.html, and ".." can't be a file name, which
    // leaves "Untitle".
    EXPECT_EQ(root, (out / "Untitle").string());
    EXPECT_EQ(tree(out), (std::set<std::string>{"Untitle"}));
}

TEST_F(MhtDecoderTest, WritingNeverFollowsALinkInTheOutputFolder) {
    const fs::path victim = container.home() / "victim";
    fs::create_directories(victim);
    fs::create_directories(out);
    // The link stands where the picture's folder goes, so writing "img/p.png" by its plain path
    // would put the file into `victim`.
    fs::create_directory_symlink(victim, out / "img");
    decode(savedPage("\r\n").text());
    EXPECT_TRUE(fs::is_empty(victim));
    // The page itself is still written; a bad place for the picture doesn't stop it.
    EXPECT_TRUE(fs::exists(out / "index.html"));
}

TEST_F(MhtDecoderTest, APartThatCannotBeWrittenShowsNothing) {
    // What stands where the page or one of its parts goes is a link the decoder did not make.
    const fs::path elsewhere = container.home() / "elsewhere.html";
    writeFile(elsewhere, "not the page");
    // The second place belongs to the style sheet: a part other than the page is enough to make
    // the whole result empty.
    for (const char* place : {"index.html", "css/s.css"}) {
        SCOPED_TRACE(place);
        // remove_all deletes a link itself and not its target, so the file elsewhere survives into
        // the second round.
        fs::remove_all(out);
        fs::create_directories((out / place).parent_path());
        fs::create_symlink(elsewhere, out / place);
        EXPECT_EQ(decode(savedPage("\r\n").text()), "");
        // The content is compared, not just the file's existence, because writing through the link
        // would keep the file and replace its text.
        EXPECT_EQ(fixtures::readText(elsewhere), "not the page");
    }
}

// ---- Boundaries ----

TEST_F(MhtDecoderTest, APartWithoutTheClosingDelimiterEndsAtTheEndOfTheFile) {
    Mht m = savedPage("\r\n");
    m.closing = false;
    decode(m.text());
    EXPECT_EQ(tree(out), (std::set<std::string>{"index.html", "img/p.png", "css/s.css", "frame.htm"}));
    // The last part has no delimiter after it, so its end shows whether the text up to the end of
    // the file was taken.
    EXPECT_NE(page("frame.htm").find("</html>"), std::string::npos);

    // The same inside a nested level whose closing delimiter is missing too.
    fs::remove_all(out);
    Mht outer;
    outer.closing = false;
    // Neither the inner nor the outer level is closed here, so the end of the file has to end
    // both, and the picture with the body "last" must still become a part.
    outer.parts.push_back({{{"Content-Type", "multipart/related; boundary=\"inner\""}},
                           "--inner\r\nContent-Type: text/html\r\nContent-Location: http://x/p.html\r\n\r\n"
                           "<img src=\"http://x/i.png\">\r\n--inner\r\nContent-Type: image/png\r\n"
                           "Content-Location: http://x/i.png\r\n\r\nlast"});
    decode(outer.text());
    EXPECT_EQ(tree(out), (std::set<std::string>{"index.html", "i.png"}));
    EXPECT_EQ(page("index.html"), "<img src=\"i.png\">\r\n");
}

TEST_F(MhtDecoderTest, NestingIsBoundedAndShallowLevelsStillRead) {
    // The head grows forwards and the tail backwards, so the innermost level closes first: two
    // levels give b1, b2, the page, then "--b2--" and "--b1--".
    auto nested = [](int levels) {
        std::string head = "MIME-Version: 1.0\r\n", tail;
        for (int i = 1; i <= levels; ++i) {
            const std::string b = "b" + std::to_string(i);
            head += "Content-Type: multipart/related; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n";
            tail = "--" + b + "--\r\n" + tail;
        }
        return head + "Content-Type: text/html\r\n\r\n<p>deep</p>\r\n" + tail;
    };
    EXPECT_EQ(decode(nested(3)), (out / "index.html").string());
    EXPECT_EQ(page("index.html"), "<p>deep</p>\r\n");
    fs::remove_all(out);
    // One level over the limit gives an empty result, not the page from the deepest level that was
    // still allowed.
    EXPECT_EQ(decode(nested(MhtFormatParser::kMaxNesting + 1)), "");
    EXPECT_EQ(decode(nested(5000)), "");  // no stack exhaustion
}

TEST_F(MhtDecoderTest, WhatIsNoMhtGivesNothing) {
    // In order: no text, no line end, a header without the empty line that ends it, a multipart
    // without a boundary, and a complete header with an empty body.
    for (const std::string text :
         {"", "one line without an end", "Content-Type: text/html\r\nno empty line\r\n",
          "Content-Type: multipart/related\r\n\r\n--x\r\n\r\n", "Content-Type: text/html\r\n\r\n"}) {
        EXPECT_EQ(decode(text), "") << text;
    }
    // A page alone, without any multipart level, is the page.
    EXPECT_EQ(decode("Content-Type: text/html\r\n\r\n<b>hi</b>"), (out / "index.html").string());
}

TEST_F(MhtDecoderTest, ACancelledDecodingAnswersNothing) {
    // The starting value differs from the expected one, so the test can't pass without the job
    // having run.
    std::string result = "not run";
    onJobThread([&] {
        // Cancelled before the decoding starts, on the job's own thread: the decoder has to notice
        // the state of the thread it runs on, and the test's thread stays untouched.
        platform::Thread::current()->cancel();
        result = decode(savedPage("\r\n").text());
    });
    EXPECT_EQ(result, "");
    EXPECT_FALSE(fs::exists(out / "index.html"));
}

TEST_F(MhtDecoderTest, AnOctetStreamThatHoldsHtmlBecomesAPage) {
    Mht m;
    // Neither the type nor the ".asp" name says HTML; only the content does, with its tag in
    // capitals.
    m.parts.push_back({{{"Content-Type", "application/octet-stream"}, {"Content-Location", "http://x/page.asp"}},
                       "<HTML><body>saved</body></HTML>"});
    decode(m.text());
    EXPECT_EQ(tree(out), (std::set<std::string>{"index.html"}));
    EXPECT_EQ(decoder->rootFile()->filetype(), "text/html");
}

// ---- Header values ----

TEST(MhtHeaderValues, EncodedWordsAndRfc2231ValuesDecode) {
    auto d = decoderOf("");
    // In the Q form an underscore stands for a space, and text after the encoded word is dropped.
    // An unknown charset gives an empty string, while a word without its end is passed through
    // unchanged.
    const std::pair<std::string, std::string> words[] = {
        {"=?UTF-8?B?w6l0w6kucG5n?=", "\xC3\xA9t\xC3\xA9.png"},
        {"=?iso-8859-1?Q?caf=E9_au_lait?=", "caf\xC3\xA9 au lait"},
        {"=?utf-8?q?a_b?= trailing text", "a b"},
        {"=?x-no-such-charset?Q?abc?=", ""},
        {"=?UTF-8?B?broken", "=?UTF-8?B?broken"},
        {"plain value", "plain value"},
    };
    for (const auto& [in, want] : words) EXPECT_EQ(d->decodeEW(in), want) << in;

    // The form is charset'language'text: %A3 is the pound sign in Latin-1 and becomes the two
    // bytes C2 A3 in UTF-8. Without the two quotes the value is returned as it is, escapes
    // included. An unknown charset gives no value at all, where decodeEW gives an empty string.
    EXPECT_EQ(d->decodeRFC2231("iso-8859-1'en'%A3%20rates"), std::optional<std::string>("\xC2\xA3 rates"));
    EXPECT_EQ(d->decodeRFC2231("no quotes%20here"), std::optional<std::string>("no quotes%20here"));
    EXPECT_EQ(d->decodeRFC2231("x-no-such''%41"), std::nullopt);

    // One file name in three numbered pieces: the first and third are escaped, the second is
    // plain, and only the first names the charset. Joined they give the euro sign and a space,
    // "plain", then "é.txt".
    auto params = d->parseValue(
        "attachment; filename*0*=UTF-8''%E2%82%AC%20; filename*1=plain; filename*2*=%C3%A9.txt; "
        "title*=us-ascii'en-us'This%20is; Name=\"quoted\"",
        false);
    EXPECT_EQ(params["filename"], "\xE2\x82\xAC plain\xC3\xA9.txt");
    EXPECT_EQ(params["title"], "This is");
    // Parameter names are stored in lower case and quotes around a value are removed, so lookups
    // must use "name".
    EXPECT_EQ(params["name"], "quoted");
    // The value before the first semicolon has no name of its own and is filed under "_".
    EXPECT_EQ(params["_"], "attachment");
    EXPECT_FALSE(params.contains("filename*0*"));

    const auto header = d->splitHeader(
        "Content-Type: text/html;\r\n\tcharset=\"utf-8\"\r\nContent-Location: http://a/b:c\r\n"
        "Subject: =?UTF-8?B?w6l0w6k=?=\r\n\r\n");
    EXPECT_EQ(header.at("content-type"), "text/html;charset=\"utf-8\"");
    EXPECT_EQ(header.at("content-location"), "http://a/b:c");
    EXPECT_EQ(header.at("subject"), "\xC3\xA9t\xC3\xA9");
}

TEST_F(MhtDecoderTest, EncodedNamesNameTheWrittenFiles) {
    Mht m;
    m.parts.push_back({{{"Content-Type", "text/html"}, {"Content-Location", "http://x/p.html"}},
                       "<img src=\"http://x/%C3%A9t%C3%A9.png\">"});
    // The address is an encoded word, while the page's link is percent-escaped; both have to be
    // decoded before they can match.
    m.parts.push_back({{{"Content-Type", "image/png"},
                        {"Content-Location", "=?UTF-8?B?aHR0cDovL3gvJUMzJUE5dCVDMyVBOS5wbmc=?="},
                        {"Content-Disposition", "attachment; filename*=UTF-8''%C3%A9t%C3%A9.png"}},
                       "px"});
    decode(m.text());
    EXPECT_EQ(tree(out), (std::set<std::string>{"index.html", "\xC3\xA9t\xC3\xA9.png"}));
    EXPECT_EQ(decoder->files().back()->disposition(), "\xC3\xA9t\xC3\xA9.png");
    // The file on disk has the decoded UTF-8 name, but the link stays percent-escaped, as a URL
    // needs.
    EXPECT_EQ(page("index.html"), "<img src=\"%C3%A9t%C3%A9.png\">\r\n");
}

TEST(MhtByteDecoders, EscapesAndBase64) {
    auto d = decoderOf("");
    auto str = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    // "%20" is decoded; "%zz" isn't hexadecimal and "%4" is cut short, so both stay as they are.
    EXPECT_EQ(str(MhtFormatParser::unescape("a%20b%zz%4")), "a b%zz%4");
    // "=3D" and "=E9" become single bytes. "=" before a bare CR, the malformed "=4x" and the lone
    // "=" at the end pass through unchanged.
    EXPECT_EQ(str(d->decodeQuotedPrintable("a=3Db=\r=4x=E9=")), "a=b=\r=4x\xE9=");
    // A space inside the Base64 text is skipped, and the next line shows that missing padding is
    // accepted.
    EXPECT_EQ(str(MhtFormatParser::atob("aGVs bG8=")), "hello");
    EXPECT_EQ(str(MhtFormatParser::atob("aGVsbG8")), "hello");
}
