// The settings accessors of CommonUtil and the web-view text settings.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/files/FileOpertion.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

const char* const kFileTypeOrderKey = "SYSTEM_FILE_TYPE_ORDER_KEY";
const char* const kShowItemsOptionsKey = "SystemShowItemsOptions";
const char* const kLockOrientationKey = "SYSTEM_LOCKORIENTATION";
const char* const kLockOrientationInterfaceKey = "SYSTEM_LOCKORIENTATION_Interface";
const char* const kDefaultEncodingKey = "SYSTEM_DEFAULT_Encoding";
const char* const kWebViewFontSizeKey = "SYSTEM_WEBVIEW_FONTSIZE";
const char* const kWebViewDefaultFontSizeKey = "SYSTEM_WEBVIEW_DEFAULT_FONTSIZE";
const char* const kTransparencyKey = "SYSTEM_TRANSPARENCY";
const char* const kOtherBackgroundKey = "SystemOtherBackgroundImage";
const char* const kPlayBackgroundKey = "SystemPlayBackgroundImage";
const char* const kPlayBackgroundIndexKey = "SYSTEM_PLAY_BACKGROUND_IMAGE_INDEX";
const char* const kPlayModeKey = "System_play_mode_key";
const char* const kAutoCloseTimeKey = "System_autoclose_time";
const char* const kCategoryDisplayTypeKey = "SYSTEM_CATEGORY_DISPLAY_TYPE";
const char* const kSearchWebsiteKey = "System_Search_WebsiteType";
const char* const kLyricWebsiteKey = "System_lyric_webSiteType";
const char* const kEQValueKey = "SYSTEM_EQVALUE_KEY";
const char* const kHomePageKey = "SYSTEM_HOMEPAGE_KEY";
const char* const kHomePageLoadingKey = "SYSTEM_HOMEPAGE_LOADING_KEY";
const char* const kRemoveOnlinePlayDateKey = "SYSTEM_REMOVE_ONLINE_PLAY_DATE";
const char* const kRemoveDownloadMusicsDateKey = "SYSTEM_REMOVE_DOWNLOAD_MUSICS_DATE";
const char* const kChmLastOpenKey = "SYSTEM_LASYLOAD_CHMPATH";
const char* const kChmLastOpenListKey = "SYSTEM_LASYLOAD_CHMPATH_List";
const char* const kBackgroundPicture = "Background.png";

platform::UserDefaults& store() { return platform::UserDefaults::standard(); }

std::optional<Value> stored(const std::string& key) { return store().objectForKey(key); }

// Every write goes out at once, so that the next reader anywhere sees it, also after a restart.
void write(const std::string& key, const Value& value) {
    store().setObject(value, key);
    platform::UserDefaults::resetStandardUserDefaults();
}

void removeKey(const std::string& key) {
    if (!stored(key)) return;
    store().removeObjectForKey(key);
    platform::UserDefaults::resetStandardUserDefaults();
}

int64_t integerOr(const std::string& key, int64_t fallback) {
    auto value = stored(key);
    return value ? value->integerValue() : fallback;
}

int clampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// "%d" text, the same in every locale.
void writeIntegerText(const std::string& key, int64_t value) { write(key, Value(std::to_string(value))); }

std::optional<std::string> textOf(const std::string& key) {
    auto value = stored(key);
    if (!value || !value->isString()) return std::nullopt;
    return *value->asString();
}

std::optional<std::vector<std::string>> stringArray(const std::string& key) {
    auto value = stored(key);
    if (!value || !value->isArray()) return std::nullopt;
    std::vector<std::string> out;
    for (const Value& item : *value->asArray())
        if (item.isString()) out.push_back(*item.asString());
    return out;
}

