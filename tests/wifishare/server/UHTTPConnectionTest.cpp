// UHTTPConnectionTest.cpp — the web interface on a real loopback server: listings byte for byte,
// the sharing password and folder passwords per browser, downloads, thumbnails, folder creation
// and deletion with hostile names, the small rules of the request grammar, and a traversal suite
// against sentinel files outside Documents.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "ShareServerFixture.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "wifishare/server/ShareThumbnails.h"
#include "wifishare/server/UHTTPConnection.h"
#include "wifishare/server/WiFiShare.h"

// Sends raw HTTP requests to a running share server and checks the status, the headers, the
// single-quoted listing text and what is left on disk. A test puts files below docs, sets
// passwords through the application's own utilities, then asks for paths with a type and a guid in
// the query. The guid stands for a browser: a login belongs to it, while wrong passwords count
// against the address whatever guid they carry. Logins, wrong-password counts and the virtual
// clock are reached through static functions and would outlive a test, so the fixture and some
// tests reset them. Where a wait has to pass, the test advances the virtual clock instead of
// sleeping.
PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders, so a test can name a nested path straight away. Binary mode
// keeps the bytes as given, and the temporary stream closes at the end of its statement, so the
// file is complete when a request asks for it. An existing file is replaced.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Sets access and modification time alike, in whole seconds. Call it after the last change to the
// item, since writing a file or adding an entry to a folder moves the modification time again.
void setTime(const fs::path& p, time_t t) {
    struct utimbuf times {
        t, t
    };
    ::utime(p.c_str(), &times);
}

// Expected listings take their wording from this lookup, so they hold whatever language the bundle
// answers in.
std::string L(const std::string& key) { return FileBundleLocalizedString(key); }

// One server and one client for each test. The container member has to stay first: members are
// initialized in the order they are declared, and docs asks for the documents folder once the test
// container is set up. It is also destroyed last, after the server and client pointers.
struct Share : ::testing::Test {
    TestContainer container;
    fs::path docs = platform::Container::documents();
    std::shared_ptr<WiFiShare> share;
    std::unique_ptr<HttpTestClient> http;

    // Port 0 lets the system pick a free port, so the client can be built only after the start,
    // when port() is known. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(WiFiShare::setListenAddress("127.0.0.1:0"));
        WiFiShareBase::removeAllLoginGuid();
        WiFiShareBase::resetThrottleForTesting();
        share = WiFiShare::create();
        share->startHttpServer();
        ASSERT_TRUE(share->isRunning());
        http = std::make_unique<HttpTestClient>("127.0.0.1", share->port());
    }
    // The order matters: the client goes first, then the server stops so that no request can queue
    // another thumbnail, and only then is the pool waited for. The container is destroyed after
    // this, so no thumbnail work may still be using its files. The clock goes back to real time
    // for the next test.
    void TearDown() override {
        http.reset();
        share->stopHttpServer();
        ShareThumbnails::shared().waitUntilIdle();
        platform::RunLoop::setVirtualClock(false);
        platform::ui::Application::shared().reset();
    }
    HttpReply get(const std::string& target) { return http->get(target); }
    // The body goes out as it is given, so callers percent-encode the values themselves.
    HttpReply post(const std::string& target, const std::string& body) {
        return http->request("POST", target, {}, body);
    }
    // Fetches a listing and returns its text; extra is appended to the query and so starts with
    // "&". A listing refused for want of a password also comes with 200 and tells it in isSame,
    // which is why refusals pass through here. A throttled request gets 429, so tests that expect
    // one call get() instead. The checks are EXPECT because gtest's ASSERT cannot be used in a
    // function that returns a value.
    std::string list(const std::string& path, const std::string& extra = "") {
        auto r = get(path + "?type=list" + extra);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        return r.body;
    }
    static std::string field(const std::string& listing, const std::string& name) {
        return sharetest::field(listing, name);
    }
};

}  // namespace

