/*
 * Shows one row whose text is worked out anew from the share server's state each time the table
 * asks for its cell. Nothing is cached, so keeping the row current only takes a reload, done on
 * appearing, on the server's change notice and on the application becoming active.
 */
#include "wifishare/FileShareController.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "wifishare/WiFiShare.h"

using namespace platform::ui;

std::string FileShareController::serverStatusText() {
    auto config = GlobalConfig::shared();
    auto server = config ? config->httpServer() : nullptr;
    if (!server) return "No share server";
    if (!server->isRunning()) return "Stopped";
    // Only a WiFiShare can tell its address; a running server of another type gets the plain
    // "Running" below.
    if (auto share = std::dynamic_pointer_cast<WiFiShare>(server)) {
        const std::string url = share->addressURL();
        // An empty address while the server runs gives, for port 8080, "No WIFI (port 8080)".
        return url.empty() ? "No WIFI (port " + std::to_string(share->port()) + ")" : url;
    }
    return "Running";
}

void FileShareController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Sharing"));
    // The handler holds a bare pointer to the screen, so the observations must not outlast it.
    auto reloadOn = [this](const platform::Notification&) { reload(); };
    observe(WiFiShare::kFileShareChangeNotification, reloadOn);
    // The network may have changed while the application was in the background, without a notice
    // from the server.
    observe("UIApplicationDidBecomeActiveNotification", reloadOn);
}

void FileShareController::viewWillAppear(bool animated) {
    AppTableViewController::viewWillAppear(animated);
    reload();
}

void FileShareController::reload() {
    if (tableView()) tableView()->reloadData();
}

std::optional<std::string> FileShareController::titleForHeaderInSection(TableView&, int64_t) {
    return std::string("Wi-Fi sharing");
}

std::optional<std::string> FileShareController::titleForFooterInSection(TableView&, int64_t) {
    return std::string("Open this address in a web browser on the same network to see, download, create and "
                       "delete the documents. The sharing password, if set, is asked first.");
}

std::shared_ptr<TableViewCell> FileShareController::cellForRowAtIndexPath(TableView& table, const IndexPath&) {
    auto cell = table.dequeueReusableCellWithIdentifier("Status");
    if (!cell) cell = TableViewCell::create(CellStyle::Value1, "Status");
    cell->textLabel()->setText("Address");
    // Set on reused cells too; otherwise a reload would show the old status.
    cell->detailTextLabel()->setText(serverStatusText());
    cell->setSelectionStyle(CellSelectionStyle::None);
    return cell;
}
