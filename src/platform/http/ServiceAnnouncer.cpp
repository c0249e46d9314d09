/*
 * Publishes one DNS-SD service through an Avahi client that runs on its own poll thread. start()
 * creates the poll and the client; from then on the callbacks do the work: a running client stores
 * the host name and publishes an entry group, and a name collision picks another name and
 * publishes again. stop() ends the poll thread before it frees what the callbacks use. The mutex
 * covers hostName, which callers read while a callback may write it. Without Avahi, start() only
 * logs and answers false.
 */
#include "platform/http/ServiceAnnouncer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

#ifdef PZ_HAVE_AVAHI
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

namespace {
constexpr const char* kLogClass = "ServiceAnnouncer";
}  // namespace
#endif

namespace platform::http {

struct ServiceAnnouncer::State {
    std::string name;
    std::string type;
    uint16_t port = 0;
    mutable Mutex mutex;
    std::string hostName PZ_GUARDED_BY(mutex);
#ifdef PZ_HAVE_AVAHI
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;

    // Both callbacks run on the poll's thread (or inside avahi_client_new, before it starts).
    static void groupCallback(AvahiEntryGroup* g, AvahiEntryGroupState s, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        if (s == AVAHI_ENTRY_GROUP_COLLISION) {
            // Avahi allocates the new name, so avahi_free() must release it. "Printer" becomes
            // "Printer #2", and a further collision makes that "Printer #3".
            char* alt = avahi_alternative_service_name(self->name.c_str());
            self->name = alt;
            avahi_free(alt);
            // publish() leaves a group that is not empty alone, so without this reset the new name
            // would not be announced.
            avahi_entry_group_reset(g);
            self->publish(avahi_entry_group_get_client(g));
        }
    }
    static void clientCallback(AvahiClient* c, AvahiClientState s, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        if (s == AVAHI_CLIENT_S_RUNNING) {
            {
                MutexLock lock(self->mutex);
                if (const char* fqdn = avahi_client_get_host_name_fqdn(c)) self->hostName = fqdn;
            }
            self->publish(c);
        } else if (s == AVAHI_CLIENT_S_COLLISION || s == AVAHI_CLIENT_S_REGISTERING) {
            // The host name is not settled in these states, so the service is withdrawn; the next
            // running state finds the group empty and publishes again.
            if (self->group) avahi_entry_group_reset(self->group);
        }
    }
    void publish(AvahiClient* c) {
        // The client comes as an argument because the callback can run inside avahi_client_new(),
        // before the client field is set.
        if (!group) group = avahi_entry_group_new(c, groupCallback, this);
        if (!group || !avahi_entry_group_is_empty(group)) return;
        if (name.empty()) name = avahi_client_get_host_name(c);
        if (avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                          name.c_str(), type.c_str(), nullptr, nullptr, port, nullptr) < 0 ||
            avahi_entry_group_commit(group) < 0) {
            PZ_LOG(kLogClass, "publish", "failed: {}", avahi_strerror(avahi_client_errno(c)));
        }
    }
#endif
};

ServiceAnnouncer::ServiceAnnouncer(std::string name, std::string type, uint16_t port)
    : state_(std::make_unique<State>()) {
    // "_http._tcp." is kept as "_http._tcp"; only one dot is dropped.
    if (type.ends_with('.')) type.pop_back();
    state_->name = std::move(name);
    state_->type = std::move(type);
    state_->port = port;
}

ServiceAnnouncer::~ServiceAnnouncer() { stop(); }

bool ServiceAnnouncer::start() {
#ifdef PZ_HAVE_AVAHI
    if (state_->poll) return true;
    state_->poll = avahi_threaded_poll_new();
    if (!state_->poll) return false;
    int error = 0;
    // With no flags set, this fails at once when no daemon is running.
    state_->client = avahi_client_new(avahi_threaded_poll_get(state_->poll), AvahiClientFlags(0), State::clientCallback,
                                      state_.get(), &error);
    if (!state_->client) {
        PZ_LOG(kLogClass, __func__, "no announcement: {}", avahi_strerror(error));
        avahi_threaded_poll_free(state_->poll);
        state_->poll = nullptr;
        return false;
    }
    if (avahi_threaded_poll_start(state_->poll) < 0) {
        stop();
        return false;
    }
    return true;
#else
    PZ_LOG(kLogClass, __func__, "no announcement: built without Avahi");
    return false;
#endif
}

void ServiceAnnouncer::stop() {
#ifdef PZ_HAVE_AVAHI
    if (!state_->poll) return;
    // The poll thread has to end first, or a callback could use a group or client already freed.
    // The group goes before its client, because freeing a client frees its groups too.
    avahi_threaded_poll_stop(state_->poll);
    if (state_->group) avahi_entry_group_free(state_->group);
    state_->group = nullptr;
    if (state_->client) avahi_client_free(state_->client);
    state_->client = nullptr;
    avahi_threaded_poll_free(state_->poll);
    state_->poll = nullptr;
    MutexLock lock(state_->mutex);
    state_->hostName.clear();
#endif
}

std::string ServiceAnnouncer::hostName() const {
    MutexLock lock(state_->mutex);
    return state_->hostName;
}

}  // namespace platform::http