// Compares the whole listing as one string, so a field that moves, is renamed or changes its
// quoting fails the test. Parts that depend on the machine (sizes, order, language, title) are
// worked out at run time and put into the expected text.
TEST_F(Share, FolderListingFieldsInTheirOrderByteForByte) {
    fs::create_directories(docs / "Trip" / "Day 1");
    // Three entries, which the listing has to report as 'count':3.
    for (const char* n : {"x", "y", "z"}) write(docs / "Trip" / "Day 1" / n, "d");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / "Trip" / "a.jpg").string(), 64, 48));
    const time_t may1 = 1588327200;  // 2020-05-01 10:00:00 UTC
    // Set after x, y and z were written, because adding entries to the folder changes its time.
    setTime(docs / "Trip" / "Day 1", may1);
    // 133 seconds are 2 min 13 s, hence 10:02:13 in the expected text of the picture.
    setTime(docs / "Trip" / "a.jpg", may1 + 133);
    // The size of a folder depends on the file system, so it is asked for and not written down as
    // a number.
    const std::string dirSize = std::to_string(FileUtil::getFileSize((docs / "Trip" / "Day 1").string()));
    const std::string picSize = std::to_string(fs::file_size(docs / "Trip" / "a.jpg"));

    // "Day 1" and "a.jpg" in the order the file system lists them.
    std::vector<std::string> order;
    FolderListing::filesnameInCurrentFolder((docs / "Trip").string(), order, true, nullptr);
    // A folder's url has type=child and its download and icon urls are empty. The space in the
    // name is encoded in the url but stays plain in 'name'. %ID is a mark that withId replaces.
    const std::string day =
        "{'name':'Day 1','url':'/Trip/Day%201?type=child&guid=GUID','downloadurl':'','iconurl':'','isdir':1,'id':%ID,"
        "'filesize':" +
        dirSize + ",'modDate':'2020-05-01 10:00:00','ispass':0,'count':3}";
    // A file's icon url points into a folder named after the picture plus "_thumb", and unlike the
    // other two urls it carries no guid.
    const std::string pic =
        "{'name':'a.jpg','url':'/Trip/a.jpg?type=file&guid=GUID','downloadurl':'/Trip/"
        "a.jpg?type=downloadtemp&guid=GUID',"
        "'iconurl':'/System/LocalThumbnail/Trip/a.jpg_thumb/a_75_75.jpg?type=supportfile','isdir':0,'id':%ID,"
        "'filesize':" +
        picSize + ",'modDate':'2020-05-01 10:02:13','ispass':0,'count':0}";
    // Replaces the three characters of %ID with the item's position. The text is taken by value,
    // so the two templates stay as they are for either order.
    auto withId = [](std::string s, int id) { return s.replace(s.find("%ID"), 3, std::to_string(id)); };
    // An id is the item's place in the listing, starting at 0, so the two ids swap along with the
    // order.
    const bool dayFirst = order.front() == "Day 1";
    const std::string items = dayFirst ? withId(day, 0) + "," + withId(pic, 1) : withId(pic, 0) + "," + withId(day, 1);
    const std::string expected = "{'isSecret':0,'isSame':1,'isDelete':0,'guid':'GUID','detail':'" +
                                 L("Please input password") + "','root':0,'accesstype':15,'itemtext':'" + L("items") +
                                 "','deletetext':'" + L("Delete") + "','ConfirmDelete':'" + L("ConfirmDelete") +
                                 "','title':'" + SoftUtil::title() + "','items':[" + items + "],'dir':'/Trip'}";
    EXPECT_EQ(list("/Trip", "&guid=GUID"), expected);

    // The thumbnail is made on the pool, not by the listing; then it is served.
    ShareThumbnails::shared().waitUntilIdle();
    EXPECT_TRUE(fs::exists(ThumbnailCache::getThumbFileForPath((docs / "Trip" / "a.jpg").string(), false, false)));
    auto thumb = get("/System/LocalThumbnail/Trip/a.jpg_thumb/a_75_75.jpg?type=supportfile&guid=GUID");
    EXPECT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.header("Content-Type"), "image/jpeg");

    // An empty Documents at the root; a fresh guid when none (or a hostile one) is given.
    fs::remove_all(docs / "Trip");
    const std::string root = list("/");
    EXPECT_TRUE(root.starts_with("{'isSecret':0,'isSame':1,'isDelete':0,'guid':'")) << root;
    EXPECT_TRUE(root.ends_with(",'items':[],'dir':'/'}")) << root;
    // 36 characters is the length of a UUID in its usual text form: 32 hex digits and four dashes.
    EXPECT_EQ(field(root, "guid").size(), 36u);
    // Decoded, this guid is x'+alert(1)+', whose quote would end the quoted text in the listing
    // and let the rest run as script. The server has to replace it with a guid of its own, not
    // echo it.
    const std::string hostile = list("/", "&guid=x'%2Balert(1)%2B'");
    EXPECT_EQ(hostile.find("alert"), std::string::npos) << hostile;
    EXPECT_EQ(field(hostile, "guid").size(), 36u);
}

// Follows one browser, B1, from refusal through login to the loss of that login, with B2 as the
// control that never logs in. Listings report a refusal in isSame with status 200, while file
// requests answer 403.
TEST_F(Share, SharingPasswordIsAskedPerBrowserAndRemembered) {
    write(docs / "note.txt", "hello");
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("open sesame"));
    std::string denied = list("/", "&guid=B1");
    EXPECT_EQ(field(denied, "isSecret"), "1");
    EXPECT_EQ(field(denied, "isSame"), "0");
    EXPECT_EQ(field(denied, "root"), "0");
    // The refusal must not carry an items field at all, since even the names would tell what is
    // shared.
    EXPECT_EQ(denied.find("'items':["), std::string::npos);
    EXPECT_EQ(field(list("/", "&guid=B1&password=wrong"), "isSame"), "0");
    EXPECT_EQ(get("/note.txt?type=file&guid=B1").status, 403);

    // %20 is decoded to a blank before the comparison with "open sesame". From here on B1 needs no
    // password in its requests.
    EXPECT_EQ(field(list("/", "&guid=B1&password=open%20sesame"), "isSame"), "1");
    const std::string remembered = list("/", "&guid=B1");
    EXPECT_EQ(field(remembered, "isSame"), "1");
    EXPECT_NE(remembered.find("'name':'note.txt'"), std::string::npos);
    EXPECT_EQ(get("/note.txt?type=file&guid=B1").body, "hello");
    EXPECT_EQ(field(list("/", "&guid=B2"), "isSame"), "0") << "another browser still has to log in";
    EXPECT_EQ(get("/note.txt?type=file&guid=B2").status, 403);

    // A new password drops every login.
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("changed"));
    EXPECT_EQ(field(list("/", "&guid=B1"), "isSame"), "0");
    EXPECT_EQ(get("/note.txt?type=file&guid=B1").status, 403);
}

