/*
 * Keeps one process-wide list of named handler classes under a mutex and picks from it the handler
 * for a request. Choosing works on a copy of the list, so the callbacks of the classes run with
 * the mutex free. The property store is separate: it lives in each request and takes no lock.
 */
#include "platform/foundation/URLProtocol.h"

#include <utility>

#include "platform/foundation/Mutex.h"

namespace platform {

namespace {
struct Registry {
    Mutex mutex;
    std::vector<std::pair<std::string, URLProtocol::Class>> classes PZ_GUARDED_BY(mutex);  // in registration order
};

Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

std::optional<Value> URLProtocol::propertyForKey(const std::string& key, const URLRequest& request) {
    auto it = request.properties.find(key);
    if (it == request.properties.end()) return std::nullopt;
    return it->second;
}

void URLProtocol::setProperty(Value value, const std::string& key, URLRequest& request) {
    request.properties[key] = std::move(value);
}

void URLProtocol::registerClass(const std::string& name, Class cls) {
    auto& r = registry();
    MutexLock lock(r.mutex);
    // Erasing before appending keeps names unique and makes a replaced class the newest: with A
    // and B registered, registering A again gives B, A, and A is asked first.
    std::erase_if(r.classes, [&](const auto& entry) { return entry.first == name; });
    r.classes.emplace_back(name, std::move(cls));
}

void URLProtocol::unregisterClass(const std::string& name) {
    auto& r = registry();
    MutexLock lock(r.mutex);
    std::erase_if(r.classes, [&](const auto& entry) { return entry.first == name; });
}

bool URLProtocol::isRegistered(const std::string& name) {
    auto& r = registry();
    MutexLock lock(r.mutex);
    for (const auto& entry : r.classes)
        if (entry.first == name) return true;
    return false;
}

std::unique_ptr<URLProtocol> URLProtocol::protocolForRequest(const URLRequest& request,
                                                             std::shared_ptr<URLProtocolClient> client) {
    // Copied newest first under the lock; a callback may then register or unregister classes
    // without a deadlock, though this search still uses the old list.
    std::vector<Class> classes;
    {
        auto& r = registry();
        MutexLock lock(r.mutex);
        for (auto it = r.classes.rbegin(); it != r.classes.rend(); ++it) classes.push_back(it->second);
    }
    for (const auto& cls : classes) {
        // A class without a test or a factory is passed over, as calling an empty std::function
        // throws.
        if (!cls.canInitWithRequest || !cls.make || !cls.canInitWithRequest(request)) continue;
        URLRequest canonical = cls.canonicalRequestForRequest ? cls.canonicalRequestForRequest(request) : request;
        // The first class that accepts ends the search, even if its factory gives null, so the
        // client is moved at most once.
        return cls.make(std::move(canonical), std::move(client));
    }
    return nullptr;
}

}  // namespace platform
