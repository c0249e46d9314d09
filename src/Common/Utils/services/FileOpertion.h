// FileOpertion.h — the working folders under Application Support/System (job staging, unpacked
// books, thumbnail caches, background pictures) and the small create/delete operations they use.
// Everything under System is disposable: ask the accessor again for every job, since the cache
// clearing may delete the folder between two calls; the creating accessors bring it back.
//
// An instance is the record of one file download (FileOpertionTask.cpp): where it goes, its
// state and resume data, archived into the settings under three lists keyed by source URL. The
// class side also names the folders and companion files of the music library
// (FileOpertionMusic.cpp). Main thread only, like the settings lists it writes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

class FileOpertion {
public:
    // ---- Download-task records ----
    static constexpr const char* kDownloadListKey = "SYSTEM_DOWNLOAD_LIST";
    static constexpr const char* kHadDownloadListKey = "SYSTEM_HAD_DOWNLOAD_LIST";
    static constexpr const char* kOnlineListKey = "SYSTEM_ONLINE_LIST";
    static constexpr int64_t kTaskTypeDownload = 0;
    static constexpr int64_t kTaskTypeOnlineMusic = 1;

    // A new task for the URL: `mp3Info` may hold "FileName", "Path", "Content-Disposition" and
    // "Content-Type". A "FileName" or "Path" that could leave Documents is ignored.
    FileOpertion(const std::string& webURL, const platform::Value::Dictionary& mp3Info,
                 int64_t taskType = kTaskTypeDownload);
    // A task read back from its archive (isLoadFromDisk is true).
    static FileOpertion initWithCoder(const platform::Value::Dictionary& archive);
    platform::Value::Dictionary encodeWithCoder() const;

    // Names the task from mp3Dict or the URL (see the .cpp).
    void createMusicDirectory();
    // fileName[.extension].Download, and "fileName n[.extension].Download".
    std::string filefullDownloadname() const;
    std::string getNewFilefullname(int64_t n) const;
    // Creates the download folder and moves filePath to a free "name n" form; true.
    bool FileCreate();
    // Gives the finished download its final name from Content-Disposition or Content-Type (the
    // file itself is not moved).
    void rename();
    // Removes the partial file when it is there.
    void cancelDownloadItem() const;

    std::string fullname() const;
    std::string fullpath() const;
    std::string fullfolderpath() const;

