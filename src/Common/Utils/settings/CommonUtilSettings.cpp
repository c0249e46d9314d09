// The settings accessors of CommonUtil and the web-view text settings.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "platform/foundation/Log.h"

using platform::Value;

namespace {

const char* const kBackgroundPicture = "Background.png";

int clampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

platform::Date storedDateOrNow(const std::string& key) {
    auto value = SettingsStore::value(key);
    if (value && value->isDate()) return *value->asDate();
    platform::Date now = platform::Date::now();
    SettingsStore::set(key, Value(now));
    return now;
}

}  // namespace

// ---- Listing order and display mode ----

int CommonUtil::getFileDisplayType() { return clampToInt(SettingsStore::integer(kFileTypeOrderKey, 0)); }

std::string CommonUtil::getFileDisplayTypeString(int type) {
    switch (type) {
        case 1: return "Date";
        case 2: return "Type";
        case 3: return "Size";
        default: return "Name";
    }
}

int CommonUtil::getShowItemsOptionsValue() {
    auto value = SettingsStore::value(kShowItemsOptionsKey);
    if (!value || !value->isNumber()) return 0;
    // Compared unsigned, so that a negative value is out of range as well.
    uint64_t v = static_cast<uint64_t>(value->integerValue());
    return v >= 2 ? 0 : int(v);
}

Value CommonUtil::getShowItemsOptionsValueObj() { return Value(getShowItemsOptionsValue()); }

void CommonUtil::saveShowItemsOptionsValue(const Value& value) { SettingsStore::set(kShowItemsOptionsKey, value); }

void CommonUtil::saveShowItemsOptionsValueType(int value) { SettingsStore::set(kShowItemsOptionsKey, Value(value)); }

std::vector<Value> CommonUtil::getShowItemOptionsObjects() { return {Value(0), Value(1)}; }

std::vector<std::string> CommonUtil::getShowItemOptionsStrings() {
    return {BasicLocalizedString("Show items as list"), BasicLocalizedString("Show items as icons")};
}

std::string CommonUtil::getShowItemOptionsString(int index) {
    auto labels = getShowItemOptionsStrings();
    return index >= 0 && size_t(index) < labels.size() ? labels[size_t(index)] : std::string();
}

std::string CommonUtil::getShowItemOptionsString() { return getShowItemOptionsString(getShowItemsOptionsValue()); }

// ---- Orientation lock ----

bool CommonUtil::isLockOrientation() {
    auto value = SettingsStore::value(kLockOrientationKey);
    return value && value->boolValue();
}

int64_t CommonUtil::getLockOrientation() { return SettingsStore::integer(kLockOrientationInterfaceKey, 1); }

// ---- Default text encoding ----

std::string CommonUtil::getSystemDefaultEncoding() {
    auto value = SettingsStore::value(kDefaultEncodingKey);
    std::string name = value ? value->stringValue().value_or("") : "";
    return name.empty() ? "Automatic" : name;
}

void CommonUtil::saveSystemDefaultEncoding(const std::string& encoding) {
    SettingsStore::set(kDefaultEncodingKey, Value(encoding));
}

// ---- Screen background ----

bool CommonUtil::isCustomBackgroundImage() { return !SettingsStore::text(kOtherBackgroundKey).value_or("").empty(); }

platform::Image CommonUtil::getOtherBackgroundImagePath(bool& isDefault) {
    std::string name = SettingsStore::text(kOtherBackgroundKey).value_or("");
    if (name.empty()) {
        isDefault = true;
        return UIImageCategory::bundleImageName(kBackgroundPicture);
    }
    isDefault = false;
    // The name is joined to the folder, so it must stay one component of it.
    if (!FileUtil::isSafeComponent(name)) return {};
    return platform::Image::contentsOfFile(FileOpertion::GetOtherBackgroundDirectory() + "/" + name);
}

std::optional<std::vector<std::string>> CommonUtil::getOtherBackgroundArray() {
    auto name = SettingsStore::text(kOtherBackgroundKey);
    if (!name) return std::nullopt;
    return std::vector<std::string>{*name};
}

void CommonUtil::saveOtherBackgroundName(const std::string& name) {
    // The name is joined to the background folder when it is shown and deleted: only one plain
    // file name of that folder is ever stored.
    if (!FileUtil::isSafeComponent(name)) {
        PZ_LOG_WARN("CommonUtil", __func__, "refused the name {}", name);
        return;
    }
    SettingsStore::set(kOtherBackgroundKey, Value(name));
}

