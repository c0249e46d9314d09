// FolderListing.h — the files and folders of a folder, one level or at every depth, with an
// extension filter: a filter holds lower-case extensions, and a file passes when the filter is
// null or holds its lower-cased extension. Folders are taken by their own flag. Out lists are
// appended to. A walk enters real folders only (a link that leads back up would walk forever).
// Any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

class FolderListing {
public:
    FolderListing() = delete;

    using Filter = std::set<std::string>;

    // ---- One level, in the order the file system lists them ----
    static void filesInCurrentFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                     const Filter* filters);
    // The same with entry names instead of full paths.
    static void filesnameInCurrentFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                         bool containsFolder, const Filter* filters);
    static void foldersOfCurrentDirectory(const std::string& folder, std::vector<std::string>& pfiles);
    static uint64_t getFilesNumberInFolder(const std::string& folder, bool containsFolder, const Filter* filters);
    // With containsChild, every subfolder's own count is added, at every depth.
    static uint64_t getFilesNumberInFolder(const std::string& folder, bool containsFolder, const Filter* filters,
                                           bool containsChild);

    // ---- Walks ----
    static void filesInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                              const Filter* filters);
    static void filesInFolder(const std::string& folder, std::vector<std::string>& tFiles);
    static void foldersnameOfCurrentDirectory(const std::string& folder, std::vector<std::string>& pfiles);
    // Depth first, skipping ".DS_Store" and "__MACOSX" (any case): every subfolder to tFolders,
    // the files that pass to tFiles; subfolders walked only with containsChild.
    static void filesFoldersInFolder(const std::string& folder, std::vector<std::string>& tFiles,
                                     std::vector<std::string>& tFolders, const Filter* filters, bool containsChild);
    // Every subfolder at every depth, each before the ones inside it.
    static void foldersOfDirectoryDate(const std::string& folder, std::vector<std::string>& result);
    // Entries whose names `matchPre` accepts (all when null), skipping ".DS_Store" and "__MACOSX";
    // folders too with containsFolder. With containsChild the real subfolders that `enter`
    // accepts (all when null) are walked too. Stops when the current thread is cancelled.
    static void filesMatchInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                   const std::function<bool(const std::string&)>& matchPre, bool containsChild,
                                   const std::function<bool(const std::string&)>& enter);
    // Files that pass, and folders when asked; a "Lyrics" folder (any case) is not entered.
    static void filesInMusicFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                   const Filter* filters);
    // {"filepath": name, "date": creation date} of each entry named like a UUID (36 characters, no ".").
    static void filesByModDate(const std::string& folder, std::vector<platform::Value::Dictionary>& tFiles);
    // Full path -> creation date (now when unknown) of every file at every depth.
    static void filesOfDirectoryDate(const std::string& folder, std::map<std::string, platform::Date>& result);
    // Upper-cased full path -> full path of every file, skipping "DownloadTemp" and "LrcFiles" folders.
    static void filesOfAllDirectoryDate(const std::string& folder, std::map<std::string, std::string>& result);
    // The bytes of the regular files at and below `paths`, links not followed: what a zip of them
    // reads (a folder's own size and a link's are no contents). Stops when the current thread is
    // cancelled.
    static uint64_t contentSize(const std::vector<std::string>& paths);
    // Deletes each existing empty folder of the list, from the last to the first.
    static void removeNullFolders(const std::vector<std::string>& folders);
};
