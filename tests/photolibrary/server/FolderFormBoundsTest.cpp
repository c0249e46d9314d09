// FolderFormBoundsTest.cpp — a "createdir" form of many names on the photo flavour's loopback server:
// one request makes a bounded number of folders, names alike numbered in turn, and the server's
// stop ends a request that is making them at its next folder, answered as stopped.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "../wifishare/server/ShareServerFixture.h"
#include "TestTime.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/Thread.h"

using namespace sharetest;

namespace {

// The form the page posts, with `count` values all `name` (the keys differ: a later key would
// replace an earlier one).
std::string sameNamedFolderForm(const std::string& name, size_t count) {
    std::string body;
    for (size_t i = 0; i < count; ++i) body += (i ? "&n" : "n") + std::to_string(i) + "=" + name;
    return body;
}

// The names of a folder that begin with `prefix`.
std::vector<std::string> namesBeginningWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& name : namesIn(folder))
        if (name.starts_with(prefix)) found.push_back(name);
    return found;
}

// "a", "a 2", ... "a <last>" from `first`, sorted as namesIn sorts.
std::vector<std::string> numberedFolderNames(const std::string& name, uint64_t first, uint64_t last) {
    std::vector<std::string> names;
    for (uint64_t n = first; n <= last; ++n) names.push_back(n == 1 ? name : name + " " + std::to_string(n));
    std::sort(names.begin(), names.end());
    return names;
}

struct FolderForms : ShareServer {
    WiFiShare::ConnectionFactory connectionFactory() override {
        return [] { return std::make_shared<QVHttpConnection>(); };
    }
    void TearDown() override {
        UHTTPConnection::setItemDoneHookForTesting(nullptr);
        ShareServer::TearDown();
    }
    HttpReply postFolderForm(const std::string& place, const std::string& body) {
        return post(place + "?type=createdir&guid=G", body, {{"Content-Type", "application/x-www-form-urlencoded"}});
    }
};

// The request's serving thread, held at its first folder until the server's stop abandons it.
struct HeldAtFirstFolder {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline size_t made = 0;

    static void look(const std::string&) {
        std::unique_lock lock(mutex);
        if (++made > 1) return;
        changed.notify_all();
        (void)platform::Thread::waitUnlessAbandoned(changed, lock, [] { return false; });
    }
    static bool firstMade(double seconds) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(seconds), [] { return made > 0; });
    }
};

}  // namespace

// A form of a thousand names alike, at the root (albums) and inside an album (plain folders), makes
// the first hundred under their free names in turn, and the listing that answers shows them; the
// next form goes on numbering from the first free name.
TEST_F(FolderForms, AFormOfThousandsOfNamesAlikeMakesAHundredFoldersNumberedInTurn) {
    fs::create_directories(docs / ".Trip");
    const struct {
        const char* place;
        fs::path folder;
        const char* made;
    } cases[] = {
        {"/", docs, ".a"},
        {"/.Trip", docs / ".Trip", "a"},
    };
    ASSERT_EQ(UHTTPConnection::kMaxFoldersPerRequest, 100u);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.place);
        auto reply = postFolderForm(k.place, sameNamedFolderForm("a", 1000));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(namesBeginningWith(k.folder, k.made), numberedFolderNames(k.made, 1, 100));
        EXPECT_NE(reply.body.find("'name':'" + std::string(k.made) + " 100'"), std::string::npos)
            << reply.body.substr(0, 400);
        // One taken from outside meanwhile is passed over.
        fs::create_directories(k.folder / (std::string(k.made) + " 101"));
        EXPECT_EQ(postFolderForm(k.place, sameNamedFolderForm("a", 3)).status, 200);
        EXPECT_EQ(namesBeginningWith(k.folder, k.made), numberedFolderNames(k.made, 1, 104));
    }
}

// The server stops (the program ends) while a form's folders are being made: the request ends at
// its next folder, answered as stopped (503), rather than holding the stop until all are made.
TEST_F(FolderForms, TheServersStopEndsAFormAtItsNextFolderAnsweredAsStopped) {
    {
        std::lock_guard lock(HeldAtFirstFolder::mutex);
        HeldAtFirstFolder::made = 0;
    }
    UHTTPConnection::setItemDoneHookForTesting(&HeldAtFirstFolder::look);
    HttpReply reply;
    auto browser = client();
    std::thread asking([&] {
        reply = browser->request("POST", "/?type=createdir&guid=G",
                                 {{"Content-Type", "application/x-www-form-urlencoded"}}, sameNamedFolderForm("a", 50));
    });
    const bool held = HeldAtFirstFolder::firstMade(testSeconds(60));
    share->stopHttpServer();
    asking.join();
    ASSERT_TRUE(held) << "no folder was made";
    EXPECT_EQ(reply.status, 503) << reply.body.substr(0, 400);
    EXPECT_EQ(namesBeginningWith(docs, ".a"), std::vector<std::string>{".a"});
}
