#include "wifishare/server/WiFiShare.h"

#include <arpa/inet.h>

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "wifishare/server/UHTTPConnection.h"

namespace {
constexpr const char* kLogClass = "WiFiShare";

struct ListenSetting {
    platform::Mutex mutex;
    std::string address PZ_GUARDED_BY(mutex);
    std::optional<uint16_t> port PZ_GUARDED_BY(mutex);
};

ListenSetting& listenSetting() {
    static ListenSetting s;
    return s;
}

bool isAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, text.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

bool WiFiShare::setListenAddress(const std::string& text) {
    std::string address = text;
    std::optional<uint16_t> port;
    auto takePort = [&](const std::string& digits) {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long n = std::stoul(digits);
        if (n > 65535) return false;
        port = static_cast<uint16_t>(n);
        return true;
    };
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return false;
        address = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !takePort(rest.substr(1)))) return false;
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        const size_t colon = text.find(':');
        address = text.substr(0, colon);
        if (!takePort(text.substr(colon + 1))) return false;
    }
    // Only the whole text left empty means the default: a port without its address (":80",
    // "[]:80") names no address, and is no way to ask for every one.
    if (address.empty() ? !text.empty() : !isAddress(address)) return false;
    auto& s = listenSetting();
    platform::MutexLock lock(s.mutex);
    s.address = address;
    s.port = port;
    return true;
}

std::string WiFiShare::listenAddressSetting() {
    auto& s = listenSetting();
    platform::MutexLock lock(s.mutex);
    return s.address;
}

std::shared_ptr<WiFiShare> WiFiShare::create(ConnectionFactory factory) {
    auto share = std::make_shared<WiFiShare>();
    share->factory_ = std::move(factory);
    share->initHttpServer();
    return share;
}

void WiFiShare::initHttpServer() {
    if (webServer_) return;
    const auto config = GlobalConfig::shared();
    const auto app = config ? config->app() : nullptr;
    const int64_t appPort = app ? app->httpServerPort() : IApplicationDelegate::kHttpServerPort;
    requestedPort_ = static_cast<uint16_t>(appPort & 0xffff);
    std::string address;
    {
        auto& s = listenSetting();
        platform::MutexLock lock(s.mutex);
        address = s.address;
        if (s.port) requestedPort_ = *s.port;
    }
    const auto docroot = platform::Bundle::main().resourcePath() / "docroot";
    documentRoot_ = platform::FileStatus::leadsToFolder(docroot.string()) ? docroot.string() : std::string();

    webServer_ = std::make_unique<platform::http::HTTPServer>();
    webServer_->setPort(requestedPort_);
    webServer_->setListenAddress(address);
    webServer_->setDocumentRoot(documentRoot_);
    webServer_->setType(kBonjourType);
    webServer_->setCheckHostAndOrigin(true);
    webServer_->setContentTypeResolver(
        [](const std::string& path) { return UHTTPConnection::contentTypeOfFile(path); });
    std::weak_ptr<WiFiShare> weak = weak_from_this();
    ConnectionFactory factory = factory_;
    webServer_->setConnectionFactory([weak, factory]() -> std::shared_ptr<platform::http::HTTPConnection> {
        auto connection = factory ? factory() : std::make_shared<UHTTPConnection>();
        if (auto u = std::dynamic_pointer_cast<UHTTPConnection>(connection)) u->setShare(weak);
        return connection;
    });

    auto& center = platform::NotificationCenter::defaultCenter();
    backgroundToken_ = center.addObserver(shared_from_this(), "UIApplicationDidEnterBackgroundNotification",
                                          &WiFiShare::enterBackground);
    foregroundToken_ = center.addObserver(shared_from_this(), "UIApplicationWillEnterForegroundNotification",
                                          &WiFiShare::enterForeground);
}

