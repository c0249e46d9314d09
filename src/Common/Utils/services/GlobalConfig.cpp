#include "Common/Utils/services/GlobalConfig.h"

namespace {
std::mutex gMutex;
std::shared_ptr<GlobalConfig> gInstance;
}  // namespace

void GlobalConfig::initConfigWith(const std::function<std::shared_ptr<GlobalConfig>()>& make) {
    std::lock_guard lock(gMutex);
    if (!gInstance) gInstance = make();
}

std::shared_ptr<GlobalConfig> GlobalConfig::shared() {
    std::lock_guard lock(gMutex);
    return gInstance;
}

void GlobalConfig::resetForTesting() {
    std::lock_guard lock(gMutex);
    gInstance.reset();
}

std::shared_ptr<IApplicationDelegate> GlobalConfig::app() const {
    std::lock_guard lock(mutex_);
    return app_;
}

// The value replaced goes after the lock is given back: its end may wait for threads (the share
// server's) that ask this object meanwhile.
void GlobalConfig::setApp(std::shared_ptr<IApplicationDelegate> app) {
    {
        std::lock_guard lock(mutex_);
        app_.swap(app);
    }
}

std::shared_ptr<IShareServer> GlobalConfig::httpServer() const {
    std::lock_guard lock(mutex_);
    return httpServer_;
}

void GlobalConfig::setHttpServer(std::shared_ptr<IShareServer> server) {
    {
        std::lock_guard lock(mutex_);
        httpServer_.swap(server);
    }
}

bool GlobalConfig::isExtractAllSupportedArchive() const {
    auto delegate = app();
    return delegate && delegate->isExtractAllSupportedArchive();
}
