/*
 * Runs a table whose row 0 holds the transparency slider and whose later rows show the entries of
 * contentArray_, shifted by one. A picked picture reaches saveImage either directly, when it
 * arrives decoded, or through a background job that reads its file and posts the result to the
 * main thread. Listing and storing are hooks that do nothing here, so a subclass must fill
 * contentArray_ before the table is reloaded. Slider values go to BackgroundSettings, from which
 * rows and previews read them back.
 */
#include "app/preferences/BackgroundBaseController.h"

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "app/preferences/TransparencyView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;
using platform::photos::ImagePickerController;
using platform::photos::ImagePickerSourceType;

namespace {
constexpr const char* kLogClass = "BackgroundBaseController";
}

BackgroundBaseController::~BackgroundBaseController() = default;

std::string BackgroundBaseController::directoryPath() { return FileOpertion::GetPlayBackgroundDirectory(); }

void BackgroundBaseController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    // This hook runs before getPictures, so a default picture that a subclass puts in place here
    // can already be listed. The reload comes last because the row count is taken from
    // contentArray_.
    getDefaultPicture();
    // The button belongs to this screen's navigation item, so its handler holds the screen weakly
    // and does nothing once the screen is gone.
    auto weak = platform::weakSelf(this);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        BasicLocalizedString("PhotoLibrary"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->pickLibrary();
        }));
    getPictures();
    setupImagePicker(ImagePickerSourceType::PhotoLibrary);
    if (tableView()) tableView()->reloadData();
}

void BackgroundBaseController::viewDidUnload() {
    contentArray_.clear();
    picker_.reset();
    AppTableViewController::viewDidUnload();
}

// ---- Picking ----

void BackgroundBaseController::setupImagePicker(ImagePickerSourceType sourceType) {
    // The platform's picker reads its source when it is made: a new one shows the library as it
    // is now.
    picker_ = ImagePickerController::create(sourceType);
    // The base class hands out a pointer of its own type; the dynamic cast crosses over to the
    // delegate interface while sharing the same ownership.
    picker_->setDelegate(std::dynamic_pointer_cast<platform::photos::ImagePickerDelegate>(shared_from_this()));
}

void BackgroundBaseController::pickLibrary() {
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary)) return;
    // A program without the photo library says so instead of offering an empty picker.
    if (!platform::photos::PhotoLibraryService::shared()->isAvailable()) {
        MessageUtil::alertMsg(platform::photos::PhotoLibraryService::kNotAvailable);
        return;
    }
    // The picker made in viewDidLoad is replaced on each call, so pictures added since then can be
    // seen.
    setupImagePicker(ImagePickerSourceType::PhotoLibrary);
    myPresentModalViewController(picker_, true);
}

void BackgroundBaseController::disMissPicture() { myDismissModalViewControllerAnimated(true); }

void BackgroundBaseController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ImagePickerController&, const platform::photos::ImagePickerInfo& info) {
    // Holds the screen until this method returns, as dismissing the picker may release other
    // references to it while members are still in use.
    auto keep = shared_from_this();
    // Dismissed before the result is looked at, so the picker goes away on every path below,
    // including the one where nothing usable was picked.
    disMissPicture();
    // The picture as picked: a library item hands over its asset, whose picture is read by a job.
    if (!info.originalImage.isNull()) return saveImage(info.originalImage);
    // The sources are tried in order: decoded picture, path, then the asset's file. A video asset
    // counts as no picture and is only logged.
    if (!info.originalImagePath.empty()) return readPicture(info.originalImagePath);
    if (!info.asset || info.asset->isVideo()) {
        PZ_LOG_WARN(kLogClass, __func__, "no picture was picked");
        return;
    }
    readPicture(info.asset->filePath);
}

