/*
 * Shows a two-section table, an apply-to-all switch above the list of choices, and turns one tap
 * into a single call to the delegate. initParameter builds two parallel arrays, the titles shown
 * and the codes behind them, and the table methods read both by row. The switch only updates
 * isApplyToAll_, which selectedIndex sends along with the answer. Cancel takes the same route with
 * kCancelled.
 */
#include "browser/transfer/PromptSameFileController.h"

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;

namespace {
// The order is tied to the codes in the header: code 1 reads entry 0 and code 7 entry 6, so a new
// choice must be added in both places and to the loop in initParameter.
constexpr const char* kChoiceKeys[] = {"FTPOverrideFile",
                                       "FTPOverrideIfSourceFileNewer",
                                       "FTPOverrideIfSizeDiff",
                                       "FTPOverrideIfSizeDiffOrFileNewer",
                                       "FTPResumeIfTheFileIsSame",
                                       "FTPRenameFile",
                                       "FTPSkipFile"};
}

void PromptSameFileController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    createCancel();
    initParameter();
}

void PromptSameFileController::initParameter() {
    // Cleared first, so a second call rebuilds the list instead of appending to it.
    optionsArray_.clear();
    objectArray_.clear();
    for (int64_t code = 1; code <= 7; ++code) {
        // A left-out code shifts the later rows, so a row number is not a code. With 5 removed,
        // row 4 holds code 6 (kRename).
        if (std::find(removeOptions_.begin(), removeOptions_.end(), code) != removeOptions_.end()) continue;
        optionsArray_.push_back(FileBundleLocalizedString(kChoiceKeys[code - 1]));
        objectArray_.push_back(code);
    }
    setTitle(FileBundleLocalizedString("FTPTransferSameFile"));
}

void PromptSameFileController::selectedIndex(int64_t index, int64_t code) {
    // Set for a cancel as well, so it means that the prompt was answered, not that a choice was
    // picked.
    isSelected_ = true;
    if (auto d = delegate_.lock()) d->selectedIndex(index, code, isApplyToAll_);
}

void PromptSameFileController::cancelAct() { selectedIndex(kCancelled, kCancelled); }

std::shared_ptr<ui::Switch> PromptSameFileController::createswitchCtl() {
    auto sw = ui::Switch::create({198, 12, 94, 27});
    sw->setTag(1);
    // The switch is built anew whenever its row is, so its position is restored from
    // isApplyToAll_.
    sw->setOn(isApplyToAll_);
    auto weak = platform::weakSelf(this);
    // The screen's own table holds the switch, so a strong capture here would form a cycle.
    sw->addTarget(ui::ValueChanged, [weak](ui::Control& c) {
        if (auto s = weak.lock()) s->switchAction(static_cast<ui::Switch&>(c));
    });
    return sw;
}

void PromptSameFileController::switchAction(ui::Switch& sender) { isApplyToAll_ = sender.isOn(); }

int64_t PromptSameFileController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    return section == 0 ? 1 : int64_t(optionsArray_.size());
}

std::shared_ptr<ui::TableViewCell> PromptSameFileController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
    cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
    cell->textLabel()->setFont(ui::Font::boldSystemFont(15));
    // Both sections reuse cells under one identifier; without this reset a recycled cell could
    // show the switch beside a choice.
    cell->setAccessoryView(nullptr);
    if (ip.section == 0) {
        cell->textLabel()->setText(FileBundleLocalizedString("ApplyToAll"));
        cell->setAccessoryView(createswitchCtl());
    } else if (ip.row >= 0 && size_t(ip.row) < optionsArray_.size()) {
        cell->textLabel()->setText(optionsArray_[size_t(ip.row)]);
    }
    return cell;
}

std::optional<std::string> PromptSameFileController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    // The name of the conflicting file heads the choices; the switch section has no header.
    if (section != 1) return std::nullopt;
    return FileUtil::getFileName(filepath_);
}

void PromptSameFileController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // The switch row is not an answer, so taps in section 0 stop here. The bound is checked on
    // objectArray_, the array read next.
    if (ip.section != 1 || ip.row < 0 || size_t(ip.row) >= objectArray_.size()) return;
    selectedIndex(ip.row, objectArray_[size_t(ip.row)]);
}