void CommonUtil::removeOtherBackgroundImage(const std::string& name) {
    SettingsStore::remove(kOtherBackgroundKey);
    if (!FileUtil::isSafeComponent(name)) return;
    std::string path = FileOpertion::GetOtherBackgroundDirectory() + "/" + name;
    if (exists(path)) FileUtil::deleteFile(path);
    removeBackgroundLandscape(path);
}

void CommonUtil::removeBackgroundLandscape(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    if (folder.empty() || name.empty()) return;
    std::string twin = folder + "Landscape-" + name;
    if (exists(twin)) FileUtil::deleteFile(twin);
}

double CommonUtil::getSystemTransparency() {
    auto value = SettingsStore::value(kTransparencyKey);
    return value ? value->doubleValue() : 0.5;
}

void CommonUtil::saveSystemTransparency(double value) {
    // "%f" text, written with "." whatever the locale.
    SettingsStore::set(kTransparencyKey, Value(fmt::format("{:.6f}", value)));
}

// ---- Player backgrounds ----

std::optional<std::vector<std::string>> CommonUtil::getPlayBackgroundArray() { return SettingsStore::strings(kPlayBackgroundKey); }

namespace {
// The picture an entry of the player-background list names: a file of the background folder. An
// entry that is not one plain file name (empty, "..", a path) names nothing.
std::string playBackgroundPath(const std::string& entry) {
    if (!FileUtil::isSafeComponent(entry)) return {};
    return FileOpertion::GetPlayBackgroundDirectory() + "/" + entry;
}
}  // namespace

