/*
 * Builds the rows of a grouped table from entries of a strings table and runs the action of the
 * row that is tapped. When the view loads, loadPreferences fills preferences_ with the contact
 * section and then calls loadSoftInfos, which may add a section of other applications. The table
 * callbacks read preferences_ through record(), and a tap runs the row's event on the main loop.
 * softArrays_ holds the links of the second section in row order, so the two must be changed
 * together.
 */
#include "app/preferences/AboutUsController.h"

#include <sys/utsname.h>

#include <set>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/text/LocaleUtil.h"
#include "app/preferences/LogoView.h"
#include "app/shell/CommonApplication.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/Application.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "AboutUsController";

constexpr double kHeaderHeight = 67;
const char* const kAppInfoTable = "AppInfo";

std::string trim(std::string_view s) { return std::string(platform::Blanks::trimmed(s, platform::Blanks::kAscii)); }
}  // namespace

// The key is also passed as the fallback text, so a missing entry comes back as the key itself. An
// entry whose text equals its key therefore counts as missing too.
std::string AboutUsController::appInfo(const std::string& key) {
    // A key the table lacks answers itself: that is no content.
    std::string value = FileBundleLocalizedStringFromTable(key, kAppInfoTable, key);
    return value == key ? std::string() : trim(value);
}

std::vector<std::string> AboutUsController::appInfoList(const std::string& key) {
    std::vector<std::string> out;
    const std::string text = appInfo(key);
    size_t start = 0;
    // The "<=" lets the last part through when no comma follows it. For "a, ,b" the parts start at
    // 0, 2 and 4; the blank one is dropped, and start becomes 6, past the size of 5. An empty text
    // takes one turn and gives an empty list.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (auto part = trim(text.substr(start, comma - start)); !part.empty()) out.push_back(part);
        start = comma + 1;
    }
    return out;
}

// Binds a row action to this controller through a weak reference. The controller owns the rows and
// the rows own their events, so a strong reference would form a cycle and keep the controller
// alive for good. Once the controller is gone, the event does nothing.
std::function<void(const ui::IndexPath&)> AboutUsController::action(
    void (AboutUsController::*method)(const ui::IndexPath&)) {
    auto weak = platform::weakSelf(this);
    return [weak, method](const ui::IndexPath& ip) {
        if (auto self = weak.lock()) ((*self).*method)(ip);
    };
}

void AboutUsController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("AboutUs"));
    loadCustomTableView();
    loadPreferences();
}

void AboutUsController::loadCustomTableView() {
    if (tableView())
        tableView()->setTableHeaderView(LogoView::create({0, 0, view()->bounds().size.width, kHeaderHeight}));
}

void AboutUsController::loadPreferences() {
    preferences_.clear();
    // Cleared here because loadSoftInfos returns early when its lists do not match, and links of
    // an earlier load would otherwise remain.
    softArrays_.clear();
    const int64_t info = tableAccessoryDetailType();
    // The ways to reach the maker are always offered; only the chat contact is for Chinese
    // locales, and only when the maker gives one.
    std::vector<SettingsRowRecord> contact;
    auto addRow = [&](std::string text, std::string detail,
                      void (AboutUsController::*pressed)(const platform::ui::IndexPath&)) {
        SettingsRowRecord r;
        r.text = std::move(text);
        r.detailText = std::move(detail);
        r.rowType = info;
        r.event = action(pressed);
        contact.push_back(std::move(r));
    };
    addRow(FileBundleLocalizedString("Email"), appInfo(kSupportEmailKey), &AboutUsController::emailButtonPressed);
    if (auto chat = appInfo(kChatContactKey);
        !chat.empty() && (LocaleUtil::isChinaAll() || LocaleUtil::isChinaInner())) {
        // This row gets no event, so didSelectRowAtIndexPath ignores a tap on it.
        SettingsRowRecord r;
        r.text = "QQ";
        r.detailText = chat;
        contact.push_back(std::move(r));
    }
    addRow(FileBundleLocalizedString("WebSite"), appInfo(kWebSiteKey), &AboutUsController::webButtonPressed);
    addRow(FileBundleLocalizedString("WriteAReview"), FileBundleLocalizedString("Thanksforyoursupport"),
           &AboutUsController::ReviewApp);
    // The contact section has to go in before loadSoftInfos appends its own, since the sections
    // show in the order of preferences_.
    preferences_.push_back(std::move(contact));
    loadSoftInfos();
}

