// ListingCacheTest.cpp — the server keeps a folder's listing until the folder changes: every kind of
// change (through the server, by another process on disk, in a folder inside, of a lock) shows in
// the very next listing, browsers with different passwords get their own answers from one kept
// listing, and the watch behind it closes with the server.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/Utils/items/FileManagerUtil.h"
#include "ShareServerFixture.h"

extern char** environ;

namespace {

using sharetest::field;
namespace fs = std::filesystem;

// Runs a shell script in a process of its own, as another program changing the files would; true
// when it exited 0.
bool runAsAnotherProcess(const std::string& script) {
    std::vector<std::string> args = {"/bin/sh", "-c", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A path between single quotes for the shell.
std::string shellQuoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The entry of `name` in a listing ("" when it is not listed).
std::string listedEntry(const std::string& listing, const std::string& name) {
    const size_t at = listing.find("{'name':'" + name + "'");
    if (at == std::string::npos) return "";
    return listing.substr(at, listing.find('}', at) - at + 1);
}

// The number of inotify descriptors this process holds.
size_t inotifyDescriptors() {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code lec;
        if (fs::read_symlink(it->path(), lec).string() == "anon_inode:inotify") ++n;
    }
    return n;
}

struct ListingChanges : sharetest::ShareServer {
    std::string list(const std::string& path, const std::string& query = "&guid=G") {
        auto reply = get(path + "?type=list" + query);
        EXPECT_EQ(reply.status, 200) << path;
        return reply.body;
    }
    // Lists twice, so that the second answer comes from the kept listing.
    std::string listKept(const std::string& path, const std::string& query = "&guid=G") {
        list(path, query);
        return list(path, query);
    }
};

}  // namespace

TEST_F(ListingChanges, EveryKindOfChangeShowsInTheNextListing) {
    // Each change in a folder of its own, listed (and kept) just before.
    struct Case {
        const char* what;
        std::function<bool(const std::string& url, const fs::path& folder)> change;
        std::function<bool(const std::string& listing)> shows;
    };
    const std::vector<Case> cases = {
        {"a file uploaded through the server",
         [&](const std::string& url, const fs::path&) {
             return post(url + "?type=upload&guid=G", "up", {{"Ajaxupload", "1"}, {"X-File-Name", "up.txt"}}).status ==
                    200;
         },
         [](const std::string& l) { return !listedEntry(l, "up.txt").empty(); }},
        {"a file deleted through the server",
         [&](const std::string& url, const fs::path&) {
             return post(url + "?type=delete&guid=G", "k=old.txt").status == 200;
         },
         [](const std::string& l) { return listedEntry(l, "old.txt").empty(); }},
        {"a folder made through the server",
         [&](const std::string& url, const fs::path&) {
             return post(url + "?type=createdir&guid=G", "n=made").status == 200;
         },
         [](const std::string& l) { return field(listedEntry(l, "made"), "isdir") == "1"; }},
        {"a file written by another process",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("printf x > " + shellQuoted(dir / "new.txt"));
         },
         [](const std::string& l) { return field(listedEntry(l, "new.txt"), "filesize") == "1"; }},
        {"a file grown by another process",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("printf more >> " + shellQuoted(dir / "grow.txt"));
         },
         [](const std::string& l) { return field(listedEntry(l, "grow.txt"), "filesize") == "5"; }},
        {"a file's date set by another process",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("touch -d '2001-02-03 04:05:06' " + shellQuoted(dir / "grow.txt"));
         },
         [](const std::string& l) { return field(listedEntry(l, "grow.txt"), "modDate") == "2001-02-03 04:05:06"; }},
        {"a file renamed by another process",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("mv " + shellQuoted(dir / "keep.txt") + " " + shellQuoted(dir / "kept.txt"));
         },
         [](const std::string& l) {
             return listedEntry(l, "keep.txt").empty() && !listedEntry(l, "kept.txt").empty();
         }},
        {"a file removed by another process",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("rm " + shellQuoted(dir / "old.txt"));
         },
         [](const std::string& l) { return listedEntry(l, "old.txt").empty(); }},
        {"an item added to a folder inside",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("printf 2 > " + shellQuoted(dir / "sub" / "two.txt"));
         },
         [](const std::string& l) { return field(listedEntry(l, "sub"), "count") == "2"; }},
        {"an item removed from a folder inside",
         [](const std::string&, const fs::path& dir) {
             return runAsAnotherProcess("rm " + shellQuoted(dir / "sub" / "one.txt"));
         },
         [](const std::string& l) { return field(listedEntry(l, "sub"), "count") == "0"; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "box" + std::to_string(n++);
        const fs::path dir = docs / name;
        sharetest::writeFile(dir / "keep.txt", "k");
        sharetest::writeFile(dir / "old.txt", "o");
        sharetest::writeFile(dir / "grow.txt", "a");
        sharetest::writeFile(dir / "sub" / "one.txt", "1");
        const std::string before = listKept("/" + name);
        EXPECT_FALSE(c.shows(before)) << c.what << ": shown before the change\n" << before;
        ASSERT_TRUE(c.change("/" + name, dir)) << c.what;
        const std::string after = list("/" + name);
        EXPECT_TRUE(c.shows(after)) << c.what << ": not in the next listing\n" << after;
    }
}