WiFiShare::~WiFiShare() {
    auto& center = platform::NotificationCenter::defaultCenter();
    if (backgroundToken_) center.removeObserver(backgroundToken_);
    if (foregroundToken_) center.removeObserver(foregroundToken_);
    work_->stop();
    if (webServer_) webServer_->stop();
    listingCache_->stop();
    // The holder may go as late as the process's exit, when the container's folders are gone:
    // only jobs still there are stopped.
    try {
        if (zipJobs_->runningCount() > 0 || zipJobs_->count() > 0) zipJobs_->stopAll();
    } catch (const std::exception& e) {
        PZ_LOG_WARN(kLogClass, __func__, "zip jobs not stopped: {}", e.what());
    }
}

void WiFiShare::startHttpServer() {
    if (!webServer_ || webServer_->isRunning()) return;
    FileOpertion::deleteFile(ShareZipJobs::zipDirectory(false));
    PZ_LOG(kLogClass, __func__, "port={}", requestedPort_);
    work_->start();
    platform::Error error;
    if (webServer_->start(&error)) {
        startFailure_.clear();
        startError_.clear();
    } else {
        PZ_LOG_WARN(kLogClass, __func__, "not serving: {}", error.userInfo.toJSON());
        // The HTTP server says why in a text of its own, other errors in their description.
        const std::string* said = error.userInfo.asString();
        startError_ = said ? *said : error.localizedDescription();
        if (startError_.empty()) startError_ = "it could not start";
        // The user learns that sharing is off and why; the Sharing tab tries again when it shows.
        std::string text = FileBundleLocalizedString("SharingPortUnavailable");
        if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(requestedPort_));
        startFailure_ = text;
    }
    platform::NotificationCenter::defaultCenter().postNotification(kFileShareChangeNotification);
}

void WiFiShare::stopHttpServer() {
    // The requests whose answers wait for this work get them (a question withdrawn is a refusal)
    // while the server still sends them.
    work_->stop();
    if (webServer_ && webServer_->isRunning()) {
        webServer_->stop();
        PZ_LOG(kLogClass, __func__, "port={}", requestedPort_);
    }
    // No connection is left to read the listings: their watch closes with the server.
    listingCache_->stop();
    // The workers are told to stop and end on their own threads (each removes its own folder); the
    // records and the archives already made go now.
    zipJobs_->stopAll();
}

std::shared_ptr<UHTTPConnection> WiFiShare::detachedConnection() {
    auto connection =
        factory_ ? std::dynamic_pointer_cast<UHTTPConnection>(factory_()) : std::make_shared<UHTTPConnection>();
    if (connection) connection->setShare(weak_from_this());
    return connection;
}

uint16_t WiFiShare::port() const { return webServer_ ? webServer_->port() : requestedPort_; }

std::string WiFiShare::addressURL() const {
    auto a = address();
    if (!a || a->empty()) return {};
    return "http://" + *a + ":" + std::to_string(port());
}

void WiFiShare::enterBackground(const platform::Notification&) {
    resumeOnForeground_ = isRunning();
    stopHttpServer();
    removeAllLoginGuid();
    TempDirectoryUtil::deleteHttpServerDirectory();
}

void WiFiShare::enterForeground(const platform::Notification&) {
    // Only a server that was serving comes back: one the user stopped must not expose the files.
    if (!resumeOnForeground_) return;
    resumeOnForeground_ = false;
    startHttpServer();
}

// ---- Records ----

void WiFiShare::addDownloadItem(const WifiDownloadItem& item) { zipJobs_->addDownloadItem(item); }

std::optional<WifiDownloadItem> WiFiShare::getDownloadItem(const std::string& guid) const {
    return zipJobs_->getDownloadItem(guid);
}

void WiFiShare::updateDownloaditem(const std::string& guid, uint64_t size) { zipJobs_->updateDownloaditem(guid, size); }

void WiFiShare::updateDownloaditemFinish(const std::string& guid) { zipJobs_->updateDownloaditemFinish(guid); }

size_t WiFiShare::downloadItemCount() const { return zipJobs_->count(); }
