/*
 * Runs a settings table from the row records in preferences_, which subclasses fill through
 * loadPreferences. The table callbacks look rows up with record(), which answers null outside the
 * range, and a tap runs the row's event later on the main loop. Controls that subclasses register
 * are kept beside the rows, both by key and in a list, and rebuilding the rows does not clear
 * them.
 */
#include "app/preferences/AppSettingsBaseController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

AppSettingsBaseController::~AppSettingsBaseController() = default;

void AppSettingsBaseController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    // Runs before loadPreferences, so a subclass can prepare here what its rows depend on.
    initParameter();
    if (tableView()) {
        auto insets = tableView()->contentInset();
        insets.bottom = kBottomInset;
        tableView()->setContentInset(insets);
    }
    loadPreferences();
    if (tableView()) tableView()->reloadData();
}

void AppSettingsBaseController::reloadData() {
    // Emptied first, because a loadPreferences that appends its sections would otherwise show them
    // twice.
    preferences_.clear();
    loadPreferences();
    if (tableView()) tableView()->reloadData();
}

// A second control under the same key replaces the first for getControlByKey, but the list keeps
// both, so resignControlsFirstResponder still reaches each of them. A null control is ignored,
// which lets that loop skip the check.
void AppSettingsBaseController::addControlToControlsInfo(std::shared_ptr<ui::View> control, const std::string& key) {
    if (!control) return;
    controlsInfo_[key] = control;
    controlsItems_.push_back(std::move(control));
}

std::shared_ptr<ui::View> AppSettingsBaseController::getControlByKey(const std::string& key) const {
    auto it = controlsInfo_.find(key);
    return it == controlsInfo_.end() ? nullptr : it->second;
}

void AppSettingsBaseController::resignControlsFirstResponder() {
    for (const auto& control : controlsItems_)
        if (control->isFirstResponder()) control->resignFirstResponder();
}

uint64_t AppSettingsBaseController::generateControlTagWithArray(const Sections& sections) {
    // Needed before back(), which is undefined on an empty vector. With two sections, the last of
    // three rows, the result is 10000 + 20 + 3 = 10023.
    if (sections.empty()) return 0;
    return generateControlTag(sections.size(), sections.back().size());
}

const SettingsRowRecord* AppSettingsBaseController::record(const ui::IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= int64_t(preferences_.size())) return nullptr;
    const auto& rows = preferences_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int64_t(rows.size())) return nullptr;
    // Points into preferences_, so it must not be kept across a reload.
    return &rows[size_t(ip.row)];
}

std::optional<std::string> AppSettingsBaseController::getDetailText(const ui::IndexPath& ip) const {
    const auto* r = record(ip);
    return r ? r->detailText : std::nullopt;
}

int64_t AppSettingsBaseController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || section >= int64_t(preferences_.size())) return 0;
    return int64_t(preferences_[size_t(section)].size());
}

std::optional<std::string> AppSettingsBaseController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    const auto* first = record({section, 0});
    return first ? first->sectionTitle : std::nullopt;
}

std::shared_ptr<ui::TableViewCell> AppSettingsBaseController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r) return nullptr;
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = r->makeCell("cell");
    r->fill(*cell);
    // Set on every pass, since a reused cell still carries the style of the row it showed before.
    cell->setSelectionStyle(r->event ? ui::CellSelectionStyle::Gray : ui::CellSelectionStyle::None);
    // Comes last, so that a subclass can override anything set above.
    processCell(*cell, ip);
    return cell;
}

std::optional<double> AppSettingsBaseController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto* r = record(ip);
    // Rows whose height does not follow the detail text, and paths without a record, get the fixed
    // height.
    if (!r || !r->heightFollowsDetail) return 44.0;
    const bool pad = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    // The margin taken off is wider on a pad. A view 320 wide on a phone leaves 220 for the text;
    // if it wraps to a height of 40, the row becomes 70 high.
    const double width = view()->bounds().size.width - (pad ? 120 : 100);
    auto size = ui::TextMetrics::sizeOfText(r->detailText.value_or(""), ui::Font::systemFont(16), width);
    return size.height + 30;
}

void AppSettingsBaseController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto* r = record(ip);
    if (!r || !r->event) return;
    auto event = r->event;  // the action may rebuild the rows
    platform::performOnMain([event, ip] { event(ip); }, true);
}

void AppSettingsBaseController::accessoryButtonTappedForRowWithIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& ip) {
    // Goes through the table's delegate instead of calling this object directly, so a delegate
    // other than this controller receives the tap as well.
    if (auto d = table.delegate()) d->didSelectRowAtIndexPath(table, ip);
}
