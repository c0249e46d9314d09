// The settings accessors of CommonUtil and the web-view text settings.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/text/DateUtil.h"
#include "platform/foundation/Log.h"

using platform::Value;

namespace {

// Narrows by saturation: a stored 3000000000 comes back as 2147483647 instead of wrapping to a
// negative number in the cast, so an oversized setting keeps its sign.
int clampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A read that may write: when the key holds no date, the current time is stored and returned, so
// later calls get that same first moment instead of a moving "now". A stored value of another type
// is overwritten in the same way.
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

// Type 0 and every unknown number share the "Name" branch, so the result is never empty. The words
// are plain English and do not pass through the localization table.
std::string CommonUtil::getFileDisplayTypeString(int type) {
    switch (type) {
        case 1:
            return "Date";
        case 2:
            return "Type";
        case 3:
            return "Size";
        default:
            return "Name";
    }
}

// The result is 0 or 1, whatever is stored, so it can index the lists of getShowItemOptionsObjects
// and getShowItemOptionsStrings. A missing value, a value that is not a number and a number out of
// range all give 0.
int CommonUtil::getShowItemsOptionsValue() {
    auto value = SettingsStore::value(kShowItemsOptionsKey);
    if (!value || !value->isNumber()) return 0;
    // Compared unsigned, so that a negative value is out of range as well.
    uint64_t v = static_cast<uint64_t>(value->integerValue());
    // A stored -1 turns into 18446744073709551615 in the unsigned cast, so this single comparison
    // rejects it along with 2 and above.
    return v >= 2 ? 0 : int(v);
}

Value CommonUtil::getShowItemsOptionsValueObj() { return Value(getShowItemsOptionsValue()); }

void CommonUtil::saveShowItemsOptionsValue(const Value& value) { SettingsStore::set(kShowItemsOptionsKey, value); }

void CommonUtil::saveShowItemsOptionsValueType(int value) { SettingsStore::set(kShowItemsOptionsKey, Value(value)); }

std::vector<Value> CommonUtil::getShowItemOptionsObjects() { return {Value(0), Value(1)}; }

// The order must match getShowItemOptionsObjects: the label at index 0 belongs to value 0 (list),
// the one at index 1 to value 1 (icons).
std::vector<std::string> CommonUtil::getShowItemOptionsStrings() {
    return {BasicLocalizedString("Show items as list"), BasicLocalizedString("Show items as icons")};
}

std::string CommonUtil::getShowItemOptionsString(int index) {
    auto labels = getShowItemOptionsStrings();
    // The sign is tested before the cast to size_t, since a negative index would become a huge
    // unsigned one. Index 1 gives the icons label; -1 and 2 give an empty text.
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
    // A missing value, one without a text form and a stored empty text all read as "Automatic", so
    // callers need no check for an empty name.
    auto value = SettingsStore::value(kDefaultEncodingKey);
    std::string name = value ? value->stringValue().value_or("") : "";
    return name.empty() ? "Automatic" : name;
}

void CommonUtil::saveSystemDefaultEncoding(const std::string& encoding) {
    SettingsStore::set(kDefaultEncodingKey, Value(encoding));
}

// ---- Media play mode ----

int CommonUtil::getPlayModeEnum() { return clampToInt(SettingsStore::integer(kPlayModeKey, 0)); }

// The mode is stored as decimal text, 2 as "2"; getPlayModeEnum gets the number back because
// SettingsStore::integer also reads numeric texts.
void CommonUtil::savePlayMode(int mode) { SettingsStore::setIntegerText(kPlayModeKey, mode); }

// An unknown mode gives an empty text instead of falling back to mode 0, and getPlayModeEnum
// limits its result to the int range but not to 0..3, so callers must be ready for "".
std::string CommonUtil::getPlayModeString(int mode) {
    switch (mode) {
        case 0:
            return "PlayModeGeneralMode";
        case 1:
            return "PlayModeCategoryRepeat";
        case 2:
            return "PlayModeOneRepeat";
        case 3:
            return "PlayModeRandom";
        default:
            return "";
    }
}

// ---- Automatic close time ----

bool CommonUtil::isSameTime() {
    // A stored date is compared by its time of day; without one, midnight stands in. Should the
    // midnight text fail to parse, the answer is false.
    auto value = SettingsStore::value(kAutoCloseTimeKey);
    if (value && value->isDate()) return isSameTime(*value->asDate());
    auto midnight = DateUtil::stringToDate("00:00:00", "HH:mm:ss");
    return midnight && isSameTime(*midnight);
}

// Both dates are reduced to "HH:mm:ss" text, so the calendar day is ignored and the match lasts
// for one second: a date at 22:30:00 matches on any day while the clock shows 22:30:00, and no
// longer at 22:30:01.
bool CommonUtil::isSameTime(platform::Date date) {
    return DateUtil::stringDateFromDate(date, "HH:mm:ss") ==
           DateUtil::stringDateFromDate(platform::Date::now(), "HH:mm:ss");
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
// Stored as the number 1 or 0; getHomePageDefaultLoading treats any nonzero integer as true and a
// missing key as false.
void CommonUtil::saveHomePageDefaultLoading(bool loading) {
    SettingsStore::set(kHomePageLoadingKey, Value(loading ? 1 : 0));
}

platform::Date CommonUtil::getRemoveOnlinePlayKeyDate() { return storedDateOrNow(kRemoveOnlinePlayDateKey); }
void CommonUtil::saveRemoveOnlinePlayKeyData(platform::Date date) {
    SettingsStore::set(kRemoveOnlinePlayDateKey, Value(date));
}
platform::Date CommonUtil::getRemoveDownloadMusicDate() { return storedDateOrNow(kRemoveDownloadMusicsDateKey); }
void CommonUtil::saveRemoveDownloadMusicDate(platform::Date date) {
    SettingsStore::set(kRemoveDownloadMusicsDateKey, Value(date));
}

// ---- Web-view text settings ----

std::optional<Value::Dictionary> CommonUtil::getWebViewFontSize(const std::string& mimeType) {
    return SettingsStore::record(kWebViewFontSizeKey, mimeType);
}

// An empty MIME type is ignored, since it would become the table key. The record is built anew and
// replaces the old one whole, so saving without a zoom also drops a zoom stored earlier for that
// type.
void CommonUtil::saveWebViewFontsize(double size, const std::string& mimeType, std::optional<double> zoom) {
    if (mimeType.empty()) return;
    Value::Dictionary record{{kWebViewFontSizeRecordKey, Value(size)}};
    if (zoom) record[kRecordZoomKey] = Value(*zoom);
    SettingsStore::setRecord(kWebViewFontSizeKey, mimeType, record);
}

int64_t CommonUtil::getDefaultWebViewFontSize() { return SettingsStore::integer(kWebViewDefaultFontSizeKey, 100); }

void CommonUtil::saveDefaultWebViewFontSize(int64_t size) {
    SettingsStore::set(kWebViewDefaultFontSizeKey, Value(size));
}

// ---- CHM records ----

void CommonUtil::saveLastOpenChmInfoList(const std::optional<Value>& value, const std::string& path) {
    // Books are keyed by their path relative to Documents; reading and removing derive the key in
    // the same way, so the three must change together or existing records are no longer found.
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return;  // a book outside Documents has no record
    auto table = SettingsStore::dictionary(kChmLastOpenListKey).value_or(Value::Dictionary{});
    // With a value, the entry is added or replaced; without one, it is erased. When there was
    // nothing to erase, the method returns early and spares a write of the settings.
    if (value) table[key] = *value;
    else if (table.erase(key) == 0) return;
    SettingsStore::set(kChmLastOpenListKey, Value(std::move(table)));
}

std::optional<Value> CommonUtil::getLastCHMInfoList(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto table = SettingsStore::dictionary(kChmLastOpenListKey);
    // No key, no table and no entry all end as nullopt, so the caller cannot tell a book outside
    // Documents from one that was not recorded.
    if (key.empty() || !table) return std::nullopt;
    auto it = table->find(key);
    if (it == table->end()) return std::nullopt;
    return it->second;
}

bool CommonUtil::removeLastOpehCHMInfoList(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto table = SettingsStore::dictionary(kChmLastOpenListKey);
    // The order of the tests matters: the table is dereferenced after it is known to exist, and
    // erase runs last. True therefore means that an entry was really removed and the table written
    // back.
    if (key.empty() || !table || table->erase(key) == 0) return false;
    SettingsStore::set(kChmLastOpenListKey, Value(std::move(*table)));
    return true;
}

void CommonUtil::saveLashOpenChmInfo(const std::optional<Value>& value) {
    // No value leaves the stored one untouched, unlike saveLastOpenChmInfoList, where no value
    // erases the entry.
    if (value) SettingsStore::set(kChmLastOpenKey, *value);
}

std::optional<Value> CommonUtil::getLastOpenChmInfo() { return SettingsStore::value(kChmLastOpenKey); }
