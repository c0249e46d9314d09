// FileOpertion.h — the working folders under Application Support/System (job staging, unpacked
// books, thumbnail caches, background pictures) and the small create/delete operations they use.
// Everything under System is disposable: ask the accessor again for every job, since the cache
// clearing may delete the folder between two calls; the creating accessors bring it back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class FileOpertion {
public:
    FileOpertion() = delete;

    // Forwarders to FileUtil, under the names other code calls.
    static std::string applicationDocumentsDirectory();
    static std::string getDocumentRelativePath(const std::string& path);
    static std::string getSystemDirectory();

    // System/Tmp, System/Epub, System/LocalThumbnail, System/SysThumbnail; created on demand.
    static std::string getTempDirectory();
    static std::string getEpubDirectory();
    static std::string getLocalThumbnailDirectory();
    static std::string getSysThumbnailDirectory();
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
};
