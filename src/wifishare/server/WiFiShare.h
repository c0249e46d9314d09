// WiFiShare.h — the Wi-Fi share server holder the application delegate keeps: the web interface's
// HTTP server (port 41491 by default, the "docroot" resource folder as its document root, announced
// as "_http._tcp." where the machine runs Avahi, one UHTTPConnection — or the connection class the
// program names — per client), the zip progress records, and how it follows the application.
//
// Going to the background stops serving, forgets every browser login and deletes the upload
// staging folder; returning to the foreground serves again only if it was serving when the
// application left (a server the user had stopped stays stopped). Every start and stop empties the
// Wi-Fi zip folder (System/Tmp/WifiZip; the rest of the job staging folder belongs to other jobs);
// every start attempt posts "FileShareChangeNotifiation"; a stop first ends the work of requests
// whose answers wait for it (ShareWork: a question put to the device's user is withdrawn, and its
// request answered as refused), then stops the server, stops the zip jobs and drops their records
// and archives, and drops the kept folder listings and closes their watch. Start,
// stop and the life-cycle run on the main thread; the zip jobs, their records and the kept
// listings are thread-safe (connections and zip workers use them).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/http/HTTPServer.h"
#include "wifishare/server/ShareListingCache.h"
#include "wifishare/server/ShareWork.h"
#include "wifishare/server/ShareZipJobs.h"
#include "wifishare/server/WiFiShareBase.h"
#include "wifishare/server/WifiDownloadItem.h"

class UHTTPConnection;

class WiFiShare : public WiFiShareBase, public std::enable_shared_from_this<WiFiShare> {
public:
    static constexpr const char* kFileShareChangeNotification = "FileShareChangeNotifiation";
    static constexpr const char* kBonjourType = "_http._tcp.";

    using ConnectionFactory = platform::http::HTTPServer::ConnectionFactory;

    // Where the server listens, for every holder made afterwards: "ADDRESS" or "ADDRESS:PORT"
    // ("[ADDRESS]:PORT" for IPv6; port 0 takes a free one). "" (the default) listens on every IPv4
    // address on the application delegate's port. False, and nothing changes, for a text that is
    // not an address, a port without one (":80") among them.
    [[nodiscard]] static bool setListenAddress(const std::string& text);
    static std::string listenAddressSetting();

    // Created with the application delegate's port (its low 16 bits), not serving; follows the
    // application's background and foreground from now on. `factory` makes the connection objects
    // (UHTTPConnection when empty).
    static std::shared_ptr<WiFiShare> create(ConnectionFactory factory = {});
    ~WiFiShare() override;

    void startHttpServer() override;
    void stopHttpServer() override;
    // The port served on (the one asked for when not serving).
    uint16_t port() const;
    const std::string& documentRoot() const { return documentRoot_; }
    // "http://ADDRESS:PORT" for the address() to type into a browser; "" when there is none.
    std::string addressURL() const;

    // The application's background and foreground notifications.
    void enterBackground(const platform::Notification&);
    void enterForeground(const platform::Notification&);
    // Whether the server was serving when the application went to the background.
    bool wasRunningBeforeBackground() const { return resumeOnForeground_; }

    // The zip jobs and their records.
    const std::shared_ptr<ShareZipJobs>& zipJobs() const { return zipJobs_; }
    // The work of requests whose answers are deferred: stopped before the server stops, started
    // again with it.
    const std::shared_ptr<ShareWork>& work() const { return work_; }
    // A connection object of the configured class, attached to no client: work that runs the
    // flavour's hooks apart from the connection being served (a listing made on a job) uses one.
    std::shared_ptr<UHTTPConnection> detachedConnection();
    // The folder listings kept while their folders do not change; emptied, and its watch closed,
    // when the server stops.
    const std::shared_ptr<ShareListingCache>& listingCache() const { return listingCache_; }

    // ---- Zip progress records, by guid (nothing happens for an empty guid) ----
    void addDownloadItem(const WifiDownloadItem& item);
    std::optional<WifiDownloadItem> getDownloadItem(const std::string& guid) const;
    void updateDownloaditem(const std::string& guid, uint64_t size);
    void updateDownloaditemFinish(const std::string& guid);
    size_t downloadItemCount() const;

    WiFiShare() = default;

private:
    void initHttpServer() override;

    uint16_t requestedPort_ = 0;
    std::string documentRoot_;
    bool resumeOnForeground_ = false;
    ConnectionFactory factory_;
    std::shared_ptr<ShareZipJobs> zipJobs_ = ShareZipJobs::create();
    std::shared_ptr<ShareWork> work_ = std::make_shared<ShareWork>();
    std::shared_ptr<ShareListingCache> listingCache_ = std::make_shared<ShareListingCache>();
    platform::NotificationCenter::Token backgroundToken_ = 0;
    platform::NotificationCenter::Token foregroundToken_ = 0;
};
