#include "Common/Utils/settings/UWebViewUtil.h"

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

const char* const kLastOpenKey = "SYSTEM_LASTOPEN_INFO";

std::optional<Value::Dictionary> table() {
    auto value = platform::UserDefaults::standard().objectForKey(kLastOpenKey);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

}  // namespace

std::optional<UWebViewUtil::Dictionary> UWebViewUtil::getLastOpenByPath(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    auto records = table();
    if (key.empty() || !records) return std::nullopt;
    auto it = records->find(key);
    if (it == records->end() || !it->second.isDictionary()) return std::nullopt;
    return *it->second.asDictionary();
}

std::optional<UWebViewUtil::Dictionary> UWebViewUtil::getLastOpen() { return table(); }

void UWebViewUtil::saveLastOpen(const Dictionary& record, const std::string& path) {
    // Under the empty key every file outside Documents would share one record.
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (key.empty()) return;
    auto records = table().value_or(Dictionary{});
    records[key] = Value(record);
    platform::UserDefaults::standard().setObject(Value(std::move(records)), kLastOpenKey);
    platform::UserDefaults::resetStandardUserDefaults();
}

void UWebViewUtil::saveLastOpenPath(const std::string& path, int64_t textSize, int64_t scrollY,
                                    std::optional<double> zoom) {
    Dictionary record{{"SYSTEM_BOOKMARK_FONT_SIZE", Value(textSize)}, {"SYSTEM_BOOKMARK_SCROLLY", Value(scrollY)}};
    if (zoom) record["ZOOM_SIZE"] = Value(*zoom);
    saveLastOpen(record, path);
}

void UWebViewUtil::saveLastOpen(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource) {
    saveLastOpen({{"SYSTEM_BOOKMARK_FONT_SIZE", Value(textSize)},
                  {"SYSTEM_BOOKMARK_SCROLLY", Value(scrollY)},
                  {"isSource", Value(isSource)}},
                 path);
}

void UWebViewUtil::saveBookMarkPath(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource) {
    CommonUtil::saveBookMarkPath(path, textSize, scrollY, isSource);
}

void UWebViewUtil::saveBookMark(const Dictionary& record, const std::string& path) {
    CommonUtil::saveBookMark(record, path);
}

std::optional<UWebViewUtil::Dictionary> UWebViewUtil::getBookMark() { return CommonUtil::getBookMark(); }
