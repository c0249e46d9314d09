// GlobalConfig.h — the configuration singleton: how code without a screen (zip threads, archive
// tables, Wi-Fi request handlers) reaches the application delegate and the Wi-Fi share server.
// Thread-safe.
#pragma once
#include <functional>
#include <memory>

#include "Common/Utils/services/IApplicationDelegate.h"
#include "Common/Utils/services/IShareServer.h"
#include "platform/foundation/Mutex.h"

class GlobalConfig {
public:
    // A plain instance for `app` (not the shared one).
    explicit GlobalConfig(std::shared_ptr<IApplicationDelegate> app) : app_(std::move(app)) {}
    virtual ~GlobalConfig() = default;

    // Creates the shared instance as a `Config` once per process; later calls change nothing,
    // also when they come from several threads at once.
    template <class Config = GlobalConfig>
    static void initConfig(std::shared_ptr<IApplicationDelegate> app) {
        initConfigWith([&app] { return std::shared_ptr<GlobalConfig>(std::make_shared<Config>(app)); });
    }
    // The shared instance; null before initConfig.
    static std::shared_ptr<GlobalConfig> shared();

    std::shared_ptr<IApplicationDelegate> app() const;
    void setApp(std::shared_ptr<IApplicationDelegate> app);
    std::shared_ptr<IShareServer> httpServer() const;
    void setHttpServer(std::shared_ptr<IShareServer> server);

    // The delegate's switch, asked on every call; false without a delegate.
    bool isExtractAllSupportedArchive() const;

    // Drops the shared instance, so that a test can register another one.
    static void resetForTesting();

private:
    static void initConfigWith(const std::function<std::shared_ptr<GlobalConfig>()>& make);

    mutable platform::Mutex mutex_;
    std::shared_ptr<IApplicationDelegate> app_ PZ_GUARDED_BY(mutex_);
    std::shared_ptr<IShareServer> httpServer_ PZ_GUARDED_BY(mutex_);
};

// The configuration class this product registers; it adds nothing.
class AppGlobalConfig : public GlobalConfig {
public:
    using GlobalConfig::GlobalConfig;
};
