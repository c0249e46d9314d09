// WebDavShareTest.cpp — the documents file server: Documents as plain static files on loopback by
// default; on the network behind the sharing password (HTTP Basic authentication) with folder
// passwords in force, whatever spelling a disk that ignores case finds an item by; links never
// followed; starting and stopping idempotent.
#include "wifishare/server/WebDavShare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "FatDisk.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

void writeShared(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::pair<std::string, std::string> basic(const std::string& password) {
    return {"Authorization", "Basic " + platform::Base64::encode("anyone:" + password)};
}

struct DocumentsServer : ::testing::Test {
    TestContainer container;
    fs::path docs = platform::Container::documents();
    fs::path outside = container.home() / "outside.txt";

    void SetUp() override {
        WiFiShareBase::resetThrottleForTesting();
        writeShared(docs / "a b.txt", "hello");
        writeShared(docs / "Locked" / "secret.txt", "secret");
        writeShared(docs / "site" / "index.html", "<p>index</p>");
        writeShared(outside, "outside");
        fs::create_symlink(outside, docs / "link.txt");
    }
};

}  // namespace

TEST_F(DocumentsServer, LoopbackByDefaultStartsOnceAndServesDocuments) {
    auto share = WebDavShare::create(WebDavShare::kLoopback, 0);
    EXPECT_FALSE(share->isOnNetwork());
    EXPECT_EQ(WebDavShare::create()->port(), WebDavShare::kPort);
    share->stopHttpServer();  // not serving: nothing
    share->startHttpServer();
    ASSERT_TRUE(share->isRunning());
    const uint16_t port = share->port();
    share->startHttpServer();  // serving: nothing
    EXPECT_EQ(share->port(), port);

    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Locked").string(), "pw"));
    HttpTestClient http("127.0.0.1", port);
    EXPECT_EQ(http.get("/a%20b.txt").body, "hello");
    EXPECT_EQ(http.get("/site/").body, "<p>index</p>");
    EXPECT_EQ(http.get("/Locked/secret.txt").status, 200) << "this machine only: as the documents are on it";
    EXPECT_EQ(http.get("/link.txt").status, 404) << "links are not followed";
    EXPECT_EQ(http.get("/../outside.txt").status, 404);
    auto page = http.get("/site/index.html");
    EXPECT_EQ(page.header("Content-Security-Policy"), "sandbox");
    share->stopHttpServer();
    EXPECT_FALSE(share->isRunning());
    share->stopHttpServer();
    EXPECT_FALSE(share->isRunning());
}

TEST_F(DocumentsServer, OnTheNetworkTheSharingPasswordAndFolderPasswordsHold) {
    // Every IPv4 address: on the network (reached here through loopback).
    auto share = WebDavShare::create("", 0);
    ASSERT_TRUE(share->isOnNetwork());
    share->startHttpServer();
    ASSERT_TRUE(share->isRunning());
    HttpTestClient http("127.0.0.1", share->port());
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Locked").string(), "pw"));

    // No sharing password: open, but locked folders stay closed.
    EXPECT_EQ(http.get("/a%20b.txt").body, "hello");
    EXPECT_EQ(http.get("/Locked/secret.txt").status, 403);
    EXPECT_EQ(http.get("/Locked/secret.txt", {basic("pw")}).status, 403);

    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share pw"));
    auto challenge = http.get("/a%20b.txt");
    EXPECT_EQ(challenge.status, 401);
    EXPECT_EQ(challenge.header("WWW-Authenticate").value_or("").find("Basic realm="), 0u);
    EXPECT_EQ(http.get("/a%20b.txt", {basic("wrong")}).status, 401);
    EXPECT_EQ(http.get("/a%20b.txt", {basic("share pw")}).body, "hello");
    EXPECT_EQ(http.get("/Locked/secret.txt", {basic("share pw")}).status, 403);
    EXPECT_EQ(http.get("/link.txt", {basic("share pw")}).status, 404);
    EXPECT_EQ(http.get("/a%20b.txt", {{"Authorization", "Basic !!!"}}).status, 401);

    // Wrong passwords are throttled per client address.
    for (int i = 0; i < WiFiShareBase::kFreeAttempts; ++i) http.get("/a%20b.txt", {basic("no")});
    auto throttled = http.get("/a%20b.txt", {basic("share pw")});
    EXPECT_EQ(throttled.status, 429);
    EXPECT_TRUE(throttled.header("Retry-After").has_value());
    share->stopHttpServer();
}

// A disk that ignores case (a memory card in Documents) finds "locked" as "Locked": the folder's
// lock holds whichever spelling the request used.
TEST_F(DocumentsServer, OnTheNetworkALockHoldsWhateverSpellingADiskThatIgnoresCaseFindsItBy) {
    testfaults::FatDisk card(container.outside() / "card.img", docs / "Card");
    PZ_REQUIRE_FAT_DISK(card);
    writeShared(docs / "Card" / "Locked" / "secret.txt", "secret");
    writeShared(docs / "Card" / "open.txt", "open");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Card" / "Locked").string(), "pw"));
    auto share = WebDavShare::create("", 0);
    share->startHttpServer();
    ASSERT_TRUE(share->isRunning());
    HttpTestClient http("127.0.0.1", share->port());
    for (const char* target : {"/Card/Locked/secret.txt", "/Card/locked/secret.txt", "/Card/LOCKED/Secret.TXT"})
        EXPECT_EQ(http.get(target).status, 403) << target;
    EXPECT_EQ(http.get("/Card/OPEN.txt").body, "open");
    share->stopHttpServer();
}