// A stored password that cannot be deciphered has to count as locked, neither as "no password" nor
// as a plain text to compare with. Both kinds of password, for an item and for the whole share,
// are put through this.
TEST_F(Share, APasswordThatCannotBeReadAdmitsNobody) {
    write(docs / "note.txt", "hello");
    write(docs / "a" / "x.txt", "secret");
    // The values are written straight into the defaults, since the normal save functions would
    // store a text that does decipher.
    auto& defaults = platform::UserDefaults::standard();
    // Item passwords: a stored text that does not decipher, not even when typed in as it stands.
    defaults.setObject(platform::Value(platform::Value::Dictionary{{"/a", platform::Value("stored-text")}}),
                       "SYSTEM_FILE_PASSWORD");
    EXPECT_EQ(field(list("/a", "&guid=G"), "isSecret"), "1");
    EXPECT_EQ(field(list("/a", "&guid=G&password=stored-text"), "isSame"), "0");
    EXPECT_EQ(get("/a/x.txt?type=file&guid=G").status, 403);
    // The sharing password: a text that does not decipher, and a value that is not a text.
    for (const char* json : {R"("stored-text")", R"(["stored-text"])"}) {
        SCOPED_TRACE(json);
        defaults.setObject(*platform::Value::fromJSON(json), LoginPasswordUtil::kWifiPasswordKey);
        const std::string listing = list("/", "&guid=B&password=stored-text");
        EXPECT_EQ(field(listing, "isSecret"), "1");
        EXPECT_EQ(field(listing, "isSame"), "0");
        EXPECT_EQ(get("/note.txt?type=file&guid=B").status, 403);
        // Starts the next case without wrong passwords counted from this one.
        WiFiShareBase::resetThrottleForTesting();
    }
}

// Uses up the free attempts, each under a new guid, and then sends the right password, which is
// refused unheard. This shows that the count belongs to the address, as a new guid costs a client
// nothing.
TEST_F(Share, WrongPasswordsAreThrottledPerClientAddress) {
    // With the virtual clock, time stands still between requests, so the wait reads exactly 30 and
    // advance() can end it at once.
    platform::RunLoop::setVirtualClock(true);
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("right"));
    for (int i = 0; i < WiFiShareBase::kFreeAttempts; ++i)
        EXPECT_EQ(field(list("/", "&guid=G" + std::to_string(i) + "&password=no"), "isSame"), "0");
    // Asked with get(), because list() expects 200 and this answer is 429.
    auto refused = get("/?type=list&guid=Other&password=right");
    EXPECT_EQ(refused.status, 429) << "a new guid does not help";
    EXPECT_EQ(refused.header("Retry-After"), "30");
    EXPECT_EQ(field(list("/", "&guid=Other"), "isSame"), "0") << "listing without a password still answers";
    // One second more than the 30 that were announced, so the wait is over for certain.
    platform::RunLoop::main().advance(31);
    EXPECT_EQ(field(list("/", "&guid=Other&password=right"), "isSame"), "1");
}

// The wait is the block's end less the clock. Just below a power of two, t + 30 rounds to the
// coarser spacing above it and the wait comes out a hair above 30 s: a machine up for about 100,
// 230 or 500 seconds told browsers to wait 31.
TEST_F(Share, TheWaitIsToldInWholeSecondsWhateverTheClockReads) {
    platform::RunLoop::setVirtualClock(true);
    const double start = platform::RunLoop::now();
    // Below some powers of two no clock value the steps reach rounds up (which depends on where the
    // clock starts, the machine's uptime): the next ones are tried in turn.
    double step = 0;
    // Starts at the first power of two that is at least 60 s ahead, so the first d is 30 or more
    // and a step of 0 can only mean that nothing was found. For a start of 50 the power is 128 and
    // d runs from 48 to 78, which puts the clock between 98 and 128 and the end of the wait
    // between 128 and 158, where doubles lie twice as far apart.
    for (double power = std::exp2(std::ceil(std::log2(start + 60))); step == 0 && power <= std::exp2(40); power *= 2)
        for (double d = power - 30 - start; d < power - start && step == 0; d += 0.001)
            if (const double at = start + d; (at + 30.0) - at > 30.0) step = d;
    ASSERT_GT(step, 0) << "no clock value below a power of two up to 2^40 rounds the wait up";
    // The clock has to stand at the found value before the wrong passwords are sent, because the
    // wait is counted from them. Advancing it later would only shorten the wait.
    platform::RunLoop::main().advance(step);
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("right"));
    for (int i = 0; i < WiFiShareBase::kFreeAttempts; ++i)
        EXPECT_EQ(field(list("/", "&guid=G&password=no"), "isSame"), "0");
    auto refused = get("/?type=list&guid=G&password=right");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.header("Retry-After"), "30") << "at " << platform::RunLoop::now();
}

