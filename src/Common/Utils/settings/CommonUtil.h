// CommonUtil.h — the settings accessors (listing order and display mode, orientation lock, text
// encoding, play mode, web-view text, CHM records), the bookmarks and the copy/cut clipboard. The
// navigation-bar items are BarItemUtil's, the picture helpers PictureUtil's, the background
// pictures' BackgroundSettings' and the folder listings FolderListing's; a file's MIME type and the
// file name a URL names are URLUtil's, the texts of dates and durations DateUtil's, of sizes
// FileUtil's, short names StringUtil's, the locale tests LocaleUtil's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

class CommonUtil {
public:
    CommonUtil() = delete;

    // The settings keys the accessors below own (CommonUtilSettings.cpp).
    static constexpr const char* kFileTypeOrderKey = "SYSTEM_FILE_TYPE_ORDER_KEY";
    static constexpr const char* kShowItemsOptionsKey = "SystemShowItemsOptions";
    static constexpr const char* kLockOrientationKey = "SYSTEM_LOCKORIENTATION";
    static constexpr const char* kLockOrientationInterfaceKey = "SYSTEM_LOCKORIENTATION_Interface";
    static constexpr const char* kDefaultEncodingKey = "SYSTEM_DEFAULT_Encoding";
    static constexpr const char* kWebViewFontSizeKey = "SYSTEM_WEBVIEW_FONTSIZE";
    static constexpr const char* kWebViewDefaultFontSizeKey = "SYSTEM_WEBVIEW_DEFAULT_FONTSIZE";
    static constexpr const char* kPlayModeKey = "System_play_mode_key";
    static constexpr const char* kAutoCloseTimeKey = "System_autoclose_time";
    static constexpr const char* kCategoryDisplayTypeKey = "SYSTEM_CATEGORY_DISPLAY_TYPE";
    static constexpr const char* kSearchWebsiteKey = "System_Search_WebsiteType";
    static constexpr const char* kLyricWebsiteKey = "System_lyric_webSiteType";
    static constexpr const char* kEQValueKey = "SYSTEM_EQVALUE_KEY";
    static constexpr const char* kHomePageKey = "SYSTEM_HOMEPAGE_KEY";
    static constexpr const char* kHomePageLoadingKey = "SYSTEM_HOMEPAGE_LOADING_KEY";
    static constexpr const char* kRemoveOnlinePlayDateKey = "SYSTEM_REMOVE_ONLINE_PLAY_DATE";
    static constexpr const char* kRemoveDownloadMusicsDateKey = "SYSTEM_REMOVE_DOWNLOAD_MUSICS_DATE";
    static constexpr const char* kChmLastOpenKey = "SYSTEM_LASYLOAD_CHMPATH";
    static constexpr const char* kChmLastOpenListKey = "SYSTEM_LASYLOAD_CHMPATH_List";
    // (CommonUtilBookmarks.cpp)
    static constexpr const char* kBookmarkKey = "SYSTEM_BOOKMARK";
    static constexpr const char* kChmBookmarkKey = "SYSTEM_CHM_BOOKMARK";
    static constexpr const char* kTransferKey = "TransferFilesPaths";
    // The fields of a reading-position record (bookmarks and last-open records alike).
    static constexpr const char* kRecordFontSizeKey = "SYSTEM_BOOKMARK_FONT_SIZE";
    static constexpr const char* kRecordScrollYKey = "SYSTEM_BOOKMARK_SCROLLY";
    static constexpr const char* kRecordIsSourceKey = "isSource";
    static constexpr const char* kRecordZoomKey = "ZOOM_SIZE";
    // The text size field of a web-view text record (kWebViewFontSizeKey, by MIME type).
    static constexpr const char* kWebViewFontSizeRecordKey = "FONT_SIZE";
    // A reading-position record: text size and scroll offset, and whether the source was shown
    // or the zoom, when given.
    static platform::Value::Dictionary readingPositionRecord(int64_t textSize, int64_t scrollY,
                                                             std::optional<bool> isSource,
                                                             std::optional<double> zoom = std::nullopt);

    // ======== Settings (CommonUtilSettings.cpp) ========
    // Every write sets the value and then writes the store out; integer settings stored as "%d"
    // text are read back from text and numbers alike; a missing key reads as the default.
    using Dictionary = platform::Value::Dictionary;

    // ---- Listing order and display mode ----
    // "SYSTEM_FILE_TYPE_ORDER_KEY": 0 name, 1 date, 2 type, 3 size; other values as stored.
    static int getFileDisplayType();
    // The label key of an order: "Date", "Type", "Size", else "Name".
    static std::string getFileDisplayTypeString(int type);
    // "SystemShowItemsOptions": 0 list, 1 icons; 0 unless a number below 2 (and not negative).
    static int getShowItemsOptionsValue();
    static platform::Value getShowItemsOptionsValueObj();
    static void saveShowItemsOptionsValue(const platform::Value& value);
    static void saveShowItemsOptionsValueType(int value);
    static std::vector<platform::Value> getShowItemOptionsObjects();
    // The localized labels of list and icons, in that order.
    static std::vector<std::string> getShowItemOptionsStrings();
    // The label at that index; "" outside the two.
    static std::string getShowItemOptionsString(int index);
    static std::string getShowItemOptionsString();

