/*
 * Lists encoding names and routes the chosen one to a single destination. On load the name in use
 * is settled first and then matched to a row, which is scrolled into view once the screen appears.
 * A tap writes systemLanguage_ before anything else, because the delegate, the stores and the
 * notification all take the name from there. Names are compared without regard to case throughout.
 */
#include "app/preferences/PickSystemLanguage.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/controllers/NavigationController.h"

namespace ui = platform::ui;

namespace {
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    // Different lengths settle the answer before the characters are compared.
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}
}  // namespace

// Gives an empty list when the bundle or its table is not found, so the picker then shows no rows.
// Only the keys are kept; the display text of a row comes from EncodingUtil.
std::vector<std::string> PickSystemLanguage::encodingNames() {
    std::vector<std::string> names;
    auto bundle = BundleUtil::fileShareBundle();
    if (!bundle) return names;
    auto path = bundle->pathForResource("WebEncodings", "strings", "en.lproj");
    if (!path) return names;
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (auto& [key, value] : platform::Bundle::parseStringsFile(text.str())) names.push_back(key);
    std::sort(names.begin(), names.end());
    return names;
}

void PickSystemLanguage::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Encoding"));
    languagesArray_ = encodingNames();
    loadSystemLangueage();
}

void PickSystemLanguage::viewDidUnload() {
    languagesArray_.clear();
    AppTableViewController::viewDidUnload();
}

// Must run after languagesArray_ is filled, since the row is looked up in it. A name that is
// already set wins over both stores. A file without a remembered encoding leaves the name empty
// and does not fall back to the default encoding.
void PickSystemLanguage::loadSystemLangueage() {
    if (systemLanguage_.empty()) {
        if (!fullpath_.empty()) systemLanguage_ = EncodingUtil::getFileEncoding(fullpath_).value_or("");
        else systemLanguage_ = CommonUtil::getSystemDefaultEncoding();
    }
    iSel_ = getSelectInt();
}

int64_t PickSystemLanguage::getSelectInt() const {
    for (size_t i = 0; i < languagesArray_.size(); ++i)
        if (equalsIgnoringCase(languagesArray_[i], systemLanguage_)) return int64_t(i);
    return -1;
}

void PickSystemLanguage::viewDidAppear(bool animated) {
    AppTableViewController::viewDidAppear(animated);
    // Without a matching row there is nothing to scroll to.
    if (iSel_ < 0 || !tableView()) return;
    if (tableView()->numberOfSections() == 0) tableView()->reloadData();  // not laid out yet
    tableView()->selectRowAtIndexPath({0, iSel_}, false, ui::ScrollPosition::Middle);
}

std::shared_ptr<ui::TableViewCell> PickSystemLanguage::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        if (platform::Device::idiom() == platform::UserInterfaceIdiom::Phone)
            cell->textLabel()->setFont(ui::Font::boldSystemFont(16));
    }
    if (ip.row < 0 || ip.row >= int64_t(languagesArray_.size())) return cell;
    const std::string& name = languagesArray_[size_t(ip.row)];
    cell->textLabel()->setText(EncodingUtil::getDefaultEncodingDescription(name));
    // The mark follows the name and not iSel_, so a cell built while scrolling is right as soon as
    // systemLanguage_ has changed.
    cell->setAccessoryType(equalsIgnoringCase(name, systemLanguage_) ? ui::AccessoryType::Checkmark
                                                                     : ui::AccessoryType::None);
    return cell;
}

// Changes the marks on the visible cells directly, without a reload; rows scrolled in later get
// theirs from cellForRowAtIndexPath. The caller must have set systemLanguage_ beforehand, because
// that name, not the row's, is posted.
void PickSystemLanguage::setCurrentSelected(ui::TableView& table, const ui::IndexPath& ip) {
    for (auto& cell : table.visibleCells()) cell->setAccessoryType(ui::AccessoryType::None);
    if (auto cell = table.cellForRowAtIndexPath(ip)) cell->setAccessoryType(ui::AccessoryType::Checkmark);
    iSel_ = ip.row;
    platform::NotificationCenter::defaultCenter().postNotification(kEncodingChangeNotification, systemLanguage_);
}

void PickSystemLanguage::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= int64_t(languagesArray_.size())) return;
    // The screen may close below; keep it alive until the choice is through.
    auto keep = shared_from_this();
    systemLanguage_ = languagesArray_[size_t(ip.row)];
    // The branches exclude each other, in this order: announce only, the delegate, the file, the
    // default encoding. A delegate that returns false lets the choice fall through to the two
    // stores.
    if (isNotification_) {
        setCurrentSelected(table, ip);
        if (isCanCanceled()) cancelAct();
    } else if (delegate_ && delegate_->saveSystemLang(systemLanguage_)) {
        // The receiver took the choice: nothing else happens here.
    } else if (!fullpath_.empty()) {
        // Stored before setCurrentSelected posts the change, so that a screen reading the file's
        // encoding in response gets the new one.
        EncodingUtil::saveFileEncoding(fullpath_, systemLanguage_);
        if (isCanCanceled()) cancelAct();
        setCurrentSelected(table, ip);
    } else {
        CommonUtil::saveSystemDefaultEncoding(systemLanguage_);
        setCurrentSelected(table, ip);
    }
}

void PickSystemLanguage::toggleView() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
