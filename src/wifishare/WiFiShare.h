// WiFiShare.h — the Wi-Fi share server holder the application delegate keeps. It follows the
// application: going to the background stops serving, forgets every browser login and deletes
// the upload staging folder; returning to the foreground serves again only if it was serving
// when the application left (a server the user had stopped stays stopped).
//
// Every start and stop empties the job staging folder (System/Tmp); a start posts
// "FileShareChangeNotifiation"; a stop drops the zip-download records. The HTTP server itself
// is not built yet: serving is the holder's state and its side effects. Main thread.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "wifishare/WiFiShareBase.h"

class WiFiShare : public WiFiShareBase, public std::enable_shared_from_this<WiFiShare> {
public:
    static constexpr const char* kFileShareChangeNotification = "FileShareChangeNotifiation";
    static constexpr const char* kBonjourType = "_http._tcp.";

    // Created with the application delegate's port (its low 16 bits), not serving; follows the
    // application's background and foreground from now on.
    static std::shared_ptr<WiFiShare> create();
    ~WiFiShare() override;

    void startHttpServer() override;
    void stopHttpServer() override;
    bool isRunning() const override { return running_; }
    uint16_t port() const { return port_; }
    const std::string& documentRoot() const { return documentRoot_; }

    // The application's background and foreground notifications.
    void enterBackground(const platform::Notification&);
    void enterForeground(const platform::Notification&);
    // Whether the server was serving when the application went to the background.
    bool wasRunningBeforeBackground() const { return resumeOnForeground_; }

    // Zip downloads being built for browsers, by their identifier.
    void addZipRecord(const std::string& id, platform::Value record);
    size_t zipRecordCount() const { return zipRecords_.size(); }

    WiFiShare() = default;

private:
    uint16_t port_ = 0;
    std::string documentRoot_;
    bool running_ = false;
    bool resumeOnForeground_ = false;
    std::map<std::string, platform::Value> zipRecords_;
    platform::NotificationCenter::Token backgroundToken_ = 0;
    platform::NotificationCenter::Token foregroundToken_ = 0;
};
