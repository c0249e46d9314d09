/*
 * Copies the IPv4 and IPv6 entries of the system's interface list into plain records;
 * firstIPv4Address() filters a fresh copy of them, and hostName() asks the system separately.
 */
#include "platform/http/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace platform::http {

// An interface with several addresses gives a record for each, and one that is down is listed too,
// with isUp false.
std::vector<InterfaceAddress> NetworkInterfaces::addresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, whose family must not be read.
        if (!i->ifa_addr || !i->ifa_name) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = family == AF_INET
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr);
        if (!::inet_ntop(family, raw, text, sizeof text)) continue;
        InterfaceAddress a;
        a.interfaceName = i->ifa_name;
        a.address = text;
        a.isIPv6 = family == AF_INET6;
        a.isLoopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        a.isUp = (i->ifa_flags & IFF_UP) != 0;
        out.push_back(std::move(a));
    }
    ::freeifaddrs(list);
    return out;
}

std::optional<std::string> NetworkInterfaces::firstIPv4Address(const std::string& interfaceName) {
    for (const auto& a : addresses()) {
        if (a.isIPv6 || a.isLoopback || !a.isUp) continue;
        if (!interfaceName.empty() && a.interfaceName != interfaceName) continue;
        return a.address;
    }
    return std::nullopt;
}

std::string NetworkInterfaces::hostName() {
    // The size passed leaves out the last byte, so the zeroed buffer still ends the name if it was
    // cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace platform::http
