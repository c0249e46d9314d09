/*
 * Drives a settings table from preferences_, a list of sections that each hold row records. The
 * table callbacks look rows up through record, which answers null for a place that does not exist,
 * and a tap runs the action stored in the record. When the settings notification arrives, the rows
 * are rebuilt and the table reloaded, so the screen follows changes made by the pickers. The load
 * methods append sections or open other screens, and clearing the cache runs as a separate job
 * that must hold the file-job lock from RunningFileJobs until its removals are done.
 */
#include "app/preferences/SystemSettingsController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/EditorBakSettings.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/preferences/AboutUsController.h"
#include "app/preferences/PickFileOrderType.h"
#include "app/preferences/PickImageFormatController.h"
#include "app/preferences/PickSystemLanguage.h"
#include "app/preferences/SettingsLoginPassword.h"
#include "app/preferences/SystemSettings.h"
#include "app/preferences/WebViewHelpController.h"
#include "app/screens/AppOtherUIViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "SystemSettingsController";
}  // namespace

// Hands out the derived SystemSettings, so its loadPreferences decides which rows appear.
std::shared_ptr<SystemSettingsController> SystemSettingsController::instance() { return SystemSettings::instance(); }

SystemSettingsController::~SystemSettingsController() = default;

void SystemSettingsController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Preferences"));
    loadPreferences();
    // The observer holds the screen weakly: a strong hold would keep it alive for as long as it is
    // registered. A notification that arrives after the screen is gone does nothing.
    auto weak = platform::weakSelf(this);
    observe(kSystemSettingsNotification, [weak](const platform::Notification&) {
        platform::performOnMain(
            [weak] {
                if (auto self = weak.lock()) self->updateSystemSettings();
            },
            true);
    });
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
}

void SystemSettingsController::viewDidUnload() {
    // Observing ends before the rows are dropped, so a late notification does not fill them again.
    stopObserving();
    preferences_.clear();
    softArrays_.clear();
    creditsArray_.clear();
    AppTableViewController::viewDidUnload();
}

void SystemSettingsController::updateSystemSettings() {
    // The rows are rebuilt before the reload, because the table asks for counts and cells from
    // preferences_ while it reloads.
    loadPreferences();
    if (tableView()) tableView()->reloadData();
}

// ---- Table ----

const SettingsRowRecord* SystemSettingsController::record(const ui::IndexPath& ip) const {
    // Both bounds are checked while the numbers are still signed; a negative place cast to size_t
    // would turn into a huge index. The returned pointer is valid only until preferences_ is next
    // changed.
    if (ip.section < 0 || ip.section >= int64_t(preferences_.size())) return nullptr;
    const auto& rows = preferences_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int64_t(rows.size())) return nullptr;
    return &rows[size_t(ip.row)];
}

const std::optional<std::string> SystemSettingsController::getDetailText(const ui::IndexPath& ip) const {
    const auto* r = record(ip);
    return r ? r->detailText : std::nullopt;
}

int64_t SystemSettingsController::numberOfSectionsInTableView(ui::TableView&) { return int64_t(preferences_.size()); }

int64_t SystemSettingsController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || section >= int64_t(preferences_.size())) return 0;
    return int64_t(preferences_[size_t(section)].size());
}

std::optional<std::string> SystemSettingsController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    // An empty or unknown section has no row 0, so record gives null and there is no header.
    const auto* first = record({section, 0});
    return first ? first->sectionTitle : std::nullopt;
}

std::shared_ptr<ui::TableViewCell> SystemSettingsController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r) return nullptr;
    // Each place has its own identifier, such as Cell_1_0 for the first row of the second section.
    // The style is fixed when a cell is made, so a cell is reused only at the place it was made
    // for.
    const std::string identifier = "Cell_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = r->makeCell(identifier);
        cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
    }
    r->fill(*cell);
    return cell;
}

std::optional<double> SystemSettingsController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r || !r->heightFollowsDetail) return kDefaultRowHeight;
    const bool pad = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    // The text wraps within the view's width less a margin, and 36 points are added to its height.
    // On a pad 768 points wide the text gets 648, and a text 40 points high makes a row of 76.
    const double width = view()->bounds().size.width - (pad ? 120 : 100);
    auto size = ui::TextMetrics::sizeOfText(r->detailText.value_or(""), ui::Font::systemFont(16), width);
    return size.height + 36;
}