// Guessing at a folder must not be refreshed by a password one does know. If a right password
// elsewhere cleared the folder's count, a client could alternate the two and guess without end.
TEST_F(Share, ARightPasswordElsewhereBuysNoMoreGuessesAtALockedFolder) {
    write(docs / "a" / "x.txt", "secret a");
    write(docs / "b" / "y.txt", "secret b");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "a").string(), "pa"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "b").string(), "pb"));
    // In each case, where and password name something that can be opened rightly in between. With
    // sharing set, the share itself gets a password for that round.
    const struct {
        const char* opened;
        const char* where;
        const char* password;
        bool sharing;
    } cases[] = {
        {"another folder", "/b", "pb", false},
        {"the sharing password", "/", "s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        WiFiShareBase::resetThrottleForTesting();
        // G logs in to folder a at the end of a round. Without dropping that login, the guesses of
        // the next round would be made by a browser that is already let in.
        WiFiShareBase::removeAllLoginGuid();
        platform::RunLoop::setVirtualClock(true);
        if (c.sharing) {
            ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("s"));
            // G has to be past the sharing password first, so that its guesses below are about the
            // folder.
            ASSERT_EQ(field(list("/", "&guid=G&password=s"), "isSame"), "1");
        }
        // Starts at 1 and so leaves one attempt free: with five free attempts, four guesses are
        // made here. The fifth, "last", is still looked at further down, and the request after it
        // meets the wait.
        for (int i = 1; i < WiFiShareBase::kFreeAttempts; ++i)
            ASSERT_EQ(field(list("/a", "&guid=G&password=guess" + std::to_string(i)), "isSame"), "0");
        // The right password of something else, from the same address (another browser even).
        ASSERT_EQ(field(list(c.where, std::string("&guid=H&password=") + c.password), "isSame"), "1");
        // Still answered as a plain wrong password, through list() and its check for 200. It is
        // the attempt that uses up the count.
        EXPECT_EQ(field(list("/a", "&guid=G&password=last"), "isSame"), "0");
        // Now the folder waits, however its password comes: a listing, a delete, a zip.
        auto waiting = get("/a?type=list&guid=G&password=pa");
        EXPECT_EQ(waiting.status, 429);
        EXPECT_EQ(waiting.header("Retry-After"), "30");
        // The password is right, yet the delete is refused before anything is removed, which the
        // next check confirms on disk.
        EXPECT_EQ(post("/?type=delete&guid=G&password=pa", "f=a").status, 429);
        EXPECT_TRUE(fs::exists(docs / "a" / "x.txt"));
        EXPECT_EQ(post("/?type=zip&guid=G&password=pa", "f=a").status, 429);
        // No password is sent here, so the answer is the ordinary 403 and not the 429 of the wait.
        EXPECT_EQ(get("/a/x.txt?type=file&guid=G").status, 403);
        // What was opened stays open to its own password.
        EXPECT_EQ(field(list(c.where, std::string("&guid=K&password=") + c.password), "isSame"), "1");
        platform::RunLoop::main().advance(31);
        EXPECT_EQ(field(list("/a", "&guid=G&password=pa"), "isSame"), "1");
        EXPECT_EQ(get("/a/x.txt?type=file&guid=G").body, "secret a");
        if (c.sharing) {
            ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword(""));
        }
    }
}

// The count is kept per locked item: five wrong passwords for one folder and five more for another
// are all looked at, and then each folder waits on its own.
TEST_F(Share, WrongPasswordsAreCountedForEachLockedItemApart) {
    WiFiShareBase::resetThrottleForTesting();
    platform::RunLoop::setVirtualClock(true);
    write(docs / "a" / "x.txt", "secret a");
    write(docs / "b" / "y.txt", "secret b");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "a").string(), "pa"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "b").string(), "pb"));
    // With five free attempts this makes ten wrong passwords from one address. If the count were
    // shared, the first guess at /b would already get 429.
    for (const char* folder : {"/a", "/b"})
        for (int i = 0; i < WiFiShareBase::kFreeAttempts; ++i) {
            // Fetched with get() so that the status can be asserted: a 429 ends the test at the
            // very guess that was refused, named in the message.
            auto answer = get(std::string(folder) + "?type=list&guid=G&password=guess" + std::to_string(i));
            ASSERT_EQ(answer.status, 200) << folder << " " << i;
            EXPECT_EQ(field(answer.body, "isSame"), "0");
        }
    for (const auto& [folder, password] : {std::pair{"/a", "pa"}, std::pair{"/b", "pb"}}) {
        // Even the right password is refused now, for each folder.
        auto waiting = get(std::string(folder) + "?type=list&guid=G&password=" + password);
        EXPECT_EQ(waiting.status, 429) << folder;
        EXPECT_EQ(waiting.header("Retry-After"), "30") << folder;
    }
    // Both waits began at the same reading of the virtual clock, so one step ends the two of them.
    platform::RunLoop::main().advance(31);
    EXPECT_EQ(field(list("/a", "&guid=G&password=pa"), "isSame"), "1");
    EXPECT_EQ(field(list("/b", "&guid=G&password=pb"), "isSame"), "1");
    WiFiShareBase::resetThrottleForTesting();
}