std::optional<Value::Dictionary> dictionaryOf(const std::string& key) {
    auto value = stored(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// Documents/entry for a stored Documents-relative path; "" when a component could leave Documents.
std::string documentsPath(const std::string& entry) {
    std::string docs = FileUtil::documentDirectory();
    if (docs.empty() || entry.empty()) return {};
    std::stringstream parts(entry);
    std::string part, out = docs;
    bool any = false;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        if (!FileUtil::isSafeComponent(part)) return {};
        out += "/" + part;
        any = true;
    }
    return any ? out : std::string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

platform::Date storedDateOrNow(const std::string& key) {
    auto value = stored(key);
    if (value && value->isDate()) return *value->asDate();
    platform::Date now = platform::Date::now();
    write(key, Value(now));
    return now;
}

}  // namespace

// ---- Listing order and display mode ----

int CommonUtil::getFileDisplayType() { return clampToInt(integerOr(kFileTypeOrderKey, 0)); }

std::string CommonUtil::getFileDisplayTypeString(int type) {
    switch (type) {
        case 1: return "Date";
        case 2: return "Type";
        case 3: return "Size";
        default: return "Name";
    }
}

int CommonUtil::getShowItemsOptionsValue() {
    auto value = stored(kShowItemsOptionsKey);
    if (!value || !value->isNumber()) return 0;
    // Compared unsigned, so that a negative value is out of range as well.
    uint64_t v = static_cast<uint64_t>(value->integerValue());
    return v >= 2 ? 0 : int(v);
}

Value CommonUtil::getShowItemsOptionsValueObj() { return Value(getShowItemsOptionsValue()); }

void CommonUtil::saveShowItemsOptionsValue(const Value& value) { write(kShowItemsOptionsKey, value); }

void CommonUtil::saveShowItemsOptionsValueType(int value) { write(kShowItemsOptionsKey, Value(value)); }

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
    auto value = stored(kLockOrientationKey);
    return value && value->boolValue();
}

int64_t CommonUtil::getLockOrientation() { return integerOr(kLockOrientationInterfaceKey, 1); }

// ---- Default text encoding ----

std::string CommonUtil::getSystemDefaultEncoding() {
    auto value = stored(kDefaultEncodingKey);
    std::string name = value ? value->stringValue().value_or("") : "";
    return name.empty() ? "Automatic" : name;
}

void CommonUtil::saveSystemDefaultEncoding(const std::string& encoding) {
    write(kDefaultEncodingKey, Value(encoding));
}

// ---- Screen background ----

bool CommonUtil::isCustomBackgroundImage() { return !textOf(kOtherBackgroundKey).value_or("").empty(); }

platform::Image CommonUtil::getOtherBackgroundImagePath(bool& isDefault) {
    std::string name = textOf(kOtherBackgroundKey).value_or("");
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
    auto name = textOf(kOtherBackgroundKey);
    if (!name) return std::nullopt;
    return std::vector<std::string>{*name};
}

void CommonUtil::saveOtherBackgroundName(const std::string& name) { write(kOtherBackgroundKey, Value(name)); }

void CommonUtil::removeOtherBackgroundImage(const std::string& name) {
    removeKey(kOtherBackgroundKey);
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
    auto value = stored(kTransparencyKey);
    return value ? value->doubleValue() : 0.5;
}

void CommonUtil::saveSystemTransparency(double value) {
    // "%f" text, written with "." whatever the locale.
    write(kTransparencyKey, Value(fmt::format("{:.6f}", value)));
}

// ---- Player backgrounds ----

std::optional<std::vector<std::string>> CommonUtil::getPlayBackgroundArray() { return stringArray(kPlayBackgroundKey); }

void CommonUtil::savePlayBackgroundName(const std::string& path) {
    std::string relative = FileUtil::getDocumentRelativePath(path);
    if (relative.empty()) return;  // "" would name Documents itself
    auto value = stored(kPlayBackgroundKey);
    Value::Array entries = value && value->isArray() ? *value->asArray() : Value::Array{};
    entries.emplace_back(relative);
    write(kPlayBackgroundKey, Value(std::move(entries)));
}

void CommonUtil::removePlayBackgroundImage(const std::string& entry) {
    std::string path = documentsPath(entry);
    if (exists(path)) FileUtil::deleteFile(path);
    if (!path.empty()) removeBackgroundLandscape(path);
    auto value = stored(kPlayBackgroundKey);
    if (!value || !value->isArray()) return;
    Value::Array entries = *value->asArray();
    std::erase(entries, Value(entry));
    write(kPlayBackgroundKey, Value(std::move(entries)));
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
    std::string path = documentsPath((*entries)[i]);
    return path.empty() ? platform::Image() : platform::Image::contentsOfFile(path);
}

int64_t CommonUtil::getPlayBackgroundIndex() { return integerOr(kPlayBackgroundIndexKey, 0); }

void CommonUtil::savePlayBackgoundIndex(int64_t index) { writeIntegerText(kPlayBackgroundIndexKey, index); }

// ---- Media play mode ----

int CommonUtil::getPlayModeEnum() { return clampToInt(integerOr(kPlayModeKey, 0)); }

void CommonUtil::savePlayMode(int mode) { writeIntegerText(kPlayModeKey, mode); }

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
    auto value = stored(kAutoCloseTimeKey);
    if (value && value->isDate()) return isSameTime(*value->asDate());
    auto midnight = DateUtil::stringToDate("00:00:00", "HH:mm:ss");
    return midnight && isSameTime(*midnight);
}