    // ---- Orientation lock (written by the preferences screen) ----
    static bool isLockOrientation();
    // The interface orientation saved with the lock; 1 (portrait) when none.
    static int64_t getLockOrientation();

    // ---- Default text encoding: an IANA name or "Automatic" ----
    static std::string getSystemDefaultEncoding();
    static void saveSystemDefaultEncoding(const std::string& encoding);

    // ---- Media play mode 0..3 ----
    static int getPlayModeEnum();
    static void savePlayMode(int mode);
    // "PlayModeGeneralMode", "PlayModeCategoryRepeat", "PlayModeOneRepeat", "PlayModeRandom"; "" else.
    static std::string getPlayModeString(int mode);

    // ---- Automatic close time ----
    // Whether now is the stored close time (00:00:00 when none), to the second.
    static bool isSameTime();
    // Whether hour, minute and second of `date` equal those of now, in the device's time zone.
    static bool isSameTime(platform::Date date);

    // ---- Accessors of features this product does not show ----
    static int getCategoryType();
    static void saveCategoryDisplayType(int type);
    static int getSearchWebSiteEnum();
    static void saveSearchWebSite(int type);
    // Always 1: the stored value is never read.
    static int getLyricWebSiteEnum();
    static void saveLyricWebSite(int type);
    static int getEQValue();
    static void saveEQValue(int value);
    static std::optional<std::string> getHomePage();
    static void saveHomePage(const std::string& page);
    static bool getHomePageDefaultLoading();
    static void saveHomePageDefaultLoading(bool loading);
    // The stored date; when none, now, which is stored and answered.
    static platform::Date getRemoveOnlinePlayKeyDate();
    static void saveRemoveOnlinePlayKeyData(platform::Date date);
    static platform::Date getRemoveDownloadMusicDate();
    static void saveRemoveDownloadMusicDate(platform::Date date);

    // ---- Web-view text settings and CHM records ----
    // The {"FONT_SIZE", "ZOOM_SIZE"} record kept for a MIME type; none when there is none.
    static std::optional<Dictionary> getWebViewFontSize(const std::string& mimeType);
    static void saveWebViewFontsize(double size, const std::string& mimeType, std::optional<double> zoom);
    // Text size in percent; 100 when none.
    static int64_t getDefaultWebViewFontSize();
    static void saveDefaultWebViewFontSize(int64_t size);
    // The value kept for a CHM book (by its Documents-relative path); none removes it.
    static void saveLastOpenChmInfoList(const std::optional<platform::Value>& value, const std::string& path);
    static std::optional<platform::Value> getLastCHMInfoList(const std::string& path);
    // True after removing an existing entry.
    static bool removeLastOpehCHMInfoList(const std::string& path);
    static void saveLashOpenChmInfo(const std::optional<platform::Value>& value);
    static std::optional<platform::Value> getLastOpenChmInfo();

    // ======== Bookmarks and the clipboard (CommonUtilBookmarks.cpp) ========
    // ---- Bookmarks: "SYSTEM_BOOKMARK", Documents-relative path -> reading-position record ----
    // Files outside Documents have no bookmark: nothing is stored or found for them.
    static std::optional<Dictionary> getBookMarkByPath(const std::string& path);
    static std::optional<Dictionary> getBookMark();
    static void saveBookMark(const Dictionary& record, const std::string& path);
    // The editor's record: font size, scroll offset, "isSource".
    static void saveBookMarkPath(const std::string& path, int64_t textSize, int64_t scrollY, bool isSource);
    // The web preview's record: text size, scroll offset and the zoom when there is one.
    static void saveBookMarkPathZoom(const std::string& path, int64_t textSize, int64_t scrollY,
                                     std::optional<double> zoom);
    // Removes the entry of a key as stored (a Documents-relative path).
    static void removeBookMarkPath(const std::string& key);
    static void removeBookMarks(const std::vector<std::string>& paths);
    // Moves the record of each old path to its new path (lists of equal length).
    static void replaceBookMarks(const std::vector<std::string>& oldFiles, const std::vector<std::string>& newFiles);
    // Removes the entries whose file no longer exists in Documents.
    static void checkBookMark();
    // Puts back the entries of `before` (an earlier getBookMark) that are no longer stored and
    // whose file exists again (items put back where they were); the others stay as they are.
    static void restoreBookMarks(const Dictionary& before);

    // ---- CHM bookmarks: book -> child path -> value ----
    static void saveCHMBookMark(const platform::Value& value, const std::string& path, const std::string& childPath);
    static void removeCHMBookMarkPath(const std::string& bookKey, const std::string& childPath);
    static std::optional<Dictionary> getCHMBookMark();
    static std::optional<Dictionary> getCHMBookMark(const std::string& bookKey);
    static std::optional<platform::Value> getCHMBookMark(const std::string& bookKey, const std::string& childPath);

    // ---- Copy/cut clipboard: "TransferFilesPaths" {files, iscopy} ----
    // Stores the paths, or removes the record when none are given.
    static void saveCopySystemPath(const std::optional<std::vector<std::string>>& files, bool isCopy);
    static void saveCopySystemPath(const std::optional<std::vector<std::string>>& files);
    // The stored paths with isCopy set; none (isCopy untouched) when the clipboard is empty.
    static std::optional<std::vector<std::string>> getCopySystemPath(bool& isCopy);
};