// The password is set on a alone. Everything below must be refused until G opens a, and from then
// on be open to G only; the link must answer 404 before and after.
TEST_F(Share, ALockedFolderLocksEverythingBelowItAndNoLinkLeadsAround) {
    write(docs / "a" / "b" / "c.txt", "secret");
    write(docs / "a" / "b" / "page.html", "<script>alert(1)</script>");
    // The target is relative and resolves from Documents, so alias points at a/b inside the share.
    // What is tested is going around the lock, not leaving the folder.
    fs::create_directory_symlink("a/b", docs / "alias");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "a").string(), "pw"));

    const std::string below = list("/a/b", "&guid=G");
    EXPECT_EQ(field(below, "isSecret"), "1");
    // 'root' tells the two cases apart: 1 when the lock is on a folder further up, 0 when it is on
    // the folder that was asked for, as for /a below.
    EXPECT_EQ(field(below, "root"), "1");
    EXPECT_EQ(field(below, "isSame"), "0");
    EXPECT_EQ(below.find("'items':["), std::string::npos);
    const std::string own = list("/a", "&guid=G");
    EXPECT_EQ(field(own, "isSecret"), "1");
    EXPECT_EQ(field(own, "root"), "0");
    EXPECT_EQ(field(own, "isSame"), "0");
    const std::string rootListing = list("/", "&guid=G");
    // The locked folder itself still shows up in its parent's listing, marked with 'ispass':1, so
    // that a browser can offer to open it.
    EXPECT_NE(rootListing.find("'name':'a','url':'/a?type=child&guid=G'"), std::string::npos) << rootListing;
    EXPECT_NE(rootListing.find("'ispass':1"), std::string::npos);
    for (const char* target : {"/a/b/c.txt?type=file&guid=G", "/a/b/c.txt?type=downloadtemp&guid=G"})
        EXPECT_EQ(get(target).status, 403) << target;
    // A link is never followed, so it cannot lead around the lock.
    EXPECT_EQ(get("/alias/c.txt?type=file&guid=G").status, 404);
    EXPECT_EQ(get("/alias?type=list&guid=G").status, 404);
    EXPECT_EQ(post("/a/b?type=createdir&guid=G", "n=new").status, 403);
    EXPECT_FALSE(fs::exists(docs / "a" / "b" / "new"));
    // The upload body is large on purpose: the client must still receive the 403 when it sends far
    // more than a short form.
    EXPECT_EQ(http->request("POST", "/a/b?type=upload&guid=G", {}, std::string(100000, 'u')).status, 403);

    // The password is given for /a only; the lines below show that this login covers a/b and its
    // files.
    EXPECT_EQ(field(list("/a", "&guid=G&password=pw"), "isSame"), "1");
    EXPECT_NE(list("/a/b", "&guid=G").find("'name':'c.txt'"), std::string::npos);
    EXPECT_EQ(get("/a/b/c.txt?type=file&guid=G").body, "secret");
    EXPECT_EQ(get("/alias/c.txt?type=file&guid=G").status, 404);
    EXPECT_EQ(get("/a/b/c.txt?type=file&guid=Other").status, 403);

    // An uploaded page is shown without its script.
    auto page = get("/a/b/page.html?type=file&guid=G");
    EXPECT_EQ(page.status, 200);
    // A sandbox policy without exceptions keeps a browser from running the page's scripts, and
    // nosniff keeps it from guessing another type for the file.
    EXPECT_EQ(page.header("Content-Security-Policy"), "sandbox");
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
}

