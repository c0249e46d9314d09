// ZipDownloadTest.cpp — zip downloads on a real loopback server: a selection zipped, polled to its
// end and fetched whole (checked by `unzip -t`), the status text, cancel by the browser that asked
// and by no other, jobs that outlive their connection, the cap on jobs, a full disk, and archives
// that never stay: deleted once fetched, replaced, expired, or when the server stops.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "FileSystemFaults.h"
#include "LogCapture.h"
#include "ShareServerFixture.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/RunLoop.h"
#include "wifishare/server/UHTTPConnection.h"

using namespace sharetest;

namespace {

// Holds zip jobs before they write until the test lets them go (or they are cancelled), so what
// happens while a job runs is tested without racing it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    std::set<std::string> open;  // guids let go
    std::atomic<int> waiting{0};
    std::atomic<bool> ignoreCancel{false};

    void release(const std::string& guid) {
        std::lock_guard lock(mutex);
        open.insert(guid);
        cv.notify_all();
    }
    // On the job's thread: false when the job was cancelled while it waited.
    bool wait(ShareZipJobs::Context& job) {
        ++waiting;
        std::unique_lock lock(mutex);
        while (!open.count(job.guid())) {
            if (job.isCancelled() && !ignoreCancel) {
                --waiting;
                return false;
            }
            cv.wait_for(lock, std::chrono::milliseconds(5));
        }
        --waiting;
        return true;
    }
};

class GatedConnection : public UHTTPConnection {
public:
    explicit GatedConnection(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    ShareZipJobs::Work zipThread(std::vector<std::string> files) override {
        auto work = UHTTPConnection::zipThread(std::move(files));
        return [gate = gate_, work](ShareZipJobs::Context& job) { return gate->wait(job) && work(job); };
    }

private:
    std::shared_ptr<Gate> gate_;
};

struct Zips : ShareServer {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    bool gated = false;

    WiFiShare::ConnectionFactory connectionFactory() override {
        auto g = gate;
        const bool on = gated;
        if (!on) return {};
        return
            [g]() -> std::shared_ptr<platform::http::HTTPConnection> { return std::make_shared<GatedConnection>(g); };
    }

    // The selection's names, each encoded twice as the page sends them.
    static std::string selection(const std::vector<std::string>& names) {
        std::string body;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) body += "&";
            char key[32];
            std::snprintf(key, sizeof key, "item%06zu=", i);
            body += key + platform::PercentCoding::encodeComponent(platform::PercentCoding::encodeComponent(names[i]));
        }
        return body;
    }
    HttpReply zip(const std::string& folder, const std::vector<std::string>& names, const std::string& guid,
                  HttpTestClient* via = nullptr) {
        return (via ? via : http.get())->request("POST", folder + "?type=zip&guid=" + guid, {}, selection(names));
    }
    std::string status(const std::string& guid, const std::string& extra = "") {
        auto r = get("/?type=status&guid=" + guid + extra);
        EXPECT_EQ(r.status, 200);
        return r.body;
    }
    // Polls the status of `guid` until its job has ended.
    std::string finished(const std::string& guid) {
        std::string s;
        EXPECT_TRUE(eventually([&] { return field(s = status(guid), "isFinished") == "1"; })) << s;
        return s;
    }
    std::string zipFolder() const { return ShareZipJobs::zipDirectory(false); }
    bool noArchives() const { return !fs::exists(zipFolder()) || fs::is_empty(zipFolder()); }
};

