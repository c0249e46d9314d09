/*
 * Holds one process-wide set of login tokens behind a single mutex, which each static method takes
 * for its whole access to the set.
 */
#include "wifishare/WiFiShareBase.h"

#include <mutex>
#include <set>

namespace {
std::mutex gMutex;
std::set<std::string>& guids() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

void WiFiShareBase::addLoginGuid(const std::string& guid) {
    // Empty tokens are not stored, so isLoginGuid("") stays false.
    if (guid.empty()) return;
    std::lock_guard lock(gMutex);
    guids().insert(guid);
}

bool WiFiShareBase::isLoginGuid(const std::string& guid) {
    std::lock_guard lock(gMutex);
    return guids().count(guid) > 0;
}

void WiFiShareBase::removeAllLoginGuid() {
    std::lock_guard lock(gMutex);
    guids().clear();
}

size_t WiFiShareBase::loginGuidCount() {
    std::lock_guard lock(gMutex);
    return guids().size();
}
