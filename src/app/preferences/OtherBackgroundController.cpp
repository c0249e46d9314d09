/*
 * Stores a picture as the background and records its name in BackgroundSettings, which is also
 * where the displayed list comes from; the folder itself is not scanned. Saving and deleting both
 * change the stored state first and then post the same notification, so screens that react to it
 * find the new state.
 */
#include "app/preferences/OtherBackgroundController.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "app/screens/AppOtherUIViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
constexpr const char* kLogClass = "OtherBackgroundController";

void postBackgroundChange() {
    platform::NotificationCenter::defaultCenter().postNotification(
        AppOtherUIViewController::kBackgroundChangeNotification);
}
}  // namespace

std::shared_ptr<OtherBackgroundController> OtherBackgroundController::instance() {
    return std::make_shared<OtherBackgroundController>();
}

void OtherBackgroundController::viewDidLoad() {
    BackgroundBaseController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Background"));
}

std::string OtherBackgroundController::directoryPath() { return FileOpertion::GetOtherBackgroundDirectory(); }

void OtherBackgroundController::saveImage(const platform::Image& image) {
    platform::assertMainThread();
    const platform::Image fitted = ThumbnailCache::getScreenImageScaleImageFormImage(image);
    // A picture that cannot be encoded gives an empty file; the name is chosen all the same, and
    // the screens then fall back to the built-in picture.
    const std::vector<uint8_t> jpeg = fitted.isNull() ? std::vector<uint8_t>{} : fitted.jpegData(0.8);
    // The name is recorded only after the write succeeds. On failure the recorded name stays as it
    // was and no screen is notified.
    if (!FileOpertion::SaveBackgroundImage(jpeg, directoryPath(), kBackgroundFileName)) {
        PZ_LOG_WARN(kLogClass, __func__, "the picture was not stored");
        return;
    }
    BackgroundSettings::saveOtherBackgroundName(kBackgroundFileName);
    postBackgroundChange();
    // The list is read again from the settings, so this has to follow the saving of the name and
    // come before the table reloads.
    getPictures();
    setBackgroundImage();
    if (tableView()) tableView()->reloadData();
}

void OtherBackgroundController::getPictures() {
    // Cleared before the early return, so having no recorded names leaves an empty list and not
    // the previous one.
    contentArray_.clear();
    auto names = BackgroundSettings::getOtherBackgroundArray();
    if (!names) return;
    for (const auto& name : *names)
        if (FileUtil::isSafeComponent(name)) contentArray_.push_back(name);
}

void OtherBackgroundController::deleteFileWithIndexPath(const platform::ui::IndexPath& indexPath) {
    // The name is copied out before anything is removed, because the index path refers to the list
    // as it stands now. An empty name ends the call with nothing removed or posted; otherwise the
    // base class does its own part last.
    const std::string name = getItem(indexPath);
    if (name.empty()) return;
    BackgroundSettings::removeOtherBackgroundImage(name);
    postBackgroundChange();
    BackgroundBaseController::deleteFileWithIndexPath(indexPath);
}