int unzipTest(const fs::path& zip, std::string* listing) {
    const std::string command = "unzip -t '" + zip.string() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) listing->append(buffer, n);
    const int rc = ::pclose(p);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST_F(Zips, ASelectionIsZippedPolledToItsEndAndFetchedOnce) {
    writeFile(docs / "Trip" / "photos.2020" / "a.jpg", randomBytes(3'000'000, 1));
    writeFile(docs / "Trip" / "photos.2020" / "deep" / "b.txt", std::string(100000, 'b'));
    writeFile(docs / "Trip" / "\xC3\xBC 'n' #.txt", "unicode");
    writeFile(docs / "Trip" / "left out.txt", "not chosen");

    auto answer = zip("/Trip", {"photos.2020", "\xC3\xBC 'n' #.txt"}, "G1");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "{'isSecret':1,'isSame':1,'guid':'G1','detail':'','dir':'/Trip'}");
    const std::string done = finished("G1");
    EXPECT_EQ(field(done, "isCancel"), "0");
    EXPECT_EQ(field(done, "error"), "");
    // What goes in: the files' bytes, not the folders' own sizes.
    const uint64_t total = 3'000'000 + 100'000 + std::string("unicode").size();
    EXPECT_EQ(field(done, "totalSize"), std::to_string(total));
    EXPECT_EQ(field(done, "currentSize"), std::to_string(total));
    EXPECT_TRUE(std::regex_match(field(done, "date"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000)"))) << done;
    EXPECT_EQ(field(get("/Trip?type=status&guid=G1").body, "dir"), "/Trip") << "the folder of the status request";
    const std::string path = field(done, "path");
    ASSERT_TRUE(path.starts_with("/System/Tmp/WifiZip/")) << done;
    EXPECT_TRUE(path.ends_with("/photos.zip")) << "named after the first item, without its extension";

    // Only the browser that asked may fetch it.
    EXPECT_EQ(get(path + "?type=supportfile&guid=Other").status, 404);
    auto archive = get(platform::PercentCoding::encodePath(path) + "?type=supportfile&guid=G1");
    ASSERT_EQ(archive.status, 200);
    EXPECT_EQ(archive.header("Content-Disposition").value_or("").find("attachment; filename=\"photos.zip\""), 0u);
    const fs::path saved = container.home() / "fetched.zip";
    writeFile(saved, archive.body);
    std::string listing;
    EXPECT_EQ(unzipTest(saved, &listing), 0) << listing;
    for (const char* entry : {"photos.2020/a.jpg", "photos.2020/deep/b.txt", "\xC3\xBC 'n' #.txt"})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << "\n" << listing;
    EXPECT_EQ(listing.find("left out"), std::string::npos);

    // Sent whole: deleted, and no longer offered.
    EXPECT_TRUE(eventually([&] { return filesBelow(zipFolder()) == 0; }));
    EXPECT_EQ(field(status("G1"), "path"), "");
    EXPECT_EQ(get(path + "?type=supportfile&guid=G1").status, 404);
}

TEST_F(Zips, TheStatusTextReadsTheRecordOfItsBrowser) {
    const std::string loading = BasicLocalizedString("Loading...");
    auto record = WifiDownloadItem::instanceWithPath(zipFolder() + "/x/a.zip", "G", 3000);
    record.currentSize = 1000;
    share->addDownloadItem(record);
    const std::string s = status("G");
    EXPECT_TRUE(
        std::regex_match(s, std::regex("\\{'date':'[^']+','dir':'/','currentSize':1000,'totalSize':3000,'status':'" +
                                       loading + " 33\\.3%','path':'','isCancel':0,'isFinished':0,'error':''\\}")))
        << s;
    // No record: nothing to show, and finished.
    const std::string none = status("Nobody");
    EXPECT_EQ(field(none, "status"), " ");
    EXPECT_EQ(field(none, "totalSize"), "0");
    EXPECT_EQ(field(none, "isFinished"), "1");
    // An empty selection starts nothing and ends at once, with nothing to fetch.
    EXPECT_EQ(zip("/", {}, "E").status, 200);
    const std::string empty = status("E");
    EXPECT_EQ(field(empty, "isFinished"), "1");
    EXPECT_EQ(field(empty, "status"), loading + " 0.0%");
    EXPECT_EQ(field(empty, "path"), "");
}

TEST_F(Zips, LockedItemsAskForTheirPasswordFirst) {
    writeFile(docs / "a" / "x.txt", "x");
    writeFile(docs / "b" / "y.txt", "y");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "a").string(), "pa"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "b").string(), "pb"));
    auto two = zip("/", {"a", "b"}, "G");
    EXPECT_EQ(field(two.body, "detail"),
              FileBundleLocalizedString("More than one folder that contains the password, unable to do directly!"));
    auto one = zip("/", {"a"}, "G");
    EXPECT_EQ(field(one.body, "isSame"), "0");
    EXPECT_EQ(field(one.body, "dir"), "a");
    EXPECT_EQ(share->zipJobs()->runningCount(), 0u);
    EXPECT_EQ(field(status("G"), "totalSize"), "0") << "no job started";
    auto opened = http->request("POST", "/?type=zip&guid=G&password=pa", {}, selection({"a"}));
    EXPECT_EQ(field(opened.body, "isSame"), "1");
    EXPECT_NE(field(finished("G"), "path"), "");
}

