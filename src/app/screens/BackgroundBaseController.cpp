/*
 * Shows a transparency slider and, below it, one row per entry of contentArray_, and turns the
 * deletion of a row into a refresh of list, background and table. viewDidLoad fills the list
 * through the getPictures hook once the table exists. The slider stores its value and has the
 * screen set its picture's alpha again, so the result shows behind the table. A deletion enters at
 * commitEditingStyle, which holds the screen's lock while the hook runs.
 */
#include "app/screens/BackgroundBaseController.h"

#include "Common/Utils/files/FileOpertion.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "BackgroundBaseController";
}

std::string BackgroundBaseController::directoryPath() { return FileOpertion::GetPlayBackgroundDirectory(); }

// Goes through the virtual directoryPath(), so a subclass that overrides the folder gets matching
// paths here.
std::string BackgroundBaseController::backgroundFullPath(const std::string& name) { return directoryPath() + "/" + name; }

platform::Size BackgroundBaseController::getDefault1PictureSize() {
    const auto s = platform::Device::screenSize();
    return {s.width, s.height};
}

platform::Size BackgroundBaseController::getDefaultLandscapePictureSize() {
    const auto s = platform::Device::screenSize();
    return {s.height, s.width};
}

std::string BackgroundBaseController::getItem(int64_t row) const {
    // The test for row < 1 comes first, so the unsigned cast never sees a negative row. With 3
    // entries, rows 1 to 3 read indexes 0 to 2 and row 4 gives "".
    if (row < 1 || uint64_t(row) > contentArray_.size()) return {};
    return contentArray_[size_t(row - 1)];
}

void BackgroundBaseController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    getPictures();
}

void BackgroundBaseController::deleteFileWithIndexPath(const ui::IndexPath&) {
    // The list is read again before the table reloads, because the row count and the cells come
    // from contentArray_.
    getPictures();
    setBackgroundImage();
    if (tableView()) tableView()->reloadData();
}

int64_t BackgroundBaseController::numberOfRowsInSection(ui::TableView&, int64_t) {
    return int64_t(contentArray_.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> BackgroundBaseController::cellForRowAtIndexPath(ui::TableView&,
                                                                                  const ui::IndexPath& ip) {
    // A new cell is made for each call, so no slider or picture of another row can turn up in it.
    auto cell = ui::TableViewCell::create(ui::CellStyle::Value1, "Cell");
    if (ip.row == 0) {
        cell->textLabel()->setText(BasicLocalizedString("Transparency"));
        auto slider = ui::Slider::create({0, 0, 150, 44});
        slider->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleWidth);
        slider->setRange(0, 1);
        slider->setValue(CommonUtil::getSystemTransparency());
        // Held weakly, since a strong pointer would close a ring from the screen through table,
        // cell, slider and handler back to the screen.
        std::weak_ptr<BackgroundBaseController> weak = std::static_pointer_cast<BackgroundBaseController>(
            std::static_pointer_cast<ui::ViewController>(shared_from_this()));
        // Applied when the finger is lifted from the slider or leaves it.
        slider->addTarget(ui::TouchUpInside | ui::TouchUpOutside, [weak](ui::Control& sender) {
            auto self = weak.lock();
            if (!self) return;
            CommonUtil::saveSystemTransparency(static_cast<ui::Slider&>(sender).value());
            self->setBackgroundImageAlpha();
        });
        cell->setAccessoryView(slider);
        return cell;
    }
    const std::string entry = getItem(ip.row);
    // An entry may contain a subfolder: "a/b.png" is shown as "b.png", while the path below is
    // built from the whole entry.
    const size_t slash = entry.rfind('/');
    cell->textLabel()->setText(slash == std::string::npos ? entry : entry.substr(slash + 1));
    cell->textLabel()->setFont(ui::Font::boldSystemFont(15));
    const std::string path = backgroundFullPath(entry);
    cell->detailTextLabel()->setText(CommonUtil::formattedFileSize(FileUtil::getFileSize(path)));
    // A file that gives no picture still has its row, with name and size only.
    if (platform::Image picture = platform::Image::contentsOfFile(path))
        cell->imageView()->setImage({{}, std::make_shared<const platform::Image>(picture), picture.size(), {}});
    return cell;
}

ui::CellEditingStyle BackgroundBaseController::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.row > 0 ? ui::CellEditingStyle::Delete : ui::CellEditingStyle::None;
}

void BackgroundBaseController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip) {
    if (style != ui::CellEditingStyle::Delete || ip.row < 1) return;
    PZ_LOG(kLogClass, __func__, "row {}", ip.row);
    // The mutex is recursive, so an overriding hook may take screenLock() again on this thread.
    std::lock_guard lock(lock_);
    deleteFileWithIndexPath(ip);
}
