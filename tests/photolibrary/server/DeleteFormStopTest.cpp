// DeleteFormStopTest.cpp — the page's delete of many items, in either flavour of the web interface,
// on a loopback server that stops (the program ends) while the items go: the request ends at its
// next item, answered as stopped, rather than holding the stop until every item is gone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "../wifishare/server/ShareServerFixture.h"
#include "TestTime.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/Thread.h"

using namespace sharetest;

namespace {

// The request's serving thread, held at the first item it deletes until the server's stop abandons it.
struct HeldAtFirstDeletion {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline size_t removed = 0;

    static void look(const std::string&) {
        std::unique_lock lock(mutex);
        if (++removed > 1) return;
        changed.notify_all();
        (void)platform::Thread::waitUnlessAbandoned(changed, lock, [] { return false; });
    }
    static bool firstRemoved(double seconds) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(seconds), [] { return removed > 0; });
    }
};

// A flavour of the interface, and the delete form its page posts for names of the folder `place`.
struct DeletingFlavour {
    const char* name;
    bool photo;
    const char* place;
    std::string (*form)(const std::string& place, const std::vector<std::string>& names);
};

std::string plainDeleteForm(const std::string&, const std::vector<std::string>& names) {
    std::string body;
    for (size_t i = 0; i < names.size(); ++i)
        body += (i ? "&k" : "k") + std::to_string(i) + "=" +
                platform::PercentCoding::encodeComponent(platform::PercentCoding::encodeComponent(names[i]));
    return body;
}

std::string photoDeleteForm(const std::string& place, const std::vector<std::string>& names) {
    std::string body;
    for (size_t i = 0; i < names.size(); ++i)
        body += (i ? "&items" : "items") + std::to_string(i) + "=" +
                platform::PercentCoding::encodeComponent("/" + place + "/" + names[i] + "?type=file");
    return body;
}

void PrintTo(const DeletingFlavour& flavour, std::ostream* out) { *out << flavour.name; }

const DeletingFlavour kDeletingFlavours[] = {
    {"Documents", false, "box", &plainDeleteForm},
    {"PhotoAlbum", true, ".Trip", &photoDeleteForm},
};

struct DeleteFormStop : ShareServer, ::testing::WithParamInterface<DeletingFlavour> {
    WiFiShare::ConnectionFactory connectionFactory() override {
        if (!GetParam().photo) return {};
        return [] { return std::make_shared<QVHttpConnection>(); };
    }
    void TearDown() override {
        UHTTPConnection::setItemDoneHookForTesting(nullptr);
        ShareServer::TearDown();
    }
};

}  // namespace

// The server stops while a delete of five items is under way, held at its first: the request ends
// there, answered as stopped (503), and the four items after it are left in place.
TEST_P(DeleteFormStop, TheServersStopEndsADeleteAtItsNextItemAnsweredAsStopped) {
    const DeletingFlavour& flavour = GetParam();
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        writeFile(docs / flavour.place / names.back(), "x");
    }
    {
        std::lock_guard lock(HeldAtFirstDeletion::mutex);
        HeldAtFirstDeletion::removed = 0;
    }
    UHTTPConnection::setItemDoneHookForTesting(&HeldAtFirstDeletion::look);
    HttpReply reply;
    auto browser = client();
    const std::string target = std::string("/") + flavour.place + "?type=delete&guid=G";
    const std::string form = flavour.form(flavour.place, names);
    std::thread asking([&] {
        reply = browser->request("POST", target, {{"Content-Type", "application/x-www-form-urlencoded"}}, form);
    });
    const bool held = HeldAtFirstDeletion::firstRemoved(testSeconds(60));
    share->stopHttpServer();
    asking.join();
    ASSERT_TRUE(held) << "no item was deleted";
    EXPECT_EQ(reply.status, 503) << reply.body.substr(0, 400);
    EXPECT_EQ(namesIn(docs / flavour.place), std::vector<std::string>(names.begin() + 1, names.end()));
}

INSTANTIATE_TEST_SUITE_P(Flavours, DeleteFormStop, ::testing::ValuesIn(kDeletingFlavours),
                         [](const auto& info) { return std::string(info.param.name); });