struct GatedZips : Zips {
    void SetUp() override {
        gated = true;
        Zips::SetUp();
    }
};

TEST_F(GatedZips, CancelledByItsOwnBrowserOnlyAndNotByItsConnectionGoing) {
    writeFile(docs / "one.bin", randomBytes(200000, 1));
    writeFile(docs / "two.bin", randomBytes(200000, 2));
    {
        // Each browser asks on a connection of its own, which then goes away.
        auto a = client(), b = client();
        EXPECT_EQ(zip("/", {"one.bin"}, "A", a.get()).status, 200);
        EXPECT_EQ(zip("/", {"two.bin"}, "B", b.get()).status, 200);
    }
    ASSERT_TRUE(eventually([&] { return gate->waiting == 2; }));
    EXPECT_EQ(field(status("A"), "status"), BasicLocalizedString("Loading...") + " 0.0%");
    EXPECT_EQ(field(status("A"), "isFinished"), "0");

    // Another browser's cancel, listing or upload leaves A alone; A's own cancel ends it.
    status("B", "&cancel=");
    get("/?type=list&guid=C");
    status("C", "&cancel=1");
    EXPECT_TRUE(share->zipJobs()->isRunning("A"));
    EXPECT_TRUE(share->zipJobs()->isRunning("B"));
    status("A", "&cancel=1");
    const std::string cancelled = finished("A");
    EXPECT_EQ(field(cancelled, "isCancel"), "1");
    EXPECT_EQ(field(cancelled, "path"), "");
    EXPECT_TRUE(share->zipJobs()->isRunning("B"));

    gate->release("B");
    const std::string done = finished("B");
    EXPECT_EQ(field(done, "isCancel"), "0");
    EXPECT_NE(field(done, "path"), "") << "a job lives on when the connection that started it is gone";
    EXPECT_EQ(namesIn(zipFolder()).size(), 1u) << "the cancelled job's folder is gone";
}

TEST_F(GatedZips, OneJobPerBrowserAFewInAllAndNoneAfterTheServerStops) {
    writeFile(docs / "f.bin", randomBytes(100000, 3));
    for (size_t i = 0; i < ShareZipJobs::kMaxRunning; ++i)
        EXPECT_EQ(zip("/", {"f.bin"}, "G" + std::to_string(i)).status, 200);
    auto busy = zip("/", {"f.bin"}, "Late");
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.header("Retry-After"), "5");
    // A browser's new job replaces its own running one.
    EXPECT_EQ(zip("/", {"f.bin"}, "G0").status, 200);
    // The replaced job ends cancelled; the others wait at the gate.
    ASSERT_TRUE(eventually([&] {
        return share->zipJobs()->runningCount() == ShareZipJobs::kMaxRunning &&
               gate->waiting == static_cast<int>(ShareZipJobs::kMaxRunning);
    }));

    // The same browser, finished: its new job's record replaces the old one and the old archive goes.
    gate->release("G1");
    const std::string first = field(finished("G1"), "path");
    ASSERT_NE(first, "");
    EXPECT_EQ(zip("/", {"f.bin"}, "G1").status, 200);
    EXPECT_FALSE(fs::exists(FileUtil::appliationSupportDirectory() + first)) << "the replaced archive is deleted";

    // Stopping the server stops every job and deletes every archive and record; the jobs end on
    // their own threads and take their folders with them.
    share->stopHttpServer();
    EXPECT_EQ(share->downloadItemCount(), 0u);
    EXPECT_TRUE(eventually([&] { return share->zipJobs()->runningCount() == 0 && noArchives(); }));
    share->startHttpServer();
    http = client();
    EXPECT_EQ(field(status("G0"), "isFinished"), "1");
    EXPECT_EQ(field(status("G0"), "path"), "");
}

