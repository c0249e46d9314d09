/*
 * Holds many connections to one server from a single thread and counts how often the server closes
 * them. The constructor prepares the peers without connecting, and open() must come before
 * runFor() or settle(), which both loop over step(). Each step waits on the sockets, drops what
 * arrives, then gives each peer that is due its turn: to reconnect if it was closed, otherwise to
 * send. A close or a failed send goes through lose(), whose time stamp settle() measures its quiet
 * spell from.
 */
#include "ConnectionFlood.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

ConnectionFlood::ConnectionFlood(Options options) : options_(std::move(options)) {
    const auto now = Clock::now();
    // With no addresses or a perAddress of 0 the count is 0, so the loop and its divisions never
    // run.
    const size_t count = options_.addresses.size() * options_.perAddress;
    const auto period = std::chrono::duration<double>(options_.periodSeconds);
    for (size_t i = 0; i < count; ++i) {
        Peer peer;
        peer.client = std::make_unique<HttpTestClient>(options_.host, options_.port);
        // Peers are grouped by address: with perAddress 3, peers 0 to 2 use the first address and
        // 3 to 5 the second.
        peer.client->setLocalAddress(options_.addresses[i / options_.perAddress]);
        // Their turns spread over the period.
        peer.due = now + std::chrono::duration_cast<Clock::duration>(period * (double(i) / double(count)));
        peers_.push_back(std::move(peer));
    }
    lastLoss_ = now;
}

ConnectionFlood::~ConnectionFlood() = default;

std::string ConnectionFlood::head() const {
    const std::string start = "GET " + options_.target + " HTTP/1.1\r\nHost: " + options_.host + "\r\n";
    switch (options_.kind) {
        case Kind::KeptAliveRequests:
            return start + "\r\n";
        case Kind::TricklingHeads:
            // No blank line ends this head, so each byte sent later only lengthens the X-Pad
            // value.
            return start + "X-Pad: ";
        case Kind::SteadyBodies:
            return "POST " + options_.target + " HTTP/1.1\r\nHost: " + options_.host +
                   "\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000000000\r\n\r\n";
        case Kind::Silent:
            break;
    }
    return {};
}

bool ConnectionFlood::open() {
    for (auto& peer : peers_) {
        // The first failed connect ends the opening; the peers after it stay closed until step()
        // reaches their turn.
        if (!peer.client->connect()) return false;
        begin(peer);
        // One the server closes at once (it holds its limit) comes back at its next turn.
        if (peer.client->isConnected() && options_.kind == Kind::KeptAliveRequests &&
            peer.client->readReply().status == 0)
            lose(peer);
    }
    return true;
}

// Sends what a connection sends first: its head (and the first bytes of a body, or of a head that
// never ends).
void ConnectionFlood::begin(Peer& peer) {
    // Set before the send so that lose() can clear it again; a silent peer counts as started with
    // nothing sent.
    peer.started = true;
    std::string first = head();
    if (options_.kind == Kind::SteadyBodies) first += std::string(options_.bodyBytesPerPeriod, 'b');
    if (options_.kind == Kind::TricklingHeads) first += 'a';
    if (!first.empty() && ::send(peer.client->descriptor(), first.data(), first.size(), MSG_NOSIGNAL) !=
                              static_cast<ssize_t>(first.size()))
        lose(peer);
}

void ConnectionFlood::lose(Peer& peer) {
    // The due time is left alone, so the peer comes back at its ordinary turn rather than at once.
    peer.client->close();
    peer.started = false;
    ++closedByServer_;
    lastLoss_ = Clock::now();
}

void ConnectionFlood::step(Clock::time_point until) {
    std::vector<pollfd> watched;
    // Runs parallel to `watched`: closed peers are skipped there, so an index into it is not an
    // index into peers_.
    std::vector<Peer*> of;
    auto next = until;
    for (auto& peer : peers_) {
        next = std::min(next, peer.due);
        if (!peer.client->isConnected()) continue;
        watched.push_back({peer.client->descriptor(), POLLIN, 0});
        of.push_back(&peer);
    }
    // Time until the earliest turn or `until`, held between 0 and 50 ms: a negative timeout would
    // make poll wait without end.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    ::poll(watched.data(), watched.size(), int(std::clamp<long long>(wait, 0, 50)));
    for (size_t k = 0; k < watched.size(); ++k) {
        if (!(watched[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // Answers are read and dropped; the server's close is noticed.
        char buffer[16384];
        const ssize_t n = ::recv(watched[k].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero bytes means the server closed its side; the excepted errors only mean there is
        // nothing to read now.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) lose(*of[k]);
    }
    const auto now = Clock::now();
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.periodSeconds));
    for (auto& peer : peers_) {
        if (peer.due > now) continue;
        peer.due += period;
        // Missed turns are dropped, not made up in a burst. With a period of 1 s, a peer due at
        // 10.0 and reached at 12.5 is next due at 13.5, not 11.0.
        if (peer.due < now) peer.due = now + period;
        if (!peer.client->isConnected()) {
            // Opened again at its turn, as a crowd that comes back does.
            if (peer.client->connect()) begin(peer);
            // begin() has already sent this turn's bytes. A failed connect is not counted as a
            // close and is tried again next period.
            continue;
        }
        std::string bytes;
        switch (options_.kind) {
            case Kind::KeptAliveRequests:
                bytes = head();
                break;
            case Kind::TricklingHeads:
                bytes = "a";
                break;
            case Kind::SteadyBodies:
                bytes.assign(options_.bodyBytesPerPeriod, 'b');
                break;
            case Kind::Silent:
                break;
        }
        // MSG_DONTWAIT keeps one full socket from holding up the other peers on this thread, and
        // MSG_NOSIGNAL turns a SIGPIPE into an error return.
        if (!bytes.empty() && ::send(peer.client->descriptor(), bytes.data(), bytes.size(),
                                     MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(bytes.size()))
            lose(peer);
    }
}

void ConnectionFlood::runFor(double seconds) {
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) step(until);
}

bool ConnectionFlood::settle(double seconds, double deadlineSeconds) {
    const auto quiet = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(deadlineSeconds));
    const auto from = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        const bool allStarted = std::all_of(peers_.begin(), peers_.end(),
                                            [](const Peer& p) { return p.client->isConnected() && p.started; });
        // Quiet counts from the later of the last loss and this call. For 2 s asked at time 10, a
        // loss at 9 allows success at 12, a loss at 11 only at 13.
        if (allStarted && now - std::max(lastLoss_, from) >= quiet) return true;
        if (now >= deadline) return false;
        step(std::min(deadline, now + quiet));
    }
}
