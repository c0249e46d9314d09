// NetworkInterfaces.h — the machine's network addresses, as the operating system's interface list
// gives them. Thread-safe; every call reads the list afresh.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform::http {

struct InterfaceAddress {
    std::string interfaceName;  // "eth0", "wlan0", "lo"
    std::string address;        // dotted decimal, or IPv6 text without a zone
    bool isIPv6 = false;
    bool isLoopback = false;
    bool isUp = false;
};

class NetworkInterfaces {
public:
    NetworkInterfaces() = delete;

    // Every address of every interface; empty when the list cannot be read.
    static std::vector<InterfaceAddress> addresses();
    // The IPv4 address of the first interface that is up, not a loopback and whose name is
    // `interfaceName` (any such interface when empty); none when there is none.
    static std::optional<std::string> firstIPv4Address(const std::string& interfaceName = {});
    // The machine's host name ("" when unknown).
    static std::string hostName();
};

}  // namespace platform::http
