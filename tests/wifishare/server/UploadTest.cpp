// UploadTest.cpp — uploads on a real loopback server: raw and multipart bodies arrive byte for
// byte under free names, names with quotes and other scripts, uploads of one name at once, and
// every failure — a refused name, a malformed, cut or oversized body, a full disk — answered as
// an error with nothing left behind.
#include <gtest/gtest.h>

#include <thread>

#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "ShareServerFixture.h"
#include "TestFiles.h"
#include "platform/foundation/PercentCoding.h"

using namespace sharetest;

namespace {

struct Uploads : ShareServer {
    // A raw upload of `bytes` named by the percent-encoded `name` into `folder`.
    HttpReply raw(const std::string& folder, const std::optional<std::string>& name, const std::string& bytes) {
        std::vector<std::pair<std::string, std::string>> headers = {{"Ajaxupload", "1"}};
        if (name) headers.emplace_back("X-File-Name", *name);
        return post(folder + "?type=upload&guid=G", bytes, headers);
    }
    HttpReply multipart(const std::string& folder, const std::string& boundary, const std::string& body,
                        HttpTestClient* via = nullptr) {
        return (via ? via : http.get())
            ->request("POST", folder + "?type=upload&guid=G",
                      {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, body);
    }
    // Nothing of an upload stays in staging.
    void expectStagingEmpty(const std::string& what) {
        EXPECT_EQ(filesBelow(staging), 0u) << what;
        EXPECT_TRUE(namesIn(staging).empty()) << what << ": every request's folder goes";
    }
};

std::string part(const std::string& boundary, const std::string& disposition, const std::string& contents,
                 const std::string& type = "") {
    return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n" +
           (type.empty() ? "" : "Content-Type: " + type + "\r\n") + "\r\n" + contents + "\r\n";
}

}  // namespace

TEST_F(Uploads, RawAndMultipartBodiesArriveWholeUnderFreeNames) {
    fs::create_directories(docs / "Trip");
    const std::string big = randomBytes(3'000'000, 1), small = randomBytes(70'000, 2), other = randomBytes(5'000, 3);

    // Raw: the header names the file; a second upload of the name gets the next free one.
    EXPECT_EQ(raw("/Trip", "a%20b.txt", big).status, 200);
    EXPECT_EQ(raw("/Trip", "a%20b.txt", small).status, 200);
    EXPECT_EQ(raw("/Trip", std::nullopt, other).status, 200) << "no name: \"untitle\"";
    const std::string quoted = "say \"hi\" \xE2\x80\x94 \xC3\xBC\xE4\xB8\xAD'#?%.txt";
    EXPECT_EQ(raw("/Trip", platform::PercentCoding::encodeComponent(quoted), other).status, 200);
    EXPECT_EQ(sha256(fixtures::readText(docs / "Trip" / "a b.txt")), sha256(big));
    EXPECT_EQ(sha256(fixtures::readText(docs / "Trip" / "a b 2.txt")), sha256(small));
    EXPECT_EQ(fixtures::readText(docs / "Trip" / "untitle"), other);
    EXPECT_EQ(fixtures::readText(docs / "Trip" / quoted), other);

    // The page's own form (a field, then the file), and what a browser sends: several files of any
    // type, a quoted boundary, a Windows path, a quote written as %22, an empty file field.
    const std::string pageForm = part("XyZ", "name=\"dir\"", "/Trip") +
                                 part("XyZ", "name=\"file\"; filename=\"page.bin\"", big, "application/octet-stream") +
                                 "--XyZ--\r\n";
    EXPECT_EQ(multipart("/Trip", "XyZ", pageForm).status, 200);
    const std::string b = "----WebKitFormBoundary 7MA";
    const std::string browserForm = part(b, "name=\"f\"; filename=\"C:\\Users\\me\\photo.jpg\"", small, "image/jpeg") +
                                    part(b, "name=\"f\"; filename=\"photo.jpg\"", other, "image/jpeg") +
                                    part(b, "name=\"g\"; filename=\"say %22hi%22 \xC3\xBC.txt\"", big, "text/plain") +
                                    part(b, "name=\"h\"; filename=\"empty.txt\"", "", "text/plain") +
                                    part(b, "name=\"i\"; filename=\"\"", "", "application/octet-stream") + "--" + b +
                                    "--\r\n";
    EXPECT_EQ(multipart("/Trip", "\"" + b + "\"", browserForm).status, 200);

    EXPECT_EQ(sha256(fixtures::readText(docs / "Trip" / "page.bin")), sha256(big));
    EXPECT_EQ(sha256(fixtures::readText(docs / "Trip" / "photo.jpg")), sha256(small))
        << "the last part of a Windows path";
    EXPECT_EQ(sha256(fixtures::readText(docs / "Trip" / "photo 2.jpg")), sha256(other))
        << "two files of one name in one form";
    EXPECT_EQ(sha256(fixtures::readText(docs / "Trip" / "say \"hi\" \xC3\xBC.txt")), sha256(big));
    EXPECT_TRUE(fs::exists(docs / "Trip" / "empty.txt"));
    EXPECT_EQ(fs::file_size(docs / "Trip" / "empty.txt"), 0u);
    EXPECT_EQ(namesIn(docs / "Trip").size(), 9u) << "the empty file field adds nothing";
    expectStagingEmpty("after the uploads");

    // A chunked raw body without a length.
    ASSERT_TRUE(http->sendRaw("POST /Trip?type=upload&guid=G HTTP/1.1\r\nHost: " + http->hostHeader() +
                              "\r\nAjaxupload: 1\r\nX-File-Name: chunked.bin\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"));
    EXPECT_EQ(http->readReply().status, 200);
    EXPECT_EQ(fixtures::readText(docs / "Trip" / "chunked.bin"), "hello world");
}

TEST_F(Uploads, RefusedNamesAndBadBodiesAnswerErrorsAndLeaveNothing) {
    fs::create_directories(docs / "In");
    const std::string ok = part("B", "name=\"f\"; filename=\"ok.txt\"", "fine");
    const struct {
        const char* what;
        std::function<HttpReply()> send;
        int status;
    } cases[] = {
        {"a name that is a path", [&] { return raw("/In", "a%2Fb.txt", "x"); }, 400},
        {"a name that climbs", [&] { return raw("/In", "..", "x"); }, 400},
        {"a name that is not UTF-8", [&] { return raw("/In", "%FF%FE.txt", "x"); }, 400},
        {"a name that is not percent-encoded", [&] { return raw("/In", "100%.txt", "x"); }, 400},
        {"a name with a NUL", [&] { return raw("/In", "a%00b", "x"); }, 400},
        {"an empty name", [&] { return raw("/In", "", "x"); }, 400},
        {"a name over 255 bytes", [&] { return raw("/In", std::string(256, 'n'), "x"); }, 400},
        {"a body that is neither raw nor multipart", [&] { return post("/In?type=upload&guid=G", "plain"); }, 400},
        {"a multipart body without its closing delimiter",
         [&] { return multipart("/In", "B", ok + part("B", "name=\"g\"; filename=\"two.txt\"", "cut")); }, 400},
        {"a multipart body cut inside a part",
         [&] {
             return multipart("/In", "B",
                              ok + "--B\r\nContent-Disposition: form-data; name=\"g\"; filename=\"x\"\r\n\r\nhal");
         },
         400},
        {"a header line over 16 KiB",
         [&] {
             return multipart("/In", "B", "--B\r\nX-Long: " + std::string(17 * 1024, 'h') + "\r\n\r\n\r\n--B--\r\n");
         },
         400},
        {"form values over 1 MiB",
         [&] { return multipart("/In", "B", ok + part("B", "name=\"v\"", std::string(1100000, 'v')) + "--B--"); }, 413},
        {"a refused name among good ones",
         [&] { return multipart("/In", "B", ok + part("B", "name=\"g\"; filename=\"..\"", "x") + "--B--"); }, 400},
    };
    for (const auto& c : cases) {
        auto reply = c.send();
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_TRUE(namesIn(docs / "In").empty()) << c.what << ": nothing of the request lands";
        expectStagingEmpty(c.what);
        http->close();
    }
    // Uploads into folders that are missing, locked or outside Documents are refused before the body.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "In").string(), "pw"));
    EXPECT_EQ(raw("/In", "x.txt", "x").status, 403);
    EXPECT_EQ(raw("/Missing", "x.txt", "x").status, 404);
    EXPECT_EQ(raw("/..", "x.txt", "x").status, 404);
    EXPECT_TRUE(namesIn(docs / "In").empty());
}

TEST_F(Uploads, AnEmptyFileIsStoredLikeAnyOther) {
    const std::string head =
        "POST /?type=upload&guid=G HTTP/1.1\r\nHost: " + http->hostHeader() + "\r\nAjaxupload: 1\r\nX-File-Name: ";
    const struct {
        const char* what;
        std::string name;
        std::function<HttpReply()> send;
    } cases[] = {
        {"a raw body of length 0", "zero.txt", [&] { return raw("/", "zero.txt", ""); }},
        {"a raw body without a length", "nolength.txt",
         [&] {
             http->sendRaw(head + "nolength.txt\r\n\r\n");
             return http->readReply();
         }},
        {"a chunked raw body of no chunks", "chunked.txt",
         [&] {
             http->sendRaw(head + "chunked.txt\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
             return http->readReply();
         }},
        {"a multipart file part of no bytes", "part.txt",
         [&] { return multipart("/", "E", part("E", "name=\"f\"; filename=\"part.txt\"", "") + "--E--\r\n"); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.send().status, 200) << c.what;
        ASSERT_TRUE(fs::is_regular_file(docs / c.name)) << c.what << ": the file is made";
        EXPECT_EQ(fs::file_size(docs / c.name), 0u) << c.what;
        expectStagingEmpty(c.what);
        http->close();
    }
    // A body of no bytes that names no file uploads nothing, and answers as before.
    const auto before = namesIn(docs);
    EXPECT_EQ(post("/?type=upload&guid=G", "").status, 200);
    EXPECT_EQ(namesIn(docs), before);
}

TEST_F(Uploads, SameNameUploadsAtOnceKeepEveryFile) {
    constexpr int kUploads = 8;
    std::vector<std::string> contents;
    for (int i = 0; i < kUploads; ++i) contents.push_back(randomBytes(400'000 + i, 10 + i));
    std::vector<int> statuses(kUploads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kUploads; ++i) {
        threads.emplace_back([&, i] {
            auto c = client();
            // Half raw, half multipart: both stage in folders of their own.
            if (i % 2 == 0) {
                statuses[i] = c->request("POST", "/?type=upload&guid=G",
                                         {{"Ajaxupload", "1"}, {"X-File-Name", "same.bin"}}, contents[i])
                                  .status;
            } else {
                statuses[i] =
                    multipart("/", "S", part("S", "name=\"f\"; filename=\"same.bin\"", contents[i]) + "--S--", c.get())
                        .status;
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int s : statuses) EXPECT_EQ(s, 200);
    std::multiset<std::string> expected, found;
    for (const auto& c : contents) expected.insert(sha256(c));
    for (const auto& name : namesIn(docs)) found.insert(sha256(fixtures::readText(docs / name)));
    EXPECT_EQ(found, expected) << "every upload kept, none mixed with another";
    EXPECT_EQ(namesIn(docs).size(), static_cast<size_t>(kUploads));
    expectStagingEmpty("after the uploads");
}

TEST_F(Uploads, AnUploadCutInTheMiddleLeavesNothing) {
    const std::string head = "POST /?type=upload&guid=G HTTP/1.1\r\nHost: " + http->hostHeader() + "\r\n";
    const std::string body = randomBytes(1 << 20, 7);
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"raw", head + "Ajaxupload: 1\r\nX-File-Name: cut.bin\r\nContent-Length: 10000000\r\n\r\n" + body},
        {"multipart, inside a file",
         head + "Content-Type: multipart/form-data; boundary=C\r\nContent-Length: 10000000\r\n\r\n" +
             part("C", "name=\"f\"; filename=\"whole.bin\"", "a whole file") +
             "--C\r\nContent-Disposition: form-data; name=\"g\"; filename=\"cut.bin\"\r\n\r\n" + body},
    };
    for (const auto& c : cases) {
        HttpTestClient cut("127.0.0.1", share->port());
        ASSERT_TRUE(cut.sendRaw(c.request)) << c.what;
        // The server has begun staging; then the client goes away.
        EXPECT_TRUE(eventually([&] { return filesBelow(staging) > 0; })) << c.what;
        cut.close();
        EXPECT_TRUE(eventually([&] { return namesIn(staging).empty(); })) << c.what << ": staging is emptied";
        EXPECT_TRUE(namesIn(docs).empty()) << c.what << ": nothing lands";
    }
    // The server goes on serving.
    EXPECT_EQ(raw("/", "after.txt", "x").status, 200);
}

TEST_F(Uploads, AFullDiskAnswers507AndLeavesNothing) {
    // Staging on a small file system of its own where this process may mount one (else a file-size
    // limit of the process fails the writes the same way); the server's threads start afresh in it.
    testfaults::FullFolder full(staging, 1 << 20);
    restart();
    const std::string tooBig = randomBytes(3 << 20, 9);
    if (full.mounted()) {
        // The announced length does not fit: a client that waits for "100 Continue" is refused
        // before it sends the body; one that sends it at once gets the answer after it.
        ASSERT_TRUE(http->sendRaw("POST /?type=upload&guid=G HTTP/1.1\r\nHost: " + http->hostHeader() +
                                  "\r\nAjaxupload: 1\r\nX-File-Name: big.bin\r\nExpect: 100-continue\r\n"
                                  "Content-Length: " +
                                  std::to_string(tooBig.size()) + "\r\n\r\n"));
        EXPECT_EQ(http->readReply().status, 507);
        http->close();
        EXPECT_EQ(raw("/", "big.bin", tooBig).status, 507);
        http->close();
    }
    // Without a length the body is written until the disk is full.
    ASSERT_TRUE(http->sendRaw("POST /?type=upload&guid=G HTTP/1.1\r\nHost: " + http->hostHeader() +
                              "\r\nAjaxupload: 1\r\nX-File-Name: big.bin\r\nTransfer-Encoding: chunked\r\n\r\n"));
    for (size_t at = 0; at < tooBig.size(); at += 65536) {
        const std::string chunk = tooBig.substr(at, 65536);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        ASSERT_TRUE(http->sendRaw(size + chunk + "\r\n"));
    }
    ASSERT_TRUE(http->sendRaw("0\r\n\r\n"));
    EXPECT_EQ(http->readReply().status, 507);
    http->close();
    auto multi = multipart("/", "F", part("F", "name=\"f\"; filename=\"big.bin\"", tooBig) + "--F--");
    EXPECT_EQ(multi.status, 507);
    EXPECT_TRUE(namesIn(docs).empty());
    expectStagingEmpty("after the full disk");
    // A file that fits still arrives.
    http->close();
    EXPECT_EQ(raw("/", "small.bin", "fits").status, 200);
    EXPECT_EQ(fixtures::readText(docs / "small.bin"), "fits");
}