void CommonUtil::savePlayBackgroundName(const std::string& path) {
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

void CommonUtil::removePlayBackgroundImage(const std::string& entry) {
    const std::string path = playBackgroundPath(entry);
    if (!path.empty()) {
        if (exists(path)) FileUtil::deleteFile(path);
        removeBackgroundLandscape(path);
    }
    auto value = SettingsStore::value(kPlayBackgroundKey);
    if (!value || !value->isArray()) return;
    Value::Array entries = *value->asArray();
    std::erase(entries, Value(entry));
    SettingsStore::set(kPlayBackgroundKey, Value(std::move(entries)));
}

platform::Image CommonUtil::getPlayBackgroundName(int64_t index, bool& isSystem) {
    auto entries = getPlayBackgroundArray();
    if (!entries || entries->empty()) {
        isSystem = true;
        if (platform::Image picture = initWithImageNameContainsIPad(kBackgroundPicture)) return picture;
        // The application's own pictures live in the "FileBundle" bundle: the iPad variant when it
        // has one, else the common picture.
        if (platform::Image picture = UIImageCategory::bundleImageName(getIpadImageName(kBackgroundPicture)))
            return picture;
        return UIImageCategory::bundleImageName(kBackgroundPicture);
    }
    size_t i = index >= 0 && uint64_t(index) < entries->size() ? size_t(index) : 0;
    savePlayBackgoundIndex(int64_t(i) + 1);
    isSystem = false;
    const std::string path = playBackgroundPath((*entries)[i]);
    return path.empty() ? platform::Image() : platform::Image::contentsOfFile(path);
}

int64_t CommonUtil::getPlayBackgroundIndex() { return SettingsStore::integer(kPlayBackgroundIndexKey, 0); }

void CommonUtil::savePlayBackgoundIndex(int64_t index) { SettingsStore::setIntegerText(kPlayBackgroundIndexKey, index); }

// ---- Media play mode ----

int CommonUtil::getPlayModeEnum() { return clampToInt(SettingsStore::integer(kPlayModeKey, 0)); }

void CommonUtil::savePlayMode(int mode) { SettingsStore::setIntegerText(kPlayModeKey, mode); }

std::string CommonUtil::getPlayModeString(int mode) {
    switch (mode) {
        case 0: return "PlayModeGeneralMode";
        case 1: return "PlayModeCategoryRepeat";
        case 2: return "PlayModeOneRepeat";
        case 3: return "PlayModeRandom";
        default: return "";
    }
}

// ---- Automatic close time ----

bool CommonUtil::isSameTime() {
    auto value = SettingsStore::value(kAutoCloseTimeKey);
    if (value && value->isDate()) return isSameTime(*value->asDate());
    auto midnight = DateUtil::stringToDate("00:00:00", "HH:mm:ss");
    return midnight && isSameTime(*midnight);
}

bool CommonUtil::isSameTime(platform::Date date) {
    return DateUtil::stringDateFromDate(date, "HH:mm:ss") == DateUtil::stringDateFromDate(platform::Date::now(), "HH:mm:ss");
}

// ---- Accessors of features this product does not show ----

int CommonUtil::getCategoryType() { return clampToInt(SettingsStore::integer(kCategoryDisplayTypeKey, 0)); }
void CommonUtil::saveCategoryDisplayType(int type) { SettingsStore::setIntegerText(kCategoryDisplayTypeKey, type); }
int CommonUtil::getSearchWebSiteEnum() { return clampToInt(SettingsStore::integer(kSearchWebsiteKey, 4)); }
void CommonUtil::saveSearchWebSite(int type) { SettingsStore::setIntegerText(kSearchWebsiteKey, type); }
int CommonUtil::getLyricWebSiteEnum() { return 1; }
void CommonUtil::saveLyricWebSite(int type) { SettingsStore::setIntegerText(kLyricWebsiteKey, type); }
int CommonUtil::getEQValue() { return clampToInt(SettingsStore::integer(kEQValueKey, 0)); }
void CommonUtil::saveEQValue(int value) { SettingsStore::setIntegerText(kEQValueKey, value); }

std::optional<std::string> CommonUtil::getHomePage() {
    auto value = SettingsStore::value(kHomePageKey);
    return value ? value->stringValue() : std::nullopt;
}
void CommonUtil::saveHomePage(const std::string& page) { SettingsStore::set(kHomePageKey, Value(page)); }
bool CommonUtil::getHomePageDefaultLoading() { return SettingsStore::integer(kHomePageLoadingKey, 0) != 0; }
void CommonUtil::saveHomePageDefaultLoading(bool loading) { SettingsStore::set(kHomePageLoadingKey, Value(loading ? 1 : 0)); }

platform::Date CommonUtil::getRemoveOnlinePlayKeyDate() { return storedDateOrNow(kRemoveOnlinePlayDateKey); }
void CommonUtil::saveRemoveOnlinePlayKeyData(platform::Date date) { SettingsStore::set(kRemoveOnlinePlayDateKey, Value(date)); }
platform::Date CommonUtil::getRemoveDownloadMusicDate() { return storedDateOrNow(kRemoveDownloadMusicsDateKey); }
void CommonUtil::saveRemoveDownloadMusicDate(platform::Date date) { SettingsStore::set(kRemoveDownloadMusicsDateKey, Value(date)); }

// ---- Web-view text settings ----

std::optional<Value::Dictionary> CommonUtil::getWebViewFontSize(const std::string& mimeType) {
    return SettingsStore::record(kWebViewFontSizeKey, mimeType);
}

void CommonUtil::saveWebViewFontsize(double size, const std::string& mimeType, std::optional<double> zoom) {
    if (mimeType.empty()) return;
    Value::Dictionary record{{kWebViewFontSizeRecordKey, Value(size)}};
    if (zoom) record[kRecordZoomKey] = Value(*zoom);
    SettingsStore::setRecord(kWebViewFontSizeKey, mimeType, record);
}

int64_t CommonUtil::getDefaultWebViewFontSize() { return SettingsStore::integer(kWebViewDefaultFontSizeKey, 100); }

void CommonUtil::saveDefaultWebViewFontSize(int64_t size) { SettingsStore::set(kWebViewDefaultFontSizeKey, Value(size)); }

// ---- CHM records ----

void CommonUtil::saveLastOpenChmInfoList(const std::optional<Value>& value, const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return;  // a book outside Documents has no record
    auto table = SettingsStore::dictionary(kChmLastOpenListKey).value_or(Value::Dictionary{});
    if (value) table[key] = *value;
    else if (table.erase(key) == 0) return;
    SettingsStore::set(kChmLastOpenListKey, Value(std::move(table)));
}

std::optional<Value> CommonUtil::getLastCHMInfoList(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto table = SettingsStore::dictionary(kChmLastOpenListKey);
    if (key.empty() || !table) return std::nullopt;
    auto it = table->find(key);
    if (it == table->end()) return std::nullopt;
    return it->second;
}

bool CommonUtil::removeLastOpehCHMInfoList(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto table = SettingsStore::dictionary(kChmLastOpenListKey);
    if (key.empty() || !table || table->erase(key) == 0) return false;
    SettingsStore::set(kChmLastOpenListKey, Value(std::move(*table)));
    return true;
}

void CommonUtil::saveLashOpenChmInfo(const std::optional<Value>& value) {
    if (value) SettingsStore::set(kChmLastOpenKey, *value);
}

std::optional<Value> CommonUtil::getLastOpenChmInfo() { return SettingsStore::value(kChmLastOpenKey); }