bool CommonUtil::isSameTime(platform::Date date) {
    return DateUtil::stringDateFromDate(date, "HH:mm:ss") == DateUtil::stringDateFromDate(platform::Date::now(), "HH:mm:ss");
}

// ---- Accessors of features this product does not show ----

int CommonUtil::getCategoryType() { return clampToInt(integerOr(kCategoryDisplayTypeKey, 0)); }
void CommonUtil::saveCategoryDisplayType(int type) { writeIntegerText(kCategoryDisplayTypeKey, type); }
int CommonUtil::getSearchWebSiteEnum() { return clampToInt(integerOr(kSearchWebsiteKey, 4)); }
void CommonUtil::saveSearchWebSite(int type) { writeIntegerText(kSearchWebsiteKey, type); }
int CommonUtil::getLyricWebSiteEnum() { return 1; }
void CommonUtil::saveLyricWebSite(int type) { writeIntegerText(kLyricWebsiteKey, type); }
int CommonUtil::getEQValue() { return clampToInt(integerOr(kEQValueKey, 0)); }
void CommonUtil::saveEQValue(int value) { writeIntegerText(kEQValueKey, value); }

std::optional<std::string> CommonUtil::getHomePage() {
    auto value = stored(kHomePageKey);
    return value ? value->stringValue() : std::nullopt;
}
void CommonUtil::saveHomePage(const std::string& page) { write(kHomePageKey, Value(page)); }
bool CommonUtil::getHomePageDefaultLoading() { return integerOr(kHomePageLoadingKey, 0) != 0; }
void CommonUtil::saveHomePageDefaultLoading(bool loading) { write(kHomePageLoadingKey, Value(loading ? 1 : 0)); }

platform::Date CommonUtil::getRemoveOnlinePlayKeyDate() { return storedDateOrNow(kRemoveOnlinePlayDateKey); }
void CommonUtil::saveRemoveOnlinePlayKeyData(platform::Date date) { write(kRemoveOnlinePlayDateKey, Value(date)); }
platform::Date CommonUtil::getRemoveDownloadMusicDate() { return storedDateOrNow(kRemoveDownloadMusicsDateKey); }
void CommonUtil::saveRemoveDownloadMusicDate(platform::Date date) { write(kRemoveDownloadMusicsDateKey, Value(date)); }

// ---- Web-view text settings ----

std::optional<Value::Dictionary> CommonUtil::getWebViewFontSize(const std::string& mimeType) {
    auto table = dictionaryOf(kWebViewFontSizeKey);
    if (!table) return std::nullopt;
    auto it = table->find(mimeType);
    if (it == table->end() || !it->second.isDictionary()) return std::nullopt;
    return *it->second.asDictionary();
}

void CommonUtil::saveWebViewFontsize(double size, const std::string& mimeType, std::optional<double> zoom) {
    if (mimeType.empty()) return;
    Value::Dictionary record{{"FONT_SIZE", Value(size)}};
    if (zoom) record["ZOOM_SIZE"] = Value(*zoom);
    auto table = dictionaryOf(kWebViewFontSizeKey).value_or(Value::Dictionary{});
    table[mimeType] = Value(std::move(record));
    write(kWebViewFontSizeKey, Value(std::move(table)));
}

int64_t CommonUtil::getDefaultWebViewFontSize() { return integerOr(kWebViewDefaultFontSizeKey, 100); }

void CommonUtil::saveDefaultWebViewFontSize(int64_t size) { write(kWebViewDefaultFontSizeKey, Value(size)); }

// ---- CHM records ----

void CommonUtil::saveLastOpenChmInfoList(const std::optional<Value>& value, const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return;  // a book outside Documents has no record
    auto table = dictionaryOf(kChmLastOpenListKey).value_or(Value::Dictionary{});
    if (value) table[key] = *value;
    else if (table.erase(key) == 0) return;
    write(kChmLastOpenListKey, Value(std::move(table)));
}

std::optional<Value> CommonUtil::getLastCHMInfoList(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto table = dictionaryOf(kChmLastOpenListKey);
    if (key.empty() || !table) return std::nullopt;
    auto it = table->find(key);
    if (it == table->end()) return std::nullopt;
    return it->second;
}

bool CommonUtil::removeLastOpehCHMInfoList(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto table = dictionaryOf(kChmLastOpenListKey);
    if (key.empty() || !table || table->erase(key) == 0) return false;
    write(kChmLastOpenListKey, Value(std::move(*table)));
    return true;
}

void CommonUtil::saveLashOpenChmInfo(const std::optional<Value>& value) {
    if (value) write(kChmLastOpenKey, *value);
}

std::optional<Value> CommonUtil::getLastOpenChmInfo() { return stored(kChmLastOpenKey); }