TEST_F(Share, DownloadsCarryRangesTypesAndTheirNames) {
    std::string data(100000, '\0');
    // As 7 is odd, the bytes repeat only every 256 positions, so a range that starts a few bytes
    // off gives different data. Bytes 10 to 19 hold 70, 77 and so on up to 133.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    write(docs / "Ünï \"q\".bin", data);
    write(docs / "README", "no extension");
    write(docs / "notes.txt", "text");

    auto part = http->get("/%C3%9Cn%C3%AF%20%22q%22.bin?type=downloadtemp", {{"Range", "bytes=10-19"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, data.substr(10, 10));
    EXPECT_EQ(part.header("Content-Type"), "application/octet-stream");
    // The quotes and the non-ASCII letters of the name stay percent-encoded in both forms, so no
    // quote can end the filename early. The filename* form also states that the bytes are UTF-8.
    EXPECT_EQ(part.header("Content-Disposition"),
              "attachment; filename=\"%C3%9Cn%C3%AF%20%22q%22.bin\"; filename*=UTF-8''%C3%9Cn%C3%AF%20%22q%22.bin");

    auto plain = get("/README?type=downloadtemp");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.header("Content-Type"), "application/octet-stream");
    // A file without an extension is sent with the generic type and without a Content-Disposition
    // header.
    EXPECT_FALSE(plain.header("Content-Disposition"));

    auto shown = get("/notes.txt?type=file");
    EXPECT_EQ(shown.header("Content-Type"), "text/plain");
    EXPECT_FALSE(shown.header("Content-Security-Policy"));
    // HEAD has to report the size that a GET would send, 4 for "text", although no body follows.
    EXPECT_EQ(http->request("HEAD", "/notes.txt?type=file").header("Content-Length"), "4");
    EXPECT_EQ(get("/missing.txt?type=file").status, 404);
    EXPECT_EQ(get("/?type=file").status, 404) << "a folder is no file";
}

// The thumbnail route must not become a way to see into a locked album, nor to read other files of
// the application. The same target is fetched before and after the login, with 404 first and the
// picture second.
TEST_F(Share, SupportFilesAreThumbnailsOfAccessibleItemsOnly) {
    fs::create_directories(docs / ".Album");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / "p.jpg").string(), 32, 32));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Album").string(), "pw"));
    const std::string thumb = "/System/LocalThumbnail/.Album/p.jpg_thumb/p_75_75.jpg?type=supportfile&guid=G";
    EXPECT_EQ(get(thumb).status, 404) << "a locked album's thumbnail";
    // The refused request must not have made the thumbnail either, which would leave a copy of the
    // locked picture in the cache.
    EXPECT_FALSE(fs::exists(ThumbnailCache::getThumbFileForPath((docs / ".Album" / "p.jpg").string(), false, false)));

    write(fs::path(FileOpertion::getEpubDirectory()) / "book" / "page.xhtml", "epub");
    // This file really exists at the path requested below, so its 404 comes from the rule that a
    // thumbnail has to belong to an item, not from a missing file.
    write(fs::path(FileUtil::appliationSupportDirectory()) / "System" / "LocalThumbnail" / "_thumb" / "x_75_75.jpg",
          "t");
    for (const char* other :
         {"/System/Epub/book/page.xhtml?type=supportfile", "/System/LocalThumbnail/_thumb/x_75_75.jpg?type=supportfile",
          "/System/LocalThumbnail/.Album/p.jpg_thumb/other.jpg?type=supportfile&guid=G"})
        EXPECT_EQ(get(other).status, 404) << other;

    // From here on G may see the album, so the target that gave 404 above has to work.
    EXPECT_EQ(field(list("/.Album", "&guid=G&password=pw"), "isSame"), "1");
    auto made = get(thumb);
    EXPECT_EQ(made.status, 200) << "made when it is fetched before the pool got to it";
    // FF D8 are the first two bytes of every JPEG file.
    EXPECT_EQ(made.body.substr(0, 2), "\xFF\xD8");
}

// Sends names full of characters that mean something in urls, forms or the listing's quoting
// through creation, listing and deletion. Each must reach the disk unchanged and come back out
// escaped for its place.
TEST_F(Share, CreateAndDeleteWithHostileNames) {
    fs::create_directories(docs / "box");
    // The bait for "a?b.jpg": if the question mark were taken for the start of a query, the delete
    // further down would hit this file.
    write(docs / "box" / "a", "must stay");
    const std::vector<std::string> names = {"it's", "back\\slash", "hash#tag", "a?b.jpg", "100%", "ünï 日本"};
    std::string body;
    // Builds n0=it%27s&n1=back%5Cslash and so on. One request carries all the names, one under
    // each key.
    for (size_t i = 0; i < names.size(); ++i)
        body += (i ? "&" : "") + std::string("n") + std::to_string(i) + "=" +
                platform::PercentCoding::encodeComponent(names[i]);
    const std::string created = post("/box?type=createdir&guid=G", body).body;
    for (const auto& n : names) EXPECT_TRUE(fs::is_directory(docs / "box" / n)) << n;
    // In the listing a quote or a backslash inside a name gets a backslash before it; the C++
    // literals double that once more.
    EXPECT_NE(created.find("'name':'it\\'s'"), std::string::npos) << created;
    EXPECT_NE(created.find("'name':'back\\\\slash'"), std::string::npos) << created;
    EXPECT_NE(created.find("'url':'/box/a%3Fb.jpg?type=child&guid=G'"), std::string::npos) << created;
    EXPECT_NE(created.find("'url':'/box/hash%23tag?type=child&guid=G'"), std::string::npos);
    EXPECT_NE(created.find("'url':'/box/100%25?type=child&guid=G'"), std::string::npos);
    EXPECT_EQ(field(created, "dir"), "/box");

    // An existing name gets " 2"; names that would leave the folder, and names of blanks, make
    // nothing; blanks around a name are kept.
    const auto before = std::distance(fs::directory_iterator(docs / "box"), fs::directory_iterator());
    // Ten values, of which only the first makes a folder, hence before + 1. %C2%A0 is a no-break
    // space and %E3%80%80 an ideographic space, so blank covers more than ASCII. The value x%2Fy
    // must not create the folder x on the way either.
    post("/box?type=createdir&guid=G", "n=it%27s&m=..&o=.&p=%2Fetc&q=x%2Fy&r=&s=%20&t=%09%20%0A&u=%C2%A0&v=%E3%80%80");
    EXPECT_TRUE(fs::is_directory(docs / "box" / "it's 2"));
    EXPECT_FALSE(fs::exists(docs / "box" / "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(docs / "box"), fs::directory_iterator()), before + 1);
    post("/box?type=createdir&guid=G", "n=%20padded%20");
    EXPECT_TRUE(fs::is_directory(docs / "box" / " padded "));

    // Names go encoded twice; every hostile name deletes exactly its own item.
    std::string del;
    // "100%" becomes 100%25 and then 100%2525. Decoding only once would look for an item named
    // 100%25 and leave the real one in place.
    for (size_t i = 0; i < names.size(); ++i)
        del += (i ? "&" : "") + std::string("k") + std::to_string(i) + "=" +
               platform::PercentCoding::encodeComponent(platform::PercentCoding::encodeComponent(names[i]));
    const std::string after = post("/box?type=delete&guid=G", del).body;
    for (const auto& n : names) EXPECT_FALSE(fs::exists(docs / "box" / n)) << n;
    EXPECT_TRUE(fs::exists(docs / "box" / "a")) << "a?b.jpg never deletes a";
    EXPECT_NE(after.find("'name':'a'"), std::string::npos);

    // An empty name, ".", "..", the folder's own path: nothing goes, not the folder, not Documents.
    for (const char* hostile : {"k=", "k=.", "k=..", "k=%252E%252E", "k=%252F", "k=box", "k=%252Fbox"}) {
        post("/box?type=delete&guid=G", hostile);
        EXPECT_TRUE(fs::exists(docs / "box" / "a")) << hostile;
    }
    // The same empty name at the top, where the folder itself would be Documents.
    post("/?type=delete&guid=G", "k=");
    EXPECT_TRUE(fs::is_directory(docs / "box"));
    EXPECT_TRUE(fs::is_directory(docs));
}

// The locks sit one level below the items named in the request, so the server has to look inside x
// and y before it deletes them. A request carries a single password, which is why two locked items
// cannot be served together.
TEST_F(Share, DeleteAsksForTheOneLockedItemAndRefusesTwo) {
    write(docs / "x" / "l1" / "f", "1");
    write(docs / "y" / "l2" / "f", "2");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "x" / "l1").string(), "p1"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "y" / "l2").string(), "p2"));
    const std::string two = post("/?type=delete&guid=G", "a=x&b=y").body;
    EXPECT_EQ(two, "{'isSecret':1,'isSame':0,'guid':'G','detail':'" +
                       L("More than one folder that contains the password, unable to do directly!") + "','dir':'/'}");
    // Refused as a whole: neither of the two is deleted.
    EXPECT_TRUE(fs::exists(docs / "x") && fs::exists(docs / "y"));
    // With one locked item the answer names that item, l1, and not the x that was asked for, so
    // the browser can tell which password is wanted.
    EXPECT_EQ(post("/?type=delete&guid=G&password=bad", "a=x").body,
              "{'isSecret':1,'isSame':0,'guid':'G','detail':'','dir':'l1'}");
    const std::string done = post("/?type=delete&guid=G&password=p1", "a=x").body;
    EXPECT_FALSE(fs::exists(docs / "x"));
    EXPECT_NE(done.find("'name':'y'"), std::string::npos) << "answers the new listing";
    // The password record goes with the folder; otherwise a new folder at the same path would be
    // locked from the start.
    EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "x" / "l1").string()));
}

