/*
 * Builds the sharing screen from a table model, preferences_, that loadPreferences() recreates
 * from the server's state and the stored switch. Appearing starts the server and then rebuilds the
 * rows; the server's change notification triggers the same rebuild through reloadData(). The table
 * callbacks read the model through record(), which checks the bounds. Disappearing stops the
 * server unless automatic sharing is on, and gives back the idle timer.
 */
#include "wifishare/screens/FileShareController.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "app/shell/CommonApplication.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Label.h"
#include "wifishare/server/FileShareUtil.h"
#include "wifishare/server/WiFiShare.h"

using namespace platform::ui;

std::shared_ptr<FileShareController> FileShareController::instance() { return std::make_shared<FileShareController>(); }

FileShareController::FileShareController() {
    // httpServer_ stays null when there is no delegate or its server is of another type; the
    // methods here check for that before using it.
    if (auto app = CommonApplication::sharedAppDelegate())
        httpServer_ = std::dynamic_pointer_cast<WiFiShare>(app->httpServer());
}

FileShareController::~FileShareController() {
    // Covers destruction while the screen still holds the idle timer, when viewDidDisappear has
    // not given it back.
    if (holdsIdleTimer_) lockScreen();
}

std::string FileShareController::address() const {
    if (!httpServer_) return {};
    auto a = httpServer_->address();
    // A missing and an empty address both give "", which loadPreferences() shows as "No WIFI".
    if (!a || a->empty()) return {};
    return "http://" + *a + ":" + std::to_string(httpServer_->port());
}

void FileShareController::viewDidLoad() {
    setTitle(FileBundleLocalizedString("Sharing"));
    AppTableViewController::viewDidLoad();
    loadPreferences();
    // Every start attempt of the server, wherever it comes from.
    observe(WiFiShare::kFileShareChangeNotification, [this](const platform::Notification&) { reloadData(); });
}

void FileShareController::viewWillAppear(bool animated) {
    AppTableViewController::viewWillAppear(animated);
    // The flag pairs each unLockScreen() with one lockScreen(), even if the screen appears twice
    // without disappearing.
    if (!holdsIdleTimer_) {
        unLockScreen();
        holdsIdleTimer_ = true;
    }
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
    // Comes before reloadData(), so the rows show the outcome of this start attempt.
    if (httpServer_) httpServer_->startHttpServer();
    reloadData();
}

void FileShareController::viewDidDisappear(bool animated) {
    AppTableViewController::viewDidDisappear(animated);
    if (httpServer_ && !FileShareUtil::isAutomaticallyOpenShare()) httpServer_->stopHttpServer();
    if (holdsIdleTimer_) {
        lockScreen();
        holdsIdleTimer_ = false;
    }
}

void FileShareController::viewDidUnload() {
    // The observer from viewDidLoad captures a bare this; ending it first keeps a late
    // notification from refilling the rows cleared next.
    stopObserving();
    preferences_.clear();
    AppTableViewController::viewDidUnload();
}

void FileShareController::loadPreferences() {
    address_ = address();
    std::vector<SettingsRowRecord> section(2);
    section[0].sectionTitle = FileBundleLocalizedString("Wifi");
    section[0].detailText = FileBundleLocalizedString("EnterWifiAddress");
    section[0].text = address_.empty() ? "No WIFI" : address_;
    // A failure text counts only while the server is not running, and then replaces the address
    // and "No WIFI" alike.
    if (httpServer_ && !httpServer_->isRunning() && !httpServer_->startFailure().empty()) {
        // The server could not start: no address to type, and the reason instead.
        section[0].text = FileBundleLocalizedString("SharingOff");
        section[0].detailText = httpServer_->startFailure();
    }
    // The closures end up in objects that preferences_ holds, so a strong pointer would keep the
    // controller alive through itself. shared_from_this() also requires that a shared_ptr already
    // owns the controller.
    std::weak_ptr<FileShareController> weak = std::dynamic_pointer_cast<FileShareController>(shared_from_this());
    section[0].event = [weak](const IndexPath& ip) {
        if (auto self = weak.lock()) self->loadWifiInfo(ip);
    };
    section[1].rowType = 0;
    section[1].text = FileBundleLocalizedString("Automatically open");
    auto sw = Switch::create();
    sw->setOn(FileShareUtil::isAutomaticallyOpenShare());
    sw->addTarget(ValueChanged, [weak](Control& sender) {
        if (auto self = weak.lock()) self->changeAutoShare(static_cast<Switch&>(sender));
    });
    section[1].control = sw;
    // The whole model is replaced by one section of two rows, so pointers obtained from record()
    // earlier become invalid here.
    preferences_.clear();
    preferences_.push_back(std::move(section));
    loadPreferencesEnd();
}

void FileShareController::reloadData() {
    // When hopToMain reports that it took the work, the closure does the rebuild on the main
    // thread and this call ends.
    if (platform::hopToMain([weak = platform::weakSelf(this)] {
            if (auto self = weak.lock()) self->reloadData();
        }))
        return;
    loadPreferences();
    if (tableView()) tableView()->reloadData();
}

void FileShareController::changeAutoShare(Switch& sender) { FileShareUtil::setAutomaticallyOpenShare(sender.isOn()); }

// ---- Table ----

const SettingsRowRecord* FileShareController::record(const IndexPath& ip) const {
    // With one section of two rows, {0, 1} finds the switch row, while {0, 2} and {1, 0} give
    // nullptr.
    if (ip.section < 0 || ip.section >= int64_t(preferences_.size())) return nullptr;
    const auto& rows = preferences_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int64_t(rows.size())) return nullptr;
    return &rows[size_t(ip.row)];
}

int64_t FileShareController::numberOfSectionsInTableView(TableView&) { return int64_t(preferences_.size()); }

int64_t FileShareController::numberOfRowsInSection(TableView&, int64_t section) {
    if (section < 0 || section >= int64_t(preferences_.size())) return 0;
    return int64_t(preferences_[size_t(section)].size());
}

std::optional<std::string> FileShareController::titleForHeaderInSection(TableView&, int64_t section) {
    // The title is carried by the section's first row, so an empty or unknown section has none.
    const auto* first = record({section, 0});
    return first ? first->sectionTitle : std::nullopt;
}

std::shared_ptr<TableViewCell> FileShareController::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    const auto* r = record(ip);
    if (!r) return nullptr;
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = TableViewCell::create(CellStyle::Subtitle, "Cell");
        cell->setSelectionStyle(CellSelectionStyle::Gray);
    }
    r->fill(*cell);
    if (cell->detailTextLabel()) cell->detailTextLabel()->setFont(Font::systemFont(13));
    return cell;
}

void FileShareController::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
    const auto* r = record(ip);
    // The switch row is given no event, so selecting it does nothing; only the switch itself
    // responds.
    if (!r || !r->event) return;
    auto event = r->event;  // the operation may rebuild the rows
    platform::performOnMain([event, ip] { event(ip); }, true);
}

void FileShareController::accessoryButtonTappedForRowWithIndexPath(TableView& table, const IndexPath& ip) {
    didSelectRowAtIndexPath(table, ip);
}