void BackgroundBaseController::readPicture(const std::string& path) {
    // The background is shown at the screen's size, and is stored at it: the picture is read at
    // that size, never whole, whatever size its file declares. However long the file makes the
    // reading, the screen goes on answering, and a newer pick or leaving the screen ends it.
    auto weak = platform::weakSelf(this);
    // The job receives only a weak reference and its own copy of the path, so a slow read neither
    // keeps the screen alive nor depends on the picker's info, which may be gone by then.
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, path](ScreenJob& job) {
            const platform::Image picture = ThumbnailCache::getScreenImageScaleImageFormPath(path);
            // Checked after the read, the long step: a job cancelled meanwhile drops its picture
            // instead of posting it.
            if (job.isCancelled()) return;
            // Alerts, saveImage and the screen itself belong to the main thread, so the result is
            // handed over there. The screen may have gone between the post and this call, hence
            // the second check through the weak reference.
            job.postToMain([weak, picture, path] {
                auto self = weak.lock();
                if (!self) return;
                // A null picture marks a failed read. Returning here keeps it from reaching
                // saveImage.
                if (picture.isNull()) {
                    PZ_LOG_WARN(kLogClass, "readPicture", "refused {}", path);
                    MessageUtil::alertMsg(FileBundleLocalizedString("PictureUnreadable"));
                    return;
                }
                self->saveImage(picture);
            });
        },
        "BackgroundPicture");
}

void BackgroundBaseController::imagePickerControllerDidCancel(ImagePickerController&) { disMissPicture(); }

// ---- Transparency ----

void BackgroundBaseController::bindSlider(ui::Slider& slider) {
    auto weak = platform::weakSelf(this);
    // These events mark the finger letting go or leaving the control. Plain movement along the
    // track is not among them, so settings are not written and observers not notified for each
    // small step.
    slider.addTarget(ui::TouchUpInside | ui::TouchUpOutside | ui::TouchDragExit, [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->changeBackgroundAlpha(static_cast<ui::Slider&>(sender));
    });
}

void BackgroundBaseController::changeBackgroundAlpha(ui::Slider& slider) {
    PZ_LOG(kLogClass, __func__, "value={}", slider.value());
    // Saved first, so that the calls below and the observers of the notification find the new
    // value when they read the setting.
    BackgroundSettings::saveSystemTransparency(slider.value());
    setBackgroundImageAlpha();
    // A selected row means a picture is being previewed behind the list; it takes the new
    // transparency at once.
    if (tableView() && tableView()->indexPathForSelectedRow() && imageView()) imageView()->setAlpha(slider.value());
    platform::NotificationCenter::defaultCenter().postNotification(kBackgroundAlphaNotification);
}

void BackgroundBaseController::loadTransparency() {
    auto header = TransparencyView::create({0, 0, view()->bounds().width(), 40});
    // The header stretches with the view's width, for instance after a rotation. Its slider gets
    // the same handler as the one in row 0, so both store and announce a change alike.
    header->setAutoresizingMask(ui::FlexibleWidth);
    bindSlider(*header->progress());
    if (tableView()) tableView()->setTableHeaderView(header);
    view()->addSubview(header);
}

// ---- Rows ----