void SystemSettingsController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r || !r->event) return;
    // Running the copy keeps the function alive even if loadPreferences clears the records while
    // it is still executing.
    auto event = r->event;  // the action may rebuild the rows
    platform::performOnMain([event, ip] { event(ip); }, true);
}

void SystemSettingsController::accessoryButtonTappedForRowWithIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // Goes through the table's delegate, so a tap on the accessory button does the same as a tap
    // on the row.
    if (auto d = table.delegate()) d->didSelectRowAtIndexPath(table, ip);
}

// ---- Row builders ----

void SystemSettingsController::loadClearTempPreferences() {
    std::vector<SettingsRowRecord> section;
    SettingsRowRecord format;
    format.sectionTitle = BasicLocalizedString("Import image format");
    format.text = BasicLocalizedString(ImageSettings::getImageFormatForImport());
    format.rowType = tableAccessoryDetailType();
    format.event = action(&SystemSettingsController::loadImageFormat);
    section.push_back(std::move(format));

    SettingsRowRecord clear;
    clear.text = BasicLocalizedString("Clear cache and temp files");
    clear.event = action(&SystemSettingsController::clearCacheAndTempFiles);
    section.push_back(std::move(clear));
    // Both rows go in as one section; the format row comes first because it carries the header.
    preferences_.push_back(std::move(section));
}

void SystemSettingsController::loadEditorPreferences() {
    SettingsRowRecord backup;
    backup.sectionTitle = BasicLocalizedString("Text file editor");
    backup.text = BasicLocalizedString("Auto Backup");
    backup.control = makeSwitch(EditorBakSettings::getSystemEditorAutoBak(), &SystemSettingsController::editorAutoBak);
    preferences_.push_back({std::move(backup)});
}

void SystemSettingsController::loadSoftInfos() {
    if (!isLoadSoftInfos()) return;
    auto names = AboutUsController::appInfoList(AboutUsController::kOtherAppNamesKey);
    auto links = AboutUsController::appInfoList(AboutUsController::kOtherAppLinksKey);
    // Names and links are paired by position, so lists of different length could open the wrong
    // app; then no section is added at all.
    if (names.size() != links.size()) {
        PZ_LOG(kLogClass, __func__, "names {} and links {} do not match", names.size(), links.size());
        return;
    }
    std::vector<SettingsRowRecord> apps;
    for (size_t i = 0; i < names.size(); ++i) {
        SettingsRowRecord r;
        if (i == 0) r.sectionTitle = FileBundleLocalizedString("MoreApps");
        r.text = FileBundleLocalizedStringFromTable(names[i], "AppInfo");
        // The description is looked up under the name followed by a space and the word
        // Description, in the same table as the name.
        r.detailText = FileBundleLocalizedStringFromTable(names[i] + " Description", "AppInfo");
        r.imageName = names[i] + ".png";
        r.event = action(&SystemSettingsController::loadApps);
        apps.push_back(std::move(r));
    }
    // Row i of the section was built from names[i], so loadApps can use the tapped row number
    // directly as the index of its link.
    softArrays_ = std::move(links);
    // Two empty lists have matching sizes and get this far; the check avoids a section without
    // rows.
    if (!apps.empty()) preferences_.push_back(std::move(apps));
}

void SystemSettingsController::loadApps(const ui::IndexPath& ip) {
    if (ip.row >= 0 && ip.row < int64_t(softArrays_.size()))
        ui::Application::shared().openURL(softArrays_[size_t(ip.row)]);
}

bool SystemSettingsController::openReceiverApp(const std::string& parameter) {
    const std::string scheme = AboutUsController::appInfo(kReceiverAppSchemeKey);
    if (scheme.empty()) return false;
    // The parameter is encoded so that characters with a meaning in a URL, such as a slash or a
    // question mark, arrive as part of the text.
    const std::string url = scheme + "://" + platform::PercentCoding::encodeComponent(parameter);
    // Returns false when no app answers to the scheme, just as for a missing scheme, so the caller
    // can tell that nothing was opened.
    if (!ui::Application::shared().canOpenURL(url)) return false;
    return ui::Application::shared().openURL(url);
}

// ---- Row actions ----

