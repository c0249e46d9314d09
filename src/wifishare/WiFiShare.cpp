/*
 * Keeps the share server's serving state and ties it to the application's life cycle. create()
 * subscribes the new object to the background and foreground notifications. The background handler
 * saves running_ in resumeOnForeground_ before stopping, and the foreground handler uses up that
 * flag to start again.
 */
#include "wifishare/WiFiShare.h"

#include "Common/Utils/files/FileOpertion.h"
#include "Common/Utils/files/TempDirectoryUtil.h"
#include "app/shell/CommonApplication.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

std::shared_ptr<WiFiShare> WiFiShare::create() {
    auto share = std::make_shared<WiFiShare>();
    auto app = CommonApplication::sharedAppDelegate();
    const int64_t port = app ? app->httpServerPort() : CommonApplication::kHttpServerPort;
    // Only the low 16 bits survive: 8080 stays 8080, while 65537 would become 1.
    share->port_ = static_cast<uint16_t>(port & 0xffff);
    share->documentRoot_ = (platform::Bundle::main().resourcePath() / "docroot").string();
    auto& center = platform::NotificationCenter::defaultCenter();
    share->backgroundToken_ =
        center.addObserver(share, "UIApplicationDidEnterBackgroundNotification", &WiFiShare::enterBackground);
    share->foregroundToken_ =
        center.addObserver(share, "UIApplicationWillEnterForegroundNotification", &WiFiShare::enterForeground);
    return share;
}

WiFiShare::~WiFiShare() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // A zero token means nothing was registered, as for an object constructed without create().
    if (backgroundToken_) center.removeObserver(backgroundToken_);
    if (foregroundToken_) center.removeObserver(foregroundToken_);
}

void WiFiShare::startHttpServer() {
    if (running_) return;
    FileOpertion::removeTempDirectory();
    // Set before the notification is posted, so an observer asking isRunning() already sees true.
    running_ = true;
    PZ_LOG("WiFiShare", __func__, "port={}", port_);
    platform::NotificationCenter::defaultCenter().postNotification(kFileShareChangeNotification);
}

void WiFiShare::stopHttpServer() {
    if (running_) {
        FileOpertion::removeTempDirectory();
        running_ = false;
        PZ_LOG("WiFiShare", __func__, "port={}", port_);
    }
    // Outside the check, so records added while not serving are dropped too.
    zipRecords_.clear();
}

void WiFiShare::enterBackground(const platform::Notification&) {
    // Must come before stopHttpServer(), which clears running_; read afterwards, the flag would be
    // false and nothing would resume.
    resumeOnForeground_ = running_;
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

void WiFiShare::addZipRecord(const std::string& id, platform::Value record) { zipRecords_[id] = std::move(record); }
