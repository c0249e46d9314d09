// MultipartReaderTest.cpp — multipart bodies read in chunks of every size: files delivered byte
// for byte and nothing of a delimiter, fields kept, the forms browsers and older pages send, and
// every way a body can be refused.
#include "platform/http/MultipartReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::http::MultipartPart;
using platform::http::MultipartReader;

namespace {

// Holds what the sink heard about one file part. `ended` stays false until endFile arrives, so a
// file cut off halfway can be told from a whole one.
struct File {
    MultipartPart part;
    std::string data;
    bool ended = false;
};

// Relies on the call order beginFile, fileData any number of times, endFile. The last two act on
// `files.back()`, so the entry pushed by beginFile has to be there first.
struct Sink : MultipartReader::Delegate {
    std::vector<File> files;
    int refuseAt = -1;  // refuse the data of the file with this index
    bool beginFile(const MultipartPart& part) override {
        files.push_back({part, {}, false});
        return true;
    }
    bool fileData(const uint8_t* data, size_t size) override {
        // The open file is the last entry, so its index is size minus one. The cast comes before
        // the subtraction because an unsigned 0 - 1 would wrap. With the default refuseAt of -1 no
        // begun file matches, while data arriving before any beginFile gives -1 == -1 and is
        // refused before `back()` touches an empty vector.
        if (static_cast<int>(files.size()) - 1 == refuseAt) return false;
        // Appends by length, not as a C string, so zero bytes survive and a file delivered in
        // several pieces is joined in order.
        files.back().data.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool endFile() override {
        files.back().ended = true;
        return true;
    }
};

struct Reading {
    Sink sink;
    MultipartReader::Result result;
    std::vector<std::pair<std::string, std::string>> fields;
};

// Reads `body` in chunks of `chunk` bytes (0: all at once).
Reading read(const std::string& boundary, const std::string& body, size_t chunk, MultipartReader::Limits limits = {},
             int refuseAt = -1) {
    // Declared before the reader, which keeps a pointer to `r.sink`; the sink therefore outlives
    // it.
    Reading r;
    r.sink.refuseAt = refuseAt;
    MultipartReader reader(boundary, &r.sink, limits);
    // An empty body makes the step 0, which is harmless because the loop below then never runs.
    const size_t step = chunk == 0 ? body.size() : chunk;
    for (size_t at = 0; at < body.size(); at += step) {
        // The last chunk may be shorter: 10 bytes in steps of 3 go in as 3, 3, 3 and 1.
        const size_t n = std::min(step, body.size() - at);
        if (!reader.feed(reinterpret_cast<const uint8_t*>(body.data() + at), n)) break;
    }
    // Called even after feed has stopped early, since the verdict is taken from finish alone.
    r.result = reader.finish();
    r.fields = reader.fields();
    return r;
}

// Bytes that look like the start of a delimiter without being one.
const std::string kTricky = std::string("a\r\n--BOUNDAR\r\nb\r\r\n-\r\n--BOUNDAR") + '\0' + "z\r";

}  // namespace

TEST(MultipartReader, FilesArriveByteForByteInChunksOfEverySize) {
    const std::string boundary = "BOUNDARY";
    // The page's own form: one field, then a file part whose last header is the octet-stream type.
    const std::string pageForm =
        "--BOUNDARY\r\nContent-Disposition: form-data; name=\"dir\"\r\n\r\n/Trip\r\n"
        "--BOUNDARY\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        kTricky + "\r\n--BOUNDARY--\r\n";
    // What a browser sends: a preamble, two files of any type, an empty file field, an epilogue,
    // transport padding after a delimiter, a Windows path and a quote written as %22.
    const std::string browserForm =
        "preamble\r\n--BOUNDARY  \r\nContent-Disposition: form-data; name=\"f\"; filename=\"C:\\Users\\me\\say "
        "%22hi%22.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n\xFF\xD8jpeg\r\n--BOUNDARY\r\ncontent-disposition: form-data; name=\"g\"; "
        "filename*=UTF-8''%C3%BC%20b.txt\r\n\r\n\r\n--BOUNDARY\r\nContent-Disposition: form-data; name=\"h\"; "
        "filename=\"\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--BOUNDARY--\r\nepilogue --BOUNDARY\r\n";
    // The delimiter with its leading CRLF is 12 bytes here. Chunks of 1 to 11 therefore always
    // split it, 13 and 64 can hold it whole, and 0 hands over the body in one call. The
    // expectations are the same for each size.
    for (size_t chunk : {0, 1, 2, 3, 5, 7, 11, 13, 64}) {
        auto page = read(boundary, pageForm, chunk);
        ASSERT_EQ(page.result, MultipartReader::Result::Ok) << chunk;
        ASSERT_EQ(page.sink.files.size(), 1u) << chunk;
        EXPECT_EQ(*page.sink.files[0].part.filename, "a.bin");
        // The data ends in a CR of its own, directly before the CRLF of the real delimiter. A
        // reader that dropped the held-back bytes on a failed match, or took the first CR as the
        // delimiter's, would lose a byte here.
        EXPECT_EQ(page.sink.files[0].data, kTricky) << "chunk " << chunk;
        EXPECT_TRUE(page.sink.files[0].ended);
        ASSERT_EQ(page.fields.size(), 1u);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(page.fields[0], (std::pair<std::string, std::string>{"dir", "/Trip"}));

        auto browser = read(boundary, browserForm, chunk);
        ASSERT_EQ(browser.result, MultipartReader::Result::Ok) << chunk;
        // Three parts carry a file name, but the third has an empty one and no data, which is how
        // a form sends a file input left blank.
        ASSERT_EQ(browser.sink.files.size(), 2u) << "the empty file field is passed over";
        // Only what follows the last backslash is kept of the path, and each %22 becomes a quote.
        EXPECT_EQ(*browser.sink.files[0].part.filename, "say \"hi\".jpg");
        EXPECT_EQ(browser.sink.files[0].part.contentType, "image/jpeg");
        EXPECT_EQ(browser.sink.files[0].data, "\xFF\xD8jpeg");
        // This name comes from `filename*`, whose percent escapes are decoded to UTF-8 bytes:
        // %C3%BC gives the two bytes of one letter and %20 a space.
        EXPECT_EQ(*browser.sink.files[1].part.filename, "\xC3\xBC b.txt");
        EXPECT_EQ(browser.sink.files[1].data, "") << "an empty file is an empty file";
        EXPECT_TRUE(browser.sink.files[1].ended);
        // The blank file input must not turn up as a field either.
        EXPECT_TRUE(browser.fields.empty());
    }
}

TEST(MultipartReader, BoundaryOfTheContentType) {
    // A null second member means no boundary may be found. The parameter name matches in either
    // case while the value keeps its own, and inside quotes a space or semicolon belongs to the
    // value.
    const std::pair<const char*, const char*> cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;boundary=\"a b;c\"; charset=utf-8", "a b;c"},
        {"multipart/form-data; charset=utf-8; BOUNDARY=----WebKitFormBoundary7MA4YWxk",
         "----WebKitFormBoundary7MA4YWxk"},
        {"multipart/form-data", nullptr},
        {"multipart/form-data; boundary=", nullptr},
        {"multipart/form-data; boundary=\"\"", nullptr},
        {"application/x-www-form-urlencoded; boundary=abc", nullptr},
        {"multipart/form-data; boundary=a\x01z", nullptr},
    };
    for (auto [header, boundary] : cases) {
        auto got = MultipartReader::boundaryOf(header);
        if (boundary) EXPECT_EQ(got, std::optional<std::string>(boundary)) << header;
        else EXPECT_FALSE(got) << header;
    }
    // Made of a plain letter, so length is the only ground for refusing it.
    EXPECT_FALSE(MultipartReader::boundaryOf("multipart/form-data; boundary=" + std::string(201, 'x')));
    // A quoted boundary is used without its quotes.
    auto quoted =
        read("a b;c", "--a b;c\r\nContent-Disposition: form-data; name=\"x\"; filename=\"x\"\r\n\r\n1\r\n--a b;c--", 3);
    // The body stops right after the closing dashes; a final CRLF is not required.
    EXPECT_EQ(quoted.result, MultipartReader::Result::Ok);
    ASSERT_EQ(quoted.sink.files.size(), 1u);
    EXPECT_EQ(quoted.sink.files[0].data, "1");
}

