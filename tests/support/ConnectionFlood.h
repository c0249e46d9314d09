// ConnectionFlood.h — a crowd of peers that hold a server's connections while doing next to nothing,
// as the hostile ones of an audit do: many connections from several loopback addresses, each
// opened again whenever the server closes it. One thread drives them all, on real events (their
// sockets, and when each is due to send): a test runs the crowd between its own requests, so that
// nothing else sends while the test's browser asks.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HttpTestClient.h"

class ConnectionFlood {
public:
    enum class Kind {
        // A small GET now and then on a kept-alive connection, its answers read: idle in between.
        KeptAliveRequests,
        // Connects and sends nothing.
        Silent,
        // A request head that never ends, a byte at a time.
        TricklingHeads,
        // The head of an upload that announces a gigabyte, then its body at a steady rate.
        SteadyBodies,
    };
    struct Options {
        Kind kind = Kind::Silent;
        std::string host = "127.0.0.1";
        uint16_t port = 0;
        // Each connection comes from one of these, perAddress of them from each.
        std::vector<std::string> addresses;
        size_t perAddress = 1;
        // Each connection sends once every period (the crowd's sends spread over it).
        double periodSeconds = 1;
        // What a body sends each period (SteadyBodies).
        size_t bodyBytesPerPeriod = 64;
        // The target of the requests (KeptAliveRequests, TricklingHeads, SteadyBodies).
        std::string target = "/";
    };

    explicit ConnectionFlood(Options options);
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    // Opens every connection and sends its first bytes (a kept-alive one has its first answer
    // read; one the server closes instead comes back at its turn); false when one could not connect.
    [[nodiscard]] bool open();
    // Sends what falls due, reads what comes, and opens again (at its next turn) every connection
    // the server closed, for `seconds`.
    void runFor(double seconds);
    // Runs until every connection has sent since it was last opened and, for `seconds` at least,
    // none was closed; false when that took longer than `deadlineSeconds`.
    [[nodiscard]] bool settle(double seconds, double deadlineSeconds);

    // How many times the server closed one of its connections.
    size_t closedByServer() const { return closedByServer_; }
    size_t size() const { return peers_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Peer {
        std::unique_ptr<HttpTestClient> client;
        Clock::time_point due;
        // It has sent since it was last opened.
        bool started = false;
    };
    void step(Clock::time_point until);
    void begin(Peer& peer);
    void lose(Peer& peer);
    std::string head() const;

    Options options_;
    std::vector<Peer> peers_;
    size_t closedByServer_ = 0;
    Clock::time_point lastLoss_;
};
