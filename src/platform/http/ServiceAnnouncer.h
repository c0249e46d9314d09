// ServiceAnnouncer.h — announces a service on the local network (DNS-SD over multicast DNS)
// through the Avahi daemon, when the machine runs one. Without Avahi (not built in, or no daemon
// answering) start() answers false and nothing else happens: an announcement is a convenience,
// never a condition for serving. Thread-safe.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform::http {

class ServiceAnnouncer {
public:
    // `type` as "_http._tcp." (a final dot is allowed); an empty `name` takes the host's name.
    ServiceAnnouncer(std::string name, std::string type, uint16_t port);
    ~ServiceAnnouncer();
    ServiceAnnouncer(const ServiceAnnouncer&) = delete;
    ServiceAnnouncer& operator=(const ServiceAnnouncer&) = delete;

    // Whether the daemon took the announcement request.
    [[nodiscard]] bool start();
    void stop();
    // The host name the daemon announces ("host.local"); "" when not announcing.
    std::string hostName() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::http