void SystemSettingsController::push(const std::shared_ptr<ui::ViewController>& screen) {
    // Without a navigation controller the tap has no effect.
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void SystemSettingsController::loadLoginPassword(const ui::IndexPath&) { push(SettingsLoginPassword::instance()); }
void SystemSettingsController::loadAboutUs(const ui::IndexPath&) { push(AboutUsController::instance()); }

void SystemSettingsController::loadInstruction(const ui::IndexPath&) {
    auto help = WebViewHelpController::instance();
    help->setFullpath(instructionAddress());
    // The help screen is wrapped in a navigation controller of its own and shown modally, not
    // pushed like the other screens.
    myPresentModalViewController(ui::NavigationController::create(help), true);
}
void SystemSettingsController::loadEncoding(const ui::IndexPath&) { push(PickSystemLanguage::instance()); }
void SystemSettingsController::loadFileOrderType(const ui::IndexPath&) { push(PickFileOrderType::instance()); }
void SystemSettingsController::loadImageFormat(const ui::IndexPath&) { push(PickImageFormatController::instance()); }

void SystemSettingsController::editorAutoBak(ui::Switch& sender) {
    EditorBakSettings::saveSystemEditorAutoBak(sender.isOn());
}

void SystemSettingsController::loadCredits(const ui::IndexPath& ip) {
    // Entries come in groups of three with the address last: row 0 opens entry 2 and row 1 opens
    // entry 5. The row's sign is tested below before the index is used.
    const uint64_t index = 3 * uint64_t(ip.row) + 2;
    if (ip.row >= 0 && index < creditsArray_.size()) ui::Application::shared().openURL(creditsArray_[index]);
}

void SystemSettingsController::lockOrientiation(ui::Switch& sender) {
    platform::Error error;
    // The flag and the present orientation are written in one save, so the lock is stored together
    // with the orientation it applies to.
    if (!SettingsStore::save(
            {{CommonUtil::kLockOrientationKey, platform::Value(sender.isOn())},
             {CommonUtil::kLockOrientationInterfaceKey, platform::Value(int64_t(interfaceOrientation()))}},
            &error))
        settingNotSaved(sender, CommonUtil::isLockOrientation(), error);
}

void SystemSettingsController::settingNotSaved(ui::Switch& sender, bool kept, const platform::Error& error) {
    PZ_LOG_ERROR(kLogClass, __func__, "{}", error.localizedDescription());
    // The switch shows what the setting is, and the user learns that the change did not hold.
    sender.setOn(kept);
    MessageUtil::alertMsg(FileBundleLocalizedString("SettingNotSaved") + " " + error.localizedDescription());
}

void SystemSettingsController::clearCacheAndTempFiles(const ui::IndexPath&) {
    // Granted only while no zip, upload, extraction or copy works in these folders; jobs that start
    // meanwhile wait until the clearing ends.
    if (!RunningFileJobs::tryBeginClearing()) {
        PZ_LOG(kLogClass, __func__, "refused: {} file jobs running", RunningFileJobs::count());
        MessageUtil::alertMsg(FileBundleLocalizedString(kClearCacheBusyKey));
        return;
    }
    // The clearing holds the screen while it runs; its last hold goes on the main thread.
    auto self = std::dynamic_pointer_cast<SystemSettingsController>(shared_from_this());
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), self,
        [self](ScreenJob& job) mutable {
            self->clearCacheAndTempFilesDetail(job);
            // The lambda gives up its own hold here, after the work is done, so the screen is not
            // destroyed on the job's thread.
            platform::releaseOnMain(self);
        },
        "ClearCache", false);
    clearThread_ = jobs_.currentThread();
}

void SystemSettingsController::clearCacheAndTempFilesDetail(ScreenJob& job) {
    startAnimating();
    // The chosen screen background lives in System: forget it first (its accessors bring folders
    // back), so every screen shows the built-in picture again instead of a missing file.
    bool hadBackground = false;
    // An absent or empty list means no background was chosen, so hadBackground stays false and no
    // notification is sent later.
    if (auto names = BackgroundSettings::getOtherBackgroundArray(); names && !names->empty()) {
        BackgroundSettings::removeOtherBackgroundImage(names->front());
        hadBackground = true;
    }
    FileUtil::removeSystemTempDirectory();
    FileUtil::removeSystemThumbnailDirectory();
    FileUtil::removeCacheFiles();
    // Comes after the last removal, since waiting jobs may start writing to these folders from
    // here on.
    RunningFileJobs::endClearing();
    if (hadBackground) {
        // Sent through the job's onMain because the receivers change views, and only after the
        // removals, so they load their picture from the final state.
        job.onMain([] {
            platform::NotificationCenter::defaultCenter().postNotification(
                AppOtherUIViewController::kBackgroundChangeNotification);
        });
    }
    PZ_LOG(kLogClass, __func__, "done");
    stopAnimating();
}