TEST(MultipartReader, RefusedBodies) {
    // Opens a file part and ends its headers, so what a case appends is file data. Its header line
    // is 58 characters, within the limit of 100 set below.
    const std::string head = "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f.bin\"\r\n\r\n";
    MultipartReader::Limits small;
    small.maxHeaderLine = 100;
    small.maxFieldBytes = 10;
    // Parts without headers count too: the case with three bare parts goes over this limit.
    small.maxParts = 2;
    const struct {
        const char* what;
        std::string body;
        MultipartReader::Result result;
        int refuseAt;
    } cases[] = {
        {"no closing delimiter", head + "data", MultipartReader::Result::Malformed, -1},
        {"a file whole, then no closing delimiter", head + "data\r\n--B\r\n", MultipartReader::Result::Malformed, -1},
        {"no delimiter at all", "just bytes", MultipartReader::Result::Malformed, -1},
        {"an empty body", "", MultipartReader::Result::Malformed, -1},
        {"a header line over the limit", "--B\r\nX: " + std::string(101, 'h') + "\r\n\r\n\r\n--B--",
         MultipartReader::Result::Malformed, -1},
        {"garbage after a delimiter", "--B junk\r\n\r\n\r\n--B--", MultipartReader::Result::Malformed, -1},
        {"field values over the limit", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n12345678901\r\n--B--",
         MultipartReader::Result::TooLarge, -1},
        {"too many parts", "--B\r\n\r\n\r\n--B\r\n\r\n\r\n--B\r\n\r\n\r\n--B--", MultipartReader::Result::TooLarge, -1},
        {"the delegate refuses", head + "data\r\n--B--", MultipartReader::Result::Refused, 0},
    };
    for (const auto& c : cases) {
        // For the empty body no chunk size leads to a feed call, so finish alone must report it as
        // malformed. Chunks of 1 and 4 are shorter than the 5-byte delimiter and split it.
        for (size_t chunk : {0, 1, 4}) {
            auto r = read("B", c.body, chunk, small, c.refuseAt);
            EXPECT_EQ(r.result, c.result) << c.what << " in chunks of " << chunk;
        }
    }
    // A header line of exactly the limit is fine, with or without its CR.
    auto atLimit = read("B", "--B\r\nX: " + std::string(97, 'h') + "\r\n\r\n\r\n--B--", 1, small);
    // "X: " and 97 letters make 100 characters. Fed a byte at a time, the CR arrives as byte 101
    // before its LF is seen, and must not count against the limit.
    EXPECT_EQ(atLimit.result, MultipartReader::Result::Ok);
}