TEST_F(ListingChanges, LocksAndGivenPasswordsShowInTheNextListing) {
    sharetest::writeFile(docs / "box" / "album" / "a.jpg", "a");
    sharetest::writeFile(docs / "box" / "album" / "b.jpg", "b");
    const fs::path album = docs / "box" / "album";
    std::string entry = listedEntry(listKept("/box"), "album");
    EXPECT_EQ(field(entry, "ispass"), "0");
    EXPECT_EQ(field(entry, "count"), "2");

    // Locked in the application: locked for every browser that has not given its password.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(album.string(), "pw"));
    entry = listedEntry(list("/box"), "album");
    EXPECT_EQ(field(entry, "ispass"), "1");
    EXPECT_EQ(field(entry, "count"), "0") << "a locked album does not tell how much it holds";

    // Its password given: this browser sees the count, from the same listing.
    EXPECT_EQ(field(list("/box/album", "&guid=G&password=pw"), "isSame"), "1");
    entry = listedEntry(list("/box"), "album");
    EXPECT_EQ(field(entry, "ispass"), "1");
    EXPECT_EQ(field(entry, "count"), "2");

    // Unlocked in the application.
    ASSERT_TRUE(FileManagerUtil::removeFilePassword(album.string()));
    entry = listedEntry(list("/box", "&guid=Other"), "album");
    EXPECT_EQ(field(entry, "ispass"), "0");
    EXPECT_EQ(field(entry, "count"), "2");
}

TEST_F(ListingChanges, BrowsersWithDifferentPasswordsGetTheirOwnAnswersFromOneKeptListing) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) sharetest::writeFile(docs / "box" / "locked" / name, "x");
    sharetest::writeFile(docs / "box" / "open" / "d.jpg", "x");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "box" / "locked").string(), "pw"));
    EXPECT_EQ(field(list("/box/locked", "&guid=Opened&password=pw"), "isSame"), "1");

    for (int round = 0; round < 2; ++round) {
        const std::string opened = list("/box", "&guid=Opened");
        const std::string other = list("/box", "&guid=Stranger");
        const std::string anonymous = list("/box", "");
        EXPECT_EQ(field(listedEntry(opened, "locked"), "count"), "3") << round;
        EXPECT_EQ(field(listedEntry(other, "locked"), "count"), "0") << round;
        EXPECT_EQ(field(listedEntry(anonymous, "locked"), "count"), "0") << round;
        for (const std::string* l : {&opened, &other, &anonymous}) {
            EXPECT_EQ(field(listedEntry(*l, "locked"), "ispass"), "1");
            EXPECT_EQ(field(listedEntry(*l, "open"), "count"), "1");
        }
        EXPECT_EQ(field(listedEntry(opened, "open"), "url"), "/box/open?type=child&guid=Opened");
        EXPECT_EQ(field(listedEntry(other, "open"), "url"), "/box/open?type=child&guid=Stranger");
        EXPECT_EQ(other.find("Opened"), std::string::npos) << other;
        const std::string guid = field(anonymous, "guid");
        EXPECT_EQ(field(listedEntry(anonymous, "open"), "url"), "/box/open?type=child&guid=" + guid);
        EXPECT_EQ(anonymous.find("Opened"), std::string::npos) << anonymous;
    }
}