std::string BackgroundBaseController::rowText(const std::string& entry) {
    // "a/b.png" gives "b.png", and a name without a slash comes back whole.
    const size_t slash = entry.rfind('/');
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

std::string BackgroundBaseController::getItem(const ui::IndexPath& ip) const {
    // With three entries, rows 1 to 3 give entries 0 to 2, while rows 0 and 4 give "". The test
    // for rows below 1 comes first, so no negative number reaches the unsigned conversion.
    if (ip.row < 1 || size_t(ip.row) > contentArray_.size()) return {};
    return contentArray_[size_t(ip.row - 1)];
}

std::string BackgroundBaseController::backgroundFullPath(const std::string& name) {
    return directoryPath() + "/" + name;
}

platform::Size BackgroundBaseController::getDefault1PictureSize() {
    const auto screen = platform::Device::screenSize();
    // The shorter side is always the width, however the device is held: 480 x 320 and 320 x 480
    // both give 320 x 480. The landscape variant swaps the two.
    return {std::min(screen.width, screen.height), std::max(screen.width, screen.height)};
}

platform::Size BackgroundBaseController::getDefaultLandscapePictureSize() {
    const auto standing = getDefault1PictureSize();
    return {standing.height, standing.width};
}

int64_t BackgroundBaseController::numberOfRowsInSection(ui::TableView&, int64_t) {
    // The extra row is the slider's, so an empty list still shows one row.
    return int64_t(contentArray_.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> BackgroundBaseController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Value1, "Cell");
    // Both kinds of row share the "Cell" identifier, so a reused cell may still carry a slider, a
    // thumbnail or a size text. All are cleared before either kind is filled in.
    cell->setAccessoryType(ui::AccessoryType::None);
    cell->setAccessoryView(nullptr);
    cell->imageView()->setImage({});
    cell->detailTextLabel()->setText("");
    if (ip.row == 0) {
        cell->textLabel()->setText(BasicLocalizedString("Transparency"));
        cell->textLabel()->setFont(ui::Font::systemFont(17));
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        // A new slider is made each time the row is built and starts from the stored transparency,
        // so it needs no updating from elsewhere.
        auto slider = ui::Slider::create({0, 0, 150, 44});
        slider->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleWidth);
        slider->setRange(0, 1);
        slider->setValue(BackgroundSettings::getSystemTransparency());
        bindSlider(*slider);
        cell->setAccessoryView(slider);
        return cell;
    }
    const std::string entry = getItem(ip);
    cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
    cell->textLabel()->setText(rowText(entry));
    cell->textLabel()->setFont(ui::Font::boldSystemFont(15));
    const std::string path = backgroundFullPath(entry);
    cell->detailTextLabel()->setText(FileUtil::formatMegabytes(FileUtil::fileSizeAtPath(path)));
    // A listed name whose file is gone shows a row without picture.
    platform::Image picture = BackgroundSettings::storedPicture(path);
    if (!picture.isNull()) {
        // The reference shares an unchanging picture and carries its size separately, so both
        // fields have to be set together.
        ui::ImageRef ref;
        ref.image = std::make_shared<const platform::Image>(picture);
        ref.size = picture.size();
        cell->imageView()->setImage(ref);
    }
    return cell;
}

void BackgroundBaseController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // The slider row has no picture to preview.
    if (ip.row < 1) return;
    platform::assertMainThread();
    platform::Image picture = BackgroundSettings::storedPicture(backgroundFullPath(getItem(ip)));
    if (!imageView()) return;
    // The reference stays empty when the stored picture cannot be read, which clears the preview
    // of the row tapped before instead of leaving a wrong one.
    ui::ImageRef ref;
    if (!picture.isNull()) {
        ref.image = std::make_shared<const platform::Image>(picture);
        ref.size = picture.size();
    }
    imageView()->setImage(ref);
    imageView()->setAlpha(BackgroundSettings::getSystemTransparency());
}

ui::CellEditingStyle BackgroundBaseController::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    // The slider row offers no deletion; commitEditingStyle checks the row again before acting.
    return ip.row > 0 ? ui::CellEditingStyle::Delete : ui::CellEditingStyle::None;
}

void BackgroundBaseController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip) {
    if (style != ui::CellEditingStyle::Delete || ip.row < 1) return;
    PZ_LOG(kLogClass, __func__, "row={}", ip.row);
    platform::assertMainThread();
    deleteFileWithIndexPath(ip);
}

void BackgroundBaseController::deleteFileWithIndexPath(const ui::IndexPath&) {
    // The list is read again before the reload, so the table's row count matches what is left. An
    // override has to remove its file before calling this, or the entry would be listed again.
    getPictures();
    setBackgroundImage(std::optional<ui::ImageRef>(getBackgroundImage()));
    if (tableView()) tableView()->reloadData();
}
