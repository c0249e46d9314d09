/*
 * Keeps reading positions as records in SettingsStore under one key, with one entry per document.
 * Saving and looking up turn the path into its Documents-relative form first, so both sides agree
 * on the entry key. The overloads that take plain values build a record through CommonUtil and
 * pass it to the record overload, while bookmark calls go straight to CommonUtil.
 */
#include "Common/Utils/settings/UWebViewUtil.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"

using platform::Value;

std::optional<UWebViewUtil::Dictionary> UWebViewUtil::getLastOpenByPath(const std::string& path) {
    std::string key = FileUtil::getDocumentRelativePath(path);
    // An empty relative path means no entry can exist, since saveLastOpen refuses to write one.
    if (key.empty()) return std::nullopt;
    return SettingsStore::record(kLastOpenKey, key);
}

std::optional<UWebViewUtil::Dictionary> UWebViewUtil::getLastOpen() { return SettingsStore::dictionary(kLastOpenKey); }

void UWebViewUtil::saveLastOpen(const Dictionary& record, const std::string& path) {
    // Under the empty key every file outside Documents would share one record.
    std::string key = FileUtil::getDocumentRelativePath(path);
    if (!key.empty()) SettingsStore::setRecord(kLastOpenKey, key, record);
}

void UWebViewUtil::saveLastOpenPath(const std::string& path, int64_t textSize, int64_t scrollY,
                                    std::optional<double> zoom) {
    // The source flag is passed as none here, unlike in the isSource overload.
    saveLastOpen(CommonUtil::readingPositionRecord(textSize, scrollY, std::nullopt, zoom), path);
}

void UWebViewUtil::saveLastOpen(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource) {
    saveLastOpen(CommonUtil::readingPositionRecord(textSize, scrollY, isSource), path);
}

void UWebViewUtil::saveBookMarkPath(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource) {
    CommonUtil::saveBookMarkPath(path, textSize, scrollY, isSource);
}

void UWebViewUtil::saveBookMark(const Dictionary& record, const std::string& path) {
    CommonUtil::saveBookMark(record, path);
}

std::optional<UWebViewUtil::Dictionary> UWebViewUtil::getBookMark() { return CommonUtil::getBookMark(); }