TEST_F(ListingChanges, AFolderPutInPlaceOfAListedOneIsReadAfresh) {
    sharetest::writeFile(docs / "a" / "b" / "first.txt", "1");
    EXPECT_FALSE(listedEntry(listKept("/a/b"), "first.txt").empty());
    // The folder above moves away and another takes its place: nothing changed in the listed
    // folder itself, but the path now leads elsewhere.
    ASSERT_TRUE(runAsAnotherProcess("mv " + shellQuoted(docs / "a") + " " + shellQuoted(docs / "c") + " && mkdir -p " +
                                    shellQuoted(docs / "a" / "b") + " && printf 2 > " +
                                    shellQuoted(docs / "a" / "b" / "second.txt")));
    const std::string after = list("/a/b");
    EXPECT_TRUE(listedEntry(after, "first.txt").empty()) << after;
    EXPECT_FALSE(listedEntry(after, "second.txt").empty()) << after;
    EXPECT_FALSE(listedEntry(list("/c/b"), "first.txt").empty());
}

TEST_F(ListingChanges, TheWatchClosesWithTheServerAndOpensAgainWithIt) {
    sharetest::writeFile(docs / "box" / "a.txt", "a");
    const size_t before = inotifyDescriptors();
    EXPECT_FALSE(listedEntry(listKept("/box"), "a.txt").empty());
    EXPECT_EQ(inotifyDescriptors(), before + 1);
    http.reset();
    share->stopHttpServer();
    EXPECT_EQ(inotifyDescriptors(), before) << "the watch closes with the server";

    // Changed while the server was stopped: seen once it serves again.
    sharetest::writeFile(docs / "box" / "b.txt", "b");
    share->startHttpServer();
    ASSERT_TRUE(share->isRunning());
    http = client();
    EXPECT_FALSE(listedEntry(listKept("/box"), "b.txt").empty());
    EXPECT_EQ(inotifyDescriptors(), before + 1);
}

TEST_F(ListingChanges, ALargeKeptListingGoesOutWholeToEveryBrowser) {
    // Large enough that its entries go out as a part of their own, shared between the answers.
    constexpr int kEntries = 600;
    for (int i = 0; i < kEntries; ++i) sharetest::writeFile(docs / "big" / ("file " + std::to_string(i) + ".txt"), "x");
    sharetest::writeFile(docs / "big" / "sub" / "in.txt", "x");
    auto entries = [](const std::string& listing) {
        size_t n = 0;
        for (size_t at = listing.find("{'name':'"); at != std::string::npos; at = listing.find("{'name':'", at + 1))
            ++n;
        return n;
    };
    const std::string first = list("/big", "&guid=One");
    ASSERT_GT(first.size(), 64u * 1024);
    EXPECT_EQ(entries(first), kEntries + 1u);
    EXPECT_TRUE(first.ends_with(",'dir':'/big'}")) << first.substr(first.size() - 100);
    for (int round = 0; round < 3; ++round) {
        // The same browser again, on the same connection and on a new one; another browser between.
        EXPECT_EQ(list("/big", "&guid=One"), first) << round;
        const std::string other = list("/big", "&guid=Two");
        EXPECT_EQ(entries(other), kEntries + 1u) << round;
        EXPECT_EQ(other.find("guid=One"), std::string::npos) << round;
        EXPECT_EQ(field(listedEntry(other, "file 7.txt"), "url"), "/big/file%207.txt?type=file&guid=Two");
        EXPECT_EQ(client()->get("/big?type=list&guid=One").body, first) << round;
        // HEAD tells the length GET sends.
        auto head = http->request("HEAD", "/big?type=list&guid=One");
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("Content-Length").value_or(""), std::to_string(first.size())) << round;
        EXPECT_TRUE(head.body.empty());
    }
    // The same folder at another address of it: its own addresses.
    const std::string slashed = list("/big/", "&guid=One");
    EXPECT_EQ(field(listedEntry(slashed, "file 7.txt"), "url"), "/big/file%207.txt?type=file&guid=One");
    EXPECT_EQ(field(slashed, "dir"), "/big/");
}