void AboutUsController::loadSoftInfos() {
    auto names = appInfoList(kOtherAppNamesKey);
    auto links = appInfoList(kOtherAppLinksKey);
    // Names and links are paired by position only. appInfoList drops empty parts, so three names
    // with the links "x,,z" count as 3 against 2, and the section is left out rather than shown
    // with shifted links.
    if (names.size() != links.size()) {
        PZ_LOG(kLogClass, __func__, "names {} and links {} do not match", names.size(), links.size());
        return;
    }
    // This product itself is never offered.
    if (auto own = appInfo(kReviewURLKey); !own.empty()) {
        // Runs from the end so that an erase moves only entries already checked. Name and link go
        // together to keep the pairs aligned: with links {a, own, own}, indexes 2 and 1 are erased
        // and a stays at 0.
        for (size_t i = links.size(); i-- > 0;)
            if (links[i] == own) {
                links.erase(links.begin() + long(i));
                names.erase(names.begin() + long(i));
            }
    }
    const auto freeList = appInfoList(kFreeAppNamesKey);
    const std::set<std::string> free(freeList.begin(), freeList.end());
    std::vector<SettingsRowRecord> apps;
    for (size_t i = 0; i < names.size(); ++i) {
        SettingsRowRecord r;
        // The section's title travels on its first row, where titleForHeaderInSection looks for
        // it.
        if (i == 0) r.sectionTitle = FileBundleLocalizedString("MoreApps");
        r.text = FileBundleLocalizedStringFromTable(names[i], kAppInfoTable);
        // The free list is matched against the untranslated name, which is also the key for the
        // title, the description and the image.
        if (free.count(names[i])) r.text += " (" + FileBundleLocalizedString("Free") + ")";
        r.detailText = FileBundleLocalizedStringFromTable(names[i] + " Description", kAppInfoTable);
        r.imageName = names[i] + ".png";
        r.event = action(&AboutUsController::loadApps);
        apps.push_back(std::move(r));
    }
    // Stored after this product's own entry was removed, so index i here is row i of the section,
    // as loadApps expects.
    softArrays_ = std::move(links);
    // An empty list adds no section, so no bare header appears.
    if (!apps.empty()) preferences_.push_back(std::move(apps));
}

// ---- Table ----

const SettingsRowRecord* AboutUsController::record(const ui::IndexPath& ip) const {
    // Gives null for a path outside the rows, which the callers check. The pointer leads into
    // preferences_ and is valid only until the rows are rebuilt.
    if (ip.section < 0 || ip.section >= int64_t(preferences_.size())) return nullptr;
    const auto& rows = preferences_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int64_t(rows.size())) return nullptr;
    return &rows[size_t(ip.row)];
}

int64_t AboutUsController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || section >= int64_t(preferences_.size())) return 0;
    return int64_t(preferences_[size_t(section)].size());
}

std::optional<std::string> AboutUsController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    const auto* first = record({section, 0});
    return first ? first->sectionTitle : std::nullopt;
}

std::shared_ptr<ui::TableViewCell> AboutUsController::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r) return nullptr;
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, "Cell");
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
    }
    r->fill(*cell);
    return cell;
}

void AboutUsController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r || !r->event) return;
    // The event is copied, and the task holds that copy, so it can still run if the rows are
    // rebuilt and the record is gone.
    auto event = r->event;
    platform::performOnMain([event, ip] { event(ip); }, true);
}

void AboutUsController::accessoryButtonTappedForRowWithIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    didSelectRowAtIndexPath(table, ip);
}

// ---- Row actions ----

void AboutUsController::emailButtonPressed(const ui::IndexPath&) {
    // Zeroed first, so that the fields are empty texts if uname fails.
    struct utsname u {};
    ::uname(&u);
    const bool pad = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    // Nine line breaks come first, which leaves room for the user's message above the device
    // details.
    std::string body(9, '\n');
    body += std::string(pad ? "iPad" : "iPhone") + " " + u.sysname + " " + platform::Device::systemVersion() +
            "\nDevice:" + u.machine + " \n" + SoftUtil::soft_title_version();
    // The member keeps the mail object alive after this method returns; the next press replaces
    // it. It is handed only a weak reference to this controller, which owns it.
    email_ = UEmail::create(weak_from_this());
    email_->setIsHtml(false);
    // The entry may name several addresses separated by commas; each becomes a recipient, while
    // the row shows the entry's text undivided.
    email_->setRecipients(appInfoList(kSupportEmailKey));
    email_->emailMessage(body, SoftUtil::title());
}

void AboutUsController::webButtonPressed(const ui::IndexPath&) {
    if (auto web = appInfo(kWebSiteKey); !web.empty()) ui::Application::shared().openURL(web);
}

void AboutUsController::ReviewApp(const ui::IndexPath&) {
    // The maker's review page, else the store's page of this application when it has one.
    std::string url = appInfo(kReviewURLKey);
    // The application delegate is asked only when the table has no review page. If neither gives
    // an address, the tap does nothing.
    if (url.empty())
        if (auto app = CommonApplication::sharedAppDelegate()) url = app->reviewAppURL();
    if (!url.empty()) ui::Application::shared().openURL(url);
}

void AboutUsController::loadApps(const ui::IndexPath& ip) {
    // Only the row is checked, not the section, so this action belongs on rows of the other
    // applications alone.
    if (ip.row >= 0 && ip.row < int64_t(softArrays_.size()))
        ui::Application::shared().openURL(softArrays_[size_t(ip.row)]);
}

void AboutUsController::moreAppPressed() {
    if (auto url = appInfo(kMoreAppsURLKey); !url.empty()) ui::Application::shared().openURL(url);
}
