/*
 * Keeps one process-wide configuration object behind a file-level mutex, while each object guards
 * its own delegate and server pointers with a second mutex. Getters copy the shared pointer under
 * the lock, so what a caller received stays alive even if a setter replaces it meanwhile.
 */
#include "Common/Utils/services/GlobalConfig.h"

#include "platform/foundation/Mutex.h"

namespace {
platform::Mutex gMutex;
std::shared_ptr<GlobalConfig> gInstance PZ_GUARDED_BY(gMutex);
}  // namespace

void GlobalConfig::initConfigWith(const std::function<std::shared_ptr<GlobalConfig>()>& make) {
    platform::MutexLock lock(gMutex);
    // Test and creation share one lock, so of two threads racing here the second finds the first
    // one's instance.
    if (!gInstance) gInstance = make();
}

std::shared_ptr<GlobalConfig> GlobalConfig::shared() {
    platform::MutexLock lock(gMutex);
    return gInstance;
}

void GlobalConfig::resetForTesting() {
    platform::MutexLock lock(gMutex);
    gInstance.reset();
}

std::shared_ptr<IApplicationDelegate> GlobalConfig::app() const {
    platform::MutexLock lock(mutex_);
    return app_;
}

// The value replaced goes after the lock is given back: its end may wait for threads (the share
// server's) that ask this object meanwhile.
void GlobalConfig::setApp(std::shared_ptr<IApplicationDelegate> app) {
    {
        platform::MutexLock lock(mutex_);
        app_.swap(app);
    }
}

std::shared_ptr<IShareServer> GlobalConfig::httpServer() const {
    platform::MutexLock lock(mutex_);
    return httpServer_;
}

void GlobalConfig::setHttpServer(std::shared_ptr<IShareServer> server) {
    {
        platform::MutexLock lock(mutex_);
        httpServer_.swap(server);
    }
}

bool GlobalConfig::isExtractAllSupportedArchive() const {
    // app() has given its lock back before the delegate is asked, so the delegate's answer may
    // itself use this object.
    auto delegate = app();
    return delegate && delegate->isExtractAllSupportedArchive();
}
