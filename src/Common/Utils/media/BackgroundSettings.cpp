#include "Common/Utils/media/BackgroundSettings.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/ImageUtil.h"
#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

using platform::Value;

namespace {
constexpr const char* kLogClass = "BackgroundSettings";

const char* const kBackgroundPicture = "Background.png";

}  // namespace

platform::Image BackgroundSettings::storedPicture(const std::string& path) {
    // The program stored it, at the screen's size (the chooser's job read it so): its own picture,
    // read here at once. One larger than the screen is shown at the screen's size.
    platform::Image picture = platform::Image::contentsOfOwnFile(path);
    const platform::Size screen = ThumbnailCache::getFullScreenSize();
    const double side = std::max(screen.width, screen.height);
    const platform::Size size = ImageUtil::displayedPixelSize(picture);
    if (picture && (size.width > side || size.height > side))
        picture = ImageUtil::resizedImage(picture, platform::Size{side, side});
    return picture;
}

// ---- Screen background ----

bool BackgroundSettings::isCustomBackgroundImage() {
    return !SettingsStore::text(kOtherBackgroundKey).value_or("").empty();
}

platform::Image BackgroundSettings::getOtherBackgroundImagePath(bool& isDefault) {
    std::string name = SettingsStore::text(kOtherBackgroundKey).value_or("");
    if (name.empty()) {
        isDefault = true;
        return UIImageCategory::bundleImageName(kBackgroundPicture);
    }
    isDefault = false;
    // The name is joined to the folder, so it must stay one component of it.
    if (!FileUtil::isSafeComponent(name)) return {};
    return storedPicture(FileOpertion::GetOtherBackgroundDirectory() + "/" + name);
}

std::optional<std::vector<std::string>> BackgroundSettings::getOtherBackgroundArray() {
    auto name = SettingsStore::text(kOtherBackgroundKey);
    if (!name) return std::nullopt;
    return std::vector<std::string>{*name};
}

void BackgroundSettings::saveOtherBackgroundName(const std::string& name) {
    // The name is joined to the background folder when it is shown and deleted: only one plain
    // file name of that folder is ever stored.
    if (!FileUtil::isSafeComponent(name)) {
        PZ_LOG_WARN(kLogClass, __func__, "refused the name {}", name);
        return;
    }
    SettingsStore::set(kOtherBackgroundKey, Value(name));
}

void BackgroundSettings::removeOtherBackgroundImage(const std::string& name) {
    SettingsStore::remove(kOtherBackgroundKey);
    if (!FileUtil::isSafeComponent(name)) return;
    std::string path = FileOpertion::GetOtherBackgroundDirectory() + "/" + name;
    // No setting names the picture any more, so one that stays is never shown (deleteFile logs it).
    if (platform::FileStatus::exists(path)) (void)FileUtil::deleteFile(path);
    removeBackgroundLandscape(path);
}

void BackgroundSettings::removeBackgroundLandscape(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    if (folder.empty() || name.empty()) return;
    std::string twin = folder + "Landscape-" + name;
    if (platform::FileStatus::exists(twin)) (void)FileUtil::deleteFile(twin);  // as above
}

double BackgroundSettings::getSystemTransparency() {
    auto value = SettingsStore::value(kTransparencyKey);
    return value ? value->doubleValue() : 0.5;
}

void BackgroundSettings::saveSystemTransparency(double value) {
    // "%f" text, written with "." whatever the locale.
    SettingsStore::set(kTransparencyKey, Value(fmt::format("{:.6f}", value)));
}

// ---- Player backgrounds ----

std::optional<std::vector<std::string>> BackgroundSettings::getPlayBackgroundArray() {
    return SettingsStore::strings(kPlayBackgroundKey);
}

namespace {
// The picture an entry of the player-background list names: a file of the background folder. An
// entry that is not one plain file name (empty, "..", a path) names nothing.
std::string playBackgroundPath(const std::string& entry) {
    if (!FileUtil::isSafeComponent(entry)) return {};
    return FileOpertion::GetPlayBackgroundDirectory() + "/" + entry;
}
}  // namespace

void BackgroundSettings::savePlayBackgroundName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string name = path.substr(slash + 1);
    // Only a picture of the background folder itself is listed, by its name.
    if (!FileUtil::isSafeComponent(name) || path.substr(0, slash) != FileOpertion::GetPlayBackgroundDirectory()) return;
    auto value = SettingsStore::value(kPlayBackgroundKey);
    Value::Array entries = value && value->isArray() ? *value->asArray() : Value::Array{};
    entries.emplace_back(name);
    SettingsStore::set(kPlayBackgroundKey, Value(std::move(entries)));
}

void BackgroundSettings::removePlayBackgroundImage(const std::string& entry) {
    const std::string path = playBackgroundPath(entry);
    if (!path.empty()) {
        if (platform::FileStatus::exists(path)) (void)FileUtil::deleteFile(path);  // as above
        removeBackgroundLandscape(path);
    }
    auto value = SettingsStore::value(kPlayBackgroundKey);
    if (!value || !value->isArray()) return;
    Value::Array entries = *value->asArray();
    std::erase(entries, Value(entry));
    SettingsStore::set(kPlayBackgroundKey, Value(std::move(entries)));
}

platform::Image BackgroundSettings::getPlayBackgroundName(int64_t index, bool& isSystem) {
    auto entries = getPlayBackgroundArray();
    if (!entries || entries->empty()) {
        isSystem = true;
        if (platform::Image picture = PictureUtil::initWithImageNameContainsIPad(kBackgroundPicture)) return picture;
        // The application's own pictures live in the "FileBundle" bundle: the iPad variant when it
        // has one, else the common picture.
        if (platform::Image picture =
                UIImageCategory::bundleImageName(PictureUtil::getIpadImageName(kBackgroundPicture)))
            return picture;
        return UIImageCategory::bundleImageName(kBackgroundPicture);
    }
    size_t i = index >= 0 && uint64_t(index) < entries->size() ? size_t(index) : 0;
    savePlayBackgoundIndex(int64_t(i) + 1);
    isSystem = false;
    const std::string path = playBackgroundPath((*entries)[i]);
    return path.empty() ? platform::Image() : storedPicture(path);
}

int64_t BackgroundSettings::getPlayBackgroundIndex() { return SettingsStore::integer(kPlayBackgroundIndexKey, 0); }

void BackgroundSettings::savePlayBackgoundIndex(int64_t index) {
    SettingsStore::setIntegerText(kPlayBackgroundIndexKey, index);
}