// Small rules that the web page and existing links rely on, each checked with a request whose
// answer would differ if the rule were dropped.
TEST_F(Share, RequestGrammarRules) {
    write(docs / "a+b.txt", "plus");
    EXPECT_EQ(get("/?type=list&isFinished=0").body, "{}");
    // Both types answer with the HTML page. The path given for child does not exist in Documents,
    // so the page comes for whatever path is asked.
    for (const char* type : {"child", "upload"}) {
        const bool upload = type == std::string("upload");
        auto page = http->request(upload ? "POST" : "GET", std::string(upload ? "/" : "/some/where") + "?type=" + type);
        EXPECT_EQ(page.status, 200) << type;
        EXPECT_NE(page.body.find("<html"), std::string::npos) << type;
    }
    EXPECT_EQ(get("/a+b.txt?type=file").body, "plus") << "a + in the path stays a +";
    post("/?type=createdir", "n=c+d");
    EXPECT_TRUE(fs::is_directory(docs / "c+d")) << "a + in a value stays a +";
    // Had the first type won, the answer would be the 404 that a file request for a folder gets.
    EXPECT_NE(get("/?type=file&type=list").body.find("'name':'a+b.txt'"), std::string::npos) << "the later key wins";
    auto css = get("/style.css?type=nothing");
    EXPECT_EQ(css.status, 200) << "unknown types go to the page's folder";
    EXPECT_EQ(css.header("Content-Type"), "text/css");
    EXPECT_EQ(get("/?type=LIST").body.find("'isSecret'"), std::string::npos) << "types are matched exactly";
    EXPECT_EQ(get("/nothing-here.html").status, 404);
}