    platform::Date downloadDate() const { return downloadDate_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& path() const { return path_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& mp3Url() const { return mp3Url_; }
    const std::string& album() const { return album_; }
    void setAlbum(std::string v) { album_ = std::move(v); }
    const std::string& singer() const { return singer_; }
    void setSinger(std::string v) { singer_ = std::move(v); }
    uint64_t filesize() const { return filesize_; }
    void setFilesize(uint64_t v) { filesize_ = v; }
    int64_t state() const { return state_; }
    void setState(int64_t v) { state_ = v; }
    const platform::Value::Dictionary& mp3Dict() const { return mp3Dict_; }
    const std::string& extension() const { return extension_; }
    bool isSupportBrokenDownload() const { return isSupportBrokenDownload_; }
    void setIsSupportBrokenDownload(bool v) { isSupportBrokenDownload_ = v; }
    int64_t taskType() const { return taskType_; }
    const std::string& contentType() const { return contentType_; }
    void setContentType(std::string v) { contentType_ = std::move(v); }
    // The request to send, kept as its URL text.
    const std::string& request() const { return request_; }
    void setRequest(std::string v) { request_ = std::move(v); }
    bool isUserFileName() const { return isUserFileName_; }
    const std::vector<uint8_t>& resumeData() const { return resumeData_; }
    void setResumeData(std::vector<uint8_t> v) { resumeData_ = std::move(v); }
    const std::string& guid() const { return guid_; }
    bool isLoadFromDisk() const { return isLoadFromDisk_; }

    // ---- The lists: a dictionary URL -> archived task under each key ----
    static std::optional<FileOpertion> getDownloadItem(const std::string& url);
    static std::optional<FileOpertion> getOnlineItem(const std::string& url);
    // A task without URL is not stored: every task of a list needs a key of its own.
    static bool saveDownloadInfoItem(const FileOpertion& task, const std::string& key);
    static bool saveDownloadItem(const FileOpertion& task) { return saveDownloadInfoItem(task, kDownloadListKey); }
    static bool saveHadDownloadItem(const FileOpertion& task) {
        return saveDownloadInfoItem(task, kHadDownloadListKey);
    }
    static bool saveOnlineItem(const FileOpertion& task) { return saveDownloadInfoItem(task, kOnlineListKey); }
    static void removeDownloadInfoItem(const FileOpertion& task, const std::string& key);
    static void removeDownloadItemNotSaveToHad(const FileOpertion& task) {
        removeDownloadInfoItem(task, kDownloadListKey);
    }
    static void removeHadDownloadItem(const FileOpertion& task) { removeDownloadInfoItem(task, kHadDownloadListKey); }
    // From the running list to the finished list.
    static void removeDownloadItem(const FileOpertion& task);
    // From the running list, deleting its partial file.
    static void cancelDownloadItem(const FileOpertion& task);
    static void removeDownloadInfoAllItem(const std::string& key);
    static void removeDownloadAllItem() { removeDownloadInfoAllItem(kDownloadListKey); }
    static void removeHadDownloadAllItem() { removeDownloadInfoAllItem(kHadDownloadListKey); }
    // None when the list is missing or empty; else the tasks in key order.
    static std::optional<std::vector<FileOpertion>> getDownloadInfoList(const std::string& key);
    static std::optional<std::vector<FileOpertion>> getDownloadList() { return getDownloadInfoList(kDownloadListKey); }
    static std::optional<std::vector<FileOpertion>> getHadDownloadList() {
        return getDownloadInfoList(kHadDownloadListKey);
    }

    // ---- Music folders and companion files (FileOpertionMusic.cpp) ----
    // "Downloads" and "Music", relative to Documents.
    static std::string GetRootDirectory();
    static std::string GetDefaultMusicDirectory();
    static std::string GetDefaultMusicFullDirectory();
    static std::string GetOnlineDownloadDirectory();
    // Documents/Music/LrcFiles; not created.
    static std::string GetLyricsPath();
    static std::string GetiPodLyricDirectoryTemp() { return GetLyricsPath(); }
    // The lyrics folder (created) joined with name.lrc; "" when the name could leave the folder.
    static std::string getIpodLyricFullPath(const std::string& name);
    // The lyrics file of a song: its name without extension, then ".lrc".
    static std::string getDownloadLyricPath(const std::string& path);
    static std::string getOnlineLyricPath(const std::string& path);
    // Documents/Music/MusicArtwork (created), and the song's picture in it as name.png.
    static std::string getMusicArtwork();
    static std::string getMusicArtwork(const std::string& path);
    // The path up to its last ".", then "_cover.png" / "_nocover.png".
    static std::string getDownloadCoverPath(const std::string& path);
    static std::string getDownloadNOCoverPath(const std::string& path);
    static void removeCoverImage(const std::string& path);
    // Reads the attached picture of the song's tag and keeps it (or the mark that it has none)
    // beside the song; the picture, or a null image.
    static platform::Image saveCoverData(const std::string& path);
    // The kept cover (isSave set), or a null image; isSave also set when "no cover" was kept.
    static platform::Image getCoverData(const std::string& path, bool& isSave);
    static void deleteMp3FilesAndLyric(const std::string& path);
    // Drops online-music files without a record, and records older than a minute without a file
    // to keep; `keep` (any case) survives once.
    static void removeSystemVisualOnlineMusic(const std::optional<std::string>& keep);
    // The extension for a MIME type ("Image/JPEG; charset=x" -> "jpg"); "" when unknown.
    static std::string extensionByContentType(const std::string& contentType);
    // Reads the attached picture of an audio file's tag; the media library fills it at start-up.
    using AttachedPictureReader = std::function<std::optional<std::vector<uint8_t>>(const std::string& path)>;
    static void setAttachedPictureReader(AttachedPictureReader reader);

    // Forwarders to FileUtil, under the names other code calls.
    static std::string applicationDocumentsDirectory();
    static std::string getDocumentRelativePath(const std::string& path);
    static std::string getSystemDirectory();

    // System/Tmp, System/Epub, System/LocalThumbnail, System/SysThumbnail; created on demand.
    static std::string getTempDirectory();
    static std::string getEpubDirectory();
    static std::string getLocalThumbnailDirectory();
    static std::string getSysThumbnailDirectory();
    // The same two (System/SysThumbnail when `isSystem`), not created: where a cached picture is
    // looked for. Asked for every item of a listing, it costs no call into the system; a picture
    // written makes the folders it goes into.
    static std::string thumbnailDirectoryPath(bool isSystem);
    // System/Images; not created.
    static std::string GetImageDirectory();
    // System/Images/PlayBackgroundImages and .../OtherBackgroundImages: Images is created, the
    // leaf is not.
    static std::string GetPlayBackgroundDirectory();
    static std::string GetOtherBackgroundDirectory();
    // Creates `folderpath` when missing and writes `data` as folderpath/filename, replacing what
    // was there. False when the name could leave the folder or the write failed.
    static bool SaveBackgroundImage(const std::vector<uint8_t>& data, const std::string& folderpath,
                                    const std::string& filename);
    // The Library folder of the container.
    static std::string getSoftApplicationDirectory();
    // Application Support, created on demand.
    static std::string getSupportDirectory();
    // Documents/Imported; not created.
    static std::string importedPath();
    // Files handed over by another application: every item of Documents/Inbox moves into
    // importedPath() (made when there is something to move) under a free name there, nothing
    // there replaced; what cannot move stays in the Inbox, logged. Answers how many items the
    // Inbox held.
    static size_t moveInboxToImported();
    // Deletes System/Tmp (creating it first, as its accessor does).
    static void removeTempDirectory();
    // Deletes every entry of the temporary folder.
    static void removeSystemTempDirectory();

    // Creates the folder with its parents when nothing is at the path.
    static void createDirectory(const std::string& path);
    // Replaces whatever is at the path by an empty file.
    static void createFile(const std::string& path);
    // Removes the item (a folder with its contents) when something is there.
    static void deleteFile(const std::string& path);
    // A folder is there, following a link.
    static bool isDirectory(const std::string& path);

private:
    FileOpertion() = default;
    void loadParameter();

    platform::Date downloadDate_;
    std::string fileName_, path_, filePath_, mp3Url_, album_, singer_;
    uint64_t filesize_ = 0;
    int64_t state_ = 0;
    platform::Value::Dictionary mp3Dict_;
    std::string extension_;
    bool isSupportBrokenDownload_ = false;
    int64_t taskType_ = 0;
    std::string contentType_, request_;
    bool isUserFileName_ = false;
    std::vector<uint8_t> resumeData_;
    std::string guid_;
    bool isLoadFromDisk_ = false;
};
