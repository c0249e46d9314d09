/*
 * Shows one record's entries by replacing the data steps of the list screen it extends.
 * configureSections reads the record at fullpath_ through the delegate, counts all entries and
 * successes, and keeps in entries_ those the chosen segment lets through. The segmented header is
 * built after the first load because its labels need those counts. A change of segment goes
 * through the inherited reloadData, which runs configureSections again and redraws the table.
 */
#include "browser/history/HistoryDetailController.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "browser/history/HistoryBase.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

namespace {
std::string counted(const char* key, int64_t n, int64_t total) {
    const std::string word = FileBundleLocalizedString(key);
    // The form depends on total, not on n: with 5 entries and no failure the label is "Failed(0)",
    // while an empty record gives just the word.
    return total == 0 ? word : word + "(" + std::to_string(n) + ")";
}
}  // namespace

void HistoryDetailController::viewDidLoad() {
    HistoryController::viewDidLoad();
    // Takes away the Clear button the base class has just installed.
    navigationItem().setRightBarButtonItem(nullptr);
    loadSegment();
}

std::string HistoryDetailController::totalString() const { return counted("All", total_, total_); }
std::string HistoryDetailController::successString() const { return counted("Successful", successTotal_, total_); }
std::string HistoryDetailController::failedString() const { return counted("Failed", total_ - successTotal_, total_); }

void HistoryDetailController::configureSections() {
    dictInfo_.clear();
    entries_.clear();
    if (delegate_)
        if (auto d = delegate_->getActionHistoryByFullPath(fullpath_)) dictInfo_ = *d;
    std::vector<platform::Value::Dictionary> all;
    // List elements that are not dictionaries are left out before counting, so they appear in
    // neither total_ nor entries_.
    if (auto it = dictInfo_.find(HistoryBase::kListKey); it != dictInfo_.end() && it->second.isArray())
        for (auto& e : *it->second.asArray())
            if (e.isDictionary()) all.push_back(*e.asDictionary());
    total_ = int64_t(all.size());
    successTotal_ = 0;
    for (auto& e : all) successTotal_ += HistoryBase::isHistorySuccess(e) ? 1 : 0;
    // No segment exists during the first load, so everything is shown then.
    const int64_t chosen = segment_ ? segment_->selectedSegmentIndex() : 0;
    for (auto& e : all) {
        const bool ok = HistoryBase::isHistorySuccess(e);
        // With 5 entries, 3 of them successful, segment 0 shows 5, segment 1 shows 3 and segment 2
        // shows 2; a negative index counts as 0.
        if (chosen <= 0 || (chosen == 1 && ok) || (chosen == 2 && !ok)) entries_.push_back(e);
    }
}

void HistoryDetailController::loadSegment() {
    const double height = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad ? 48 : 40;
    segment_ = ui::SegmentedControl::create({totalString(), successString(), failedString()},
                                            {{0, 0}, {view()->bounds().size.width, height}});
    segment_->setSelectedSegmentIndex(0);
    auto weak = platform::weakSelf(this);
    segment_->addTarget(ui::ValueChanged, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->segmentAction();
    });
    if (auto t = tableView()) t->setTableHeaderView(segment_);
}

void HistoryDetailController::segmentAction() { reloadData(); }

std::string HistoryDetailController::textLabelValue(const ui::IndexPath& ip) const {
    if (!delegate_ || ip.row < 0 || size_t(ip.row) >= entries_.size()) return "";
    return delegate_->textLabelValue(entries_[size_t(ip.row)], dictInfo_);
}

std::shared_ptr<ui::TableViewCell> HistoryDetailController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("ListCell");
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Default, "ListCell");
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setLineBreakMode(0);
    cell->textLabel()->setFont(ui::Font::boldSystemFont(15));
    cell->textLabel()->setText(textLabelValue(ip));
    // The range is tested first, so a row past the end skips the lookup and gets the failure
    // image.
    const bool ok =
        ip.row >= 0 && size_t(ip.row) < entries_.size() && HistoryBase::isHistorySuccess(entries_[size_t(ip.row)]);
    cell->imageView()->setImage(ControlUtil::bundleImage(ok ? "select.png" : "delete.png"));
    return cell;
}

std::optional<double> HistoryDetailController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // Must use the text and font of cellForRowAtIndexPath, or rows would come out too tall or too
    // short; a text 36 high gives a row of 56.
    return ui::TextMetrics::sizeOfText(textLabelValue(ip), ui::Font::boldSystemFont(15), 280).height + 20;
}