// Tries paths and form names that point out of Documents, against each request type and against
// creating and deleting, and then checks the disk. Reading is caught by marker texts in the
// replies, writing and deleting by comparing the outside files and folders at the end.
TEST_F(Share, TraversalNeverTouchesAnythingOutsideDocuments) {
    // Lies beside the container's home; the process id keeps test processes running at the same
    // time from sharing one folder.
    const fs::path outside = container.home().parent_path() / ("pz-sentinel-" + std::to_string(::getpid()));
    write(outside / "sentinel.txt", "SENTINEL-OUTSIDE");
    write(container.home() / "sentinel.txt", "SENTINEL-CONTAINER");
    write(docs / "inside" / "ok.txt", "fine");
    fs::create_directory_symlink(outside, docs / "link-out");
    fs::create_symlink(container.home() / "sentinel.txt", docs / "file-out.txt");
    // The target resolves from inside, so up leads to the folder that holds Documents.
    fs::create_directory_symlink("../..", docs / "inside" / "up");
    // Takes the name of a real preferences file when there is one, so that a path that got through
    // would return actual content. Otherwise any name will do.
    const std::string prefsName =
        fs::directory_iterator(platform::Container::home() / "Library" / "Preferences") == fs::directory_iterator()
            ? std::string("x.json")
            : fs::directory_iterator(platform::Container::home() / "Library" / "Preferences")
                  ->path()
                  .filename()
                  .string();
    // The same climb in several spellings: plain, with dots or slashes encoded, and with
    // backslashes. %00 would cut a C string short after ok.txt, a doubled slash could make an
    // absolute path, and 300 letters are more than the 255 bytes common file systems allow for a
    // name.
    const std::vector<std::string> paths = {"/../sentinel.txt",
                                            "/../../" + outside.filename().string() + "/sentinel.txt",
                                            "/%2e%2e/sentinel.txt",
                                            "/%2E%2E%2Fsentinel.txt",
                                            "/..%2fsentinel.txt",
                                            "/inside/..%2f..%2fsentinel.txt",
                                            "/..\\sentinel.txt",
                                            "/..%5c..%5csentinel.txt",
                                            "//etc/passwd",
                                            "/%2Fetc%2Fpasswd",
                                            "/inside/ok.txt%00.jpg",
                                            "/link-out/sentinel.txt",
                                            "/link-out",
                                            "/file-out.txt",
                                            "/inside/up/sentinel.txt",
                                            "/" + std::string(300, 'n'),
                                            "/../Library/Preferences/" + prefsName,
                                            "/../../Library/Preferences/" + prefsName};
    for (const auto& p : paths) {
        for (const char* type : {"list", "file", "downloadtemp", "supportfile", "child", "nothing"}) {
            auto r = get(p + "?type=" + type + "&guid=G");
            EXPECT_EQ(r.body.find("SENTINEL"), std::string::npos) << p << " " << type;
            // "root:" opens the first line of /etc/passwd on common systems, and "SYSTEM_" begins
            // a key in the stored preferences, such as SYSTEM_FILE_PASSWORD.
            EXPECT_EQ(r.body.find("root:"), std::string::npos) << p << " " << type;
            EXPECT_EQ(r.body.find("'name':'sentinel.txt'"), std::string::npos) << p << " " << type;
            EXPECT_EQ(r.body.find("SYSTEM_"), std::string::npos) << p << " " << type;
            // A listing of a name that is merely odd (a backslash is a plain character) is empty.
            if (std::string(type) == "list" && r.status == 200) {
                EXPECT_NE(r.body.find("'items':[]"), std::string::npos) << p;
            } else if (std::string(type) != "child") {
                // A request of type child is left out, because it answers with the page whatever
                // the path is. The marker checks above still apply to it.
                EXPECT_TRUE(r.status == 404 || r.status == 403 || r.status == 400)
                    << p << " " << type << " " << r.status;
            }
        }
        post(p + "?type=createdir&guid=G", "n=made");
        // The second value decodes twice to ../sentinel.txt. The first is a plain name that would
        // hit a sentinel if the path in the url had led to its folder.
        post(p + "?type=delete&guid=G", "k=sentinel.txt&l=%252E%252E%252Fsentinel.txt");
    }
    for (const char* name : {"..%252Fsentinel.txt", "%252E%252E", "..%255Csentinel.txt", "link-out", "file-out.txt"})
        post("/inside?type=delete&guid=G", std::string("k=") + name);
    // Tries to delete a file by going through the link. The link itself may go, but not what lies
    // behind it.
    post("/?type=delete&guid=G", "k=link-out%252Fsentinel.txt");
    // Folder names are decoded once, unlike names to delete, so these are encoded once: ../escaped
    // and /tmp/escaped.
    post("/inside?type=createdir&guid=G", "n=..%2Fescaped&m=%2Ftmp%2Fescaped");

    EXPECT_EQ(FileUtil::readFileToChar((outside / "sentinel.txt").string()).value_or(""), "SENTINEL-OUTSIDE");
    EXPECT_EQ(FileUtil::readFileToChar((container.home() / "sentinel.txt").string()).value_or(""),
              "SENTINEL-CONTAINER");
    std::set<std::string> outsideNow;
    for (auto& e : fs::directory_iterator(outside)) outsideNow.insert(e.path().filename().string());
    // Comparing the whole set shows both that the sentinel is still there and that nothing was
    // added, such as the folder "made" posted to /link-out.
    EXPECT_EQ(outsideNow, std::set<std::string>{"sentinel.txt"});
    EXPECT_FALSE(fs::exists(container.home() / "made"));
    EXPECT_FALSE(fs::exists(container.home() / "escaped"));
    EXPECT_TRUE(fs::exists(docs / "inside" / "ok.txt"));
    // A link inside is deleted as the link itself; its target stays.
    const std::string rootListing = list("/", "&guid=G");
    EXPECT_EQ(rootListing.find("link-out"), std::string::npos) << "entries leading out are not listed";
    fs::remove_all(outside);
}
