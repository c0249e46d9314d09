/*
 * Turns a picked picture into a portrait and a landscape file and enters the portrait one in the
 * settings list. That stored list is the authority; contentArray() is the screen's copy, refreshed
 * by getPictures() after a save. Both saving and deleting compare the copy's size around the
 * change to decide whether the notification is due.
 */
#include "media/PlayBackgroundController.h"

#include <fmt/format.h>

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
constexpr const char* kLogClass = "PlayBackgroundController";

}  // namespace

std::string PlayBackgroundController::directoryPath() { return FileOpertion::GetPlayBackgroundDirectory(); }

void PlayBackgroundController::getPictures() {
    // A list that was never stored counts as an empty one.
    setContentArray(BackgroundSettings::getPlayBackgroundArray().value_or(std::vector<std::string>{}));
}

void PlayBackgroundController::saveImage(const platform::Image& picture) {
    platform::assertMainThread();
    const platform::Size portrait = getDefault1PictureSize(), landscape = getDefaultLandscapePictureSize();
    std::vector<uint8_t> portraitData, landscapeData;
    // One side over the portrait size is enough to scale both versions. For a portrait size of 100
    // x 200, a 150 x 80 picture is scaled, while one of exactly 100 x 200 keeps its size and both
    // files get the same bytes.
    if (picture.size().width > portrait.width || picture.size().height > portrait.height) {
        portraitData = PictureUtil::scaleToSize(picture, portrait).jpegData(1.0);
        landscapeData = PictureUtil::scaleToSize(picture, landscape).jpegData(1.0);
    } else {
        portraitData = landscapeData = picture.jpegData(1.0);
    }
    const std::string folder = directoryPath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    const std::vector<std::string> listed =
        BackgroundSettings::getPlayBackgroundArray().value_or(std::vector<std::string>{});
    int n = 1;
    // Ends at the first number without a file: with Default1 and Default2 present and listed, n
    // stops at 3. With an empty list no file counts as stray, so existing ones are kept and passed
    // over.
    for (;; ++n) {
        const std::string name = fmt::format("Default{}.png", n);
        const std::string file = backgroundFullPath(name);
        if (!platform::FileStatus::exists(file)) break;
        // A picture file that the list does not name is a stray one: it goes.
        if (!listed.empty() && std::find(listed.begin(), listed.end(), name) == listed.end()) {
            PZ_LOG(kLogClass, __func__, "removing the stray {}", name);
            // One that cannot go is only skipped over: the new picture takes the next free name.
            if (FileUtil::deleteFile(file)) BackgroundSettings::removeBackgroundLandscape(file);
        }
    }
    const std::string name = fmt::format("Default{}.png", n);
    // The portrait file is written before its name is listed, so a failed write leaves the list
    // unchanged. A failed landscape write below is only logged and the entry stays.
    if (!FileOpertion::SaveBackgroundImage(portraitData, folder, name)) {
        PZ_LOG_WARN(kLogClass, __func__, "could not write {}", name);
        return;
    }
    BackgroundSettings::savePlayBackgroundName(backgroundFullPath(name));
    if (!FileOpertion::SaveBackgroundImage(landscapeData, folder, "Landscape-" + name))
        PZ_LOG_WARN(kLogClass, __func__, "could not write Landscape-{}", name);

    // Read before getPictures() replaces the copy, which still shows the state before this save.
    const bool wasEmpty = contentArray().empty();
    getPictures();
    if (wasEmpty) platform::NotificationCenter::defaultCenter().postNotification(kChangeNotification);
    setBackgroundImage();
    if (tableView()) tableView()->reloadData();
}

void PlayBackgroundController::deleteFileWithIndexPath(const platform::ui::IndexPath& indexPath) {
    // Entries sit in rows 1 to size(); row 0 is not one of them. Testing for less than 1 first
    // also keeps a negative row away from the unsigned cast.
    if (indexPath.row < 1 || uint64_t(indexPath.row) > contentArray().size()) return;
    const std::string entry = getItem(indexPath.row);
    // Taken before the removal, while the copy still counts the entry that is going.
    const bool wasLast = contentArray().size() == 1;
    BackgroundSettings::removePlayBackgroundImage(entry);
    if (wasLast) platform::NotificationCenter::defaultCenter().postNotification(kChangeNotification);
    BackgroundBaseController::deleteFileWithIndexPath(indexPath);
}