// The server stops on the main thread (the Sharing tab left, the application sent to the
// background): it must not wait there for a zip job that takes its time to notice the cancel.
TEST_F(GatedZips, StoppingTheServerDoesNotWaitForAZipJobToEnd) {
    writeFile(docs / "f.bin", randomBytes(100000, 4));
    ASSERT_EQ(zip("/", {"f.bin"}, "Slow").status, 200);
    ASSERT_TRUE(eventually([&] { return gate->waiting == 1; }));
    gate->ignoreCancel = true;  // a job deep in a write that does not look at its cancel yet
    {
        LogCapture log(platform::LogLevel::Warning);
        share->stopHttpServer();
        EXPECT_EQ(share->zipJobs()->runningCount(), 1u) << "the job was told to stop, not waited for";
        for (const auto& line : log.lines()) EXPECT_EQ(line.find("still ending"), std::string::npos) << line;
    }
    EXPECT_EQ(share->downloadItemCount(), 0u);
    gate->release("Slow");
    EXPECT_TRUE(eventually([&] { return share->zipJobs()->runningCount() == 0 && noArchives(); }))
        << "the job ends on its own thread and removes its folder";
}

TEST_F(Zips, ArchivesNotFetchedExpire) {
    platform::RunLoop::setVirtualClock(true);
    writeFile(docs / "f.bin", "data");
    EXPECT_EQ(zip("/", {"f.bin"}, "G").status, 200);
    const std::string path = field(finished("G"), "path");
    ASSERT_NE(path, "");
    platform::RunLoop::main().advance(ShareZipJobs::kArchiveLifetime - 1);
    EXPECT_EQ(field(status("G"), "path"), path);
    platform::RunLoop::main().advance(2);
    EXPECT_EQ(field(status("G"), "path"), "");
    EXPECT_EQ(share->downloadItemCount(), 0u);
    EXPECT_EQ(filesBelow(zipFolder()), 0u);
}

TEST_F(Zips, AFullDiskEndsTheJobWithItsReason) {
    writeFile(docs / "big.bin", randomBytes(3 << 20, 4));  // before the fault: it may limit this process's writes
    testfaults::FullFolder full(zipFolder(), 2 << 20);
    restart();
    EXPECT_EQ(zip("/", {"big.bin"}, "G").status, 200);
    const std::string ended = finished("G");
    EXPECT_EQ(field(ended, "path"), "");
    EXPECT_EQ(field(ended, "isCancel"), "0");
    if (full.mounted()) EXPECT_EQ(field(ended, "error"), FileBundleLocalizedString(UHTTPConnection::kZipNoSpaceKey));
    else EXPECT_NE(field(ended, "error"), "");
    EXPECT_EQ(filesBelow(zipFolder()), 0u) << "nothing of the failed archive stays";
    if (full.mounted()) {
        // A disk that is full already refuses the job at once.
        writeFile(fs::path(zipFolder()) / "filler", std::string((2 << 20) - 4096, 'f'));
        writeFile(docs / "small.txt", "small");
        EXPECT_EQ(zip("/", {"small.txt"}, "H").status, 507);
        EXPECT_EQ(field(status("H"), "totalSize"), "0") << "no job started";
    }
}
