/*
 * Fills and runs the record list: viewDidLoad calls loadData, which calls configureSections, and
 * that takes the paths from the delegate and sorts them into records_. Rows, deletions and taps
 * then work from records_ through getItem. After a deletion reloadData asks the delegate again
 * instead of editing records_, so the list follows what the store still holds. loadData and
 * configureSections are virtual, so a subclass can put other data through the same steps.
 */
#include "browser/history/HistoryController.h"

#include <sys/stat.h>

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "browser/history/HistoryDetailController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;

void HistoryController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    // The button belongs to this controller's own navigation item; a strong pointer in its action
    // would keep the controller alive through itself.
    auto weak = platform::weakSelf(this);
    navigationItem().setRightBarButtonItem(
        ControlUtil::createSystemBarButtonItemTitle(FileBundleLocalizedString("Clear"), [weak] {
            if (auto s = weak.lock()) s->ClearHistory();
        }));
    loadData();
}

void HistoryController::loadData() {
    if (platform::Device::idiom() != platform::UserInterfaceIdiom::Pad) createCancel();
    setTitle(FileBundleLocalizedString("History"));
    configureSections();
}

void HistoryController::configureSections() {
    records_ = delegate_ ? delegate_->getActionHistoryFiles() : std::vector<std::string>{};
    auto modified = [](const std::string& p) {
        // A path without a status counts as time 0 and sinks to the end. Otherwise seconds and
        // nanoseconds become one number, so 5 s + 0 ns (5000000000) comes before 4 s + 999999999
        // ns (4999999999).
        const auto st = platform::FileStatus::target(p);
        if (!st) return int64_t(0);
        return int64_t(st->st_mtim.tv_sec) * 1000000000 + st->st_mtim.tv_nsec;
    };
    // Each file's time is read once, before sorting, so the comparison stays consistent even if a
    // file changes meanwhile.
    std::vector<std::pair<int64_t, std::string>> keyed;
    for (auto& r : records_) keyed.emplace_back(modified(r), r);
    // Newest first; records of the same moment by name, the later stamp first.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    records_.clear();
    for (auto& k : keyed) records_.push_back(k.second);
}

void HistoryController::reloadData() {
    configureSections();
    if (auto t = tableView()) t->reloadData();
}

void HistoryController::ClearHistory() {
    if (delegate_) delegate_->removeActionHistoryAll();
    reloadData();
}

std::string HistoryController::getItem(const ui::IndexPath& ip) const {
    // The sign is tested before the cast, since a negative row turned into size_t would become a
    // huge index. Callers read the empty string as no such record.
    return ip.row >= 0 && size_t(ip.row) < records_.size() ? records_[size_t(ip.row)] : std::string();
}

std::string HistoryController::displayname(const std::string& recordPath) {
    // "/a/b/c/d.plist" gives "/a/b/c", then "/a/b", and so "b".
    return FileUtil::getFileName(FileUtil::getFileDirectory(FileUtil::getFileDirectory(recordPath)));
}

// Without a "_" find gives npos and substr returns the whole text: "host_1" becomes "host", "host"
// stays.
std::string HistoryController::hostname(const std::string& text) { return text.substr(0, text.find('_')); }

std::shared_ptr<ui::TableViewCell> HistoryController::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("ListCell");
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, "ListCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    const std::string path = getItem(ip);
    cell->textLabel()->setText(displayname(path));
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(FileUtil::getFileNameNoExtension(path));
    return cell;
}

void HistoryController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip) {
    if (style != ui::CellEditingStyle::Delete) return;
    const std::string path = getItem(ip);
    if (delegate_ && !path.empty()) delegate_->removeActionHistoryByPlist(path);
    reloadData();
}

void HistoryController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    const std::string path = getItem(ip);
    if (path.empty()) return;
    auto detail = HistoryDetailController::instance();
    // Delegate and path must be set before the push, because the detail screen reads its record
    // while its view loads.
    detail->setDelegate(delegate_);
    detail->setFullpath(path);
    detail->setTitle(displayname(path));
    if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

void HistoryController::viewDidUnload() {
    records_.clear();
    AppTableViewController::viewDidUnload();
}
