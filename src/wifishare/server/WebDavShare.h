// WebDavShare.h — a second share server holder that serves the Documents folder itself as plain
// static files (no web page, no listings: a folder answers its "index.html" when it has one),
// port 51491 by default. Nothing in the application makes one; it is there for whoever wants the
// files of Documents by their plain addresses.
//
// It listens on the loopback address unless told otherwise. Listening on any other address puts
// it on the network, and then it guards what it serves as the web interface does: the sharing
// password, when one is set, is asked by HTTP Basic authentication (any user name; wrong passwords
// are throttled per client address like the page's), and nothing in or below a folder that has a
// password of its own is served (403), since one Basic password cannot stand for several. Links
// inside Documents are never followed.
//
// Made, started and stopped on the main thread; starting twice starts once, stopping a stopped
// holder does nothing, and neither cleans anything or posts a notification.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "wifishare/server/WiFiShareBase.h"

class WebDavShare : public WiFiShareBase {
public:
    static constexpr uint16_t kPort = 51491;
    static constexpr const char* kLoopback = "127.0.0.1";

    // A holder for `address` ("" for every IPv4 address) and `port` (0 takes a free one), not
    // serving yet.
    static std::shared_ptr<WebDavShare> create(std::string address = kLoopback, uint16_t port = kPort);

    void startHttpServer() override;
    void stopHttpServer() override;
    // The port served on (the one asked for when not serving).
    uint16_t port() const;
    // Whether the address is reachable from other machines (anything but a loopback address).
    bool isOnNetwork() const { return onNetwork_; }
    // Whether `address` is a loopback address ("127.0.0.0/8", "::1").
    static bool isLoopbackAddress(const std::string& address);

    WebDavShare(std::string address, uint16_t port) : address_(std::move(address)), port_(port) {}

private:
    void initHttpServer() override;

    std::string address_;
    uint16_t port_;
    bool onNetwork_ = false;
};
