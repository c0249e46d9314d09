// FileManagerUtil.h — passwords of single items of the folder tree (folders, albums, files). Thread-safe.
//
// One table in the user defaults ("SYSTEM_FILE_PASSWORD"): the item's Documents-relative path
// ("/.Trip", "/.Trip/a.jpg") to its password enciphered by PasswordCipherUtil; the plain password
// never reaches the settings. The table is kept in step with the folder tree when items are
// copied, moved, renamed and deleted. Every read-modify-write of the table happens under one
// lock, so concurrent changes from several threads are never lost (a lost entry would silently
// unlock an item).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class FileManagerUtil {
public:
    FileManagerUtil() = delete;
    static constexpr const char* kPasswordTableKey = PasswordCipherUtil::kItemPasswordTableKey;
    // Beside the table, by the same keys: the store (platform::StorePlace's text) that held each
    // locked item's folder when its lock was stored or last found, so that the launch drops a lock
    // only when that store answers that its item is gone, never while it is away.
    static constexpr const char* kPasswordStoresKey = "SYSTEM_FILE_PASSWORD_STORES";

    // The pseudo item that stands for the local-documents row; its lock survives the launch purge.
    static constexpr const char* kLocalDocumentName = PasswordCipherUtil::kLocalDocumentItemName;

    // The stored table, or none.
    static std::optional<platform::Value::Dictionary> getPasswordHashTable();
    // Locks the item with `password` (stored enciphered); an empty or absent password unlocks it.
    // The table is written at once. False, with the item's lock as it was (in this run too) and
    // an error of kErrorDomain / kPasswordNotSaved saying why, when the change could not be
    // stored: the item is outside Documents, enciphering failed, or the settings cannot be written.
    [[nodiscard]] static bool saveFilePassword(const std::string& path, const std::optional<std::string>& password,
                                               platform::Error* error = nullptr);
    // The domain and code of a lock that could not be stored; the description says why.
    static constexpr const char* kErrorDomain = "FileManagerUtil";
    static constexpr int64_t kPasswordNotSaved = 1;
    // The item's plain password; none without a table or an entry. An entry that does not
    // decipher answers its stored text, so the item stays locked: compare typed passwords with
    // isSamePasswordFile, never with isSamePassword against this answer.
    static std::optional<std::string> getFilePassword(const std::string& path);
    // Removes the item's entry; true when there was one.
    static bool removeFilePassword(const std::string& path);
    static bool isPasswordFile(const std::string& path);
    // Whether `pwd` opens the item (isSamePassword against its password); nothing opens an item
    // whose entry does not decipher.
    static bool isSamePasswordFile(const std::string& path, const std::string& pwd);
    // The same two, for the item at the Documents-relative path `relative` as the table names it
    // ("/Trip/a.jpg": "/" and the components joined by "/"): no path is built or taken apart.
    static bool isPasswordItem(const std::string& relative);
    static bool isSamePasswordItem(const std::string& relative, const std::string& pwd);
    // Whether `text` matches the stored plain `password`: an empty one admits anything; else the
    // text itself or its enciphered form must equal it. Compared in constant time.
    static bool isSamePassword(const std::string& text, const std::string& password);
    // The Documents-relative path itself or its nearest locked ancestor; none when none is locked.
    static std::optional<std::string> isExistsPasswordInPathComponents(const std::optional<std::string>& relativePath);
    // Absolute paths of every item with an entry at or below `path` (whole components), in table order.
    static std::vector<std::string> getAllPasswordFileList(const std::string& path);
    // Removes the entries at and below `path`; true when the table exists and any was there.
    static bool removeFileAndChildrenPassword(const std::string& path);
    // Removes the entries at and below `path` whose items are gone, and only those: after a
    // removal cut short or failed part-way, what is still there stays locked, and so does what lies
    // on a store that is away. The local-documents row, which is never there, keeps its lock.
    static void removeGonePasswords(const std::string& path);
    // Removes the listed entries and then all the rest at and below `path`; false (nothing
    // changes) without a table or with an empty list.
    static bool removeFileAndChildrenPassword(const std::string& path, const std::vector<std::string>& passwordRows);
    // Removes every lock, written at once; false (and every lock as it was) when the settings
    // cannot be written.
    static bool removeAllFilesPassword(platform::Error* error = nullptr);

    // Gives every locked item at or below `path` the same password at the matching place below
    // `desPath`; a cut (move or new name) also drops the source entries. Works from the table, so
    // it may run before or after the file operation. Written at once, as saveFilePassword: false,
    // with every lock as it was (in this run too) and an error of kErrorDomain / kPasswordNotSaved,
    // when the table cannot be stored. A lock carried only in memory would hold until the program
    // ends and be dropped at the next launch with the item open, so a caller that cannot carry the
    // locks does not carry the item either.
    [[nodiscard]] static bool copyFileAndPassword(const std::string& path, const std::string& desPath,
                                                  platform::Error* error = nullptr);
    [[nodiscard]] static bool cutFileAndPassword(const std::string& path, const std::string& desPath,
                                                 platform::Error* error = nullptr);
    [[nodiscard]] static bool dealwithFileAndPassword(const std::string& path, const std::string& desPath, bool isCopy,
                                                      platform::Error* error = nullptr);
    // The part of `path` below `source` ("/x/y" for source "/a" and path "/a/x/y"); "" for the
    // source itself and for paths not at or below it.
    static std::string getRelativeTo(const std::string& source, const std::string& path);

    // Launch-time purge: drops the entries whose items are gone (the local-documents row stays),
    // as the store that held each item says: where that store is not mounted where it was at this
    // launch (an empty mount point, even one of the same disk), or the item's place cannot be
    // looked at, its lock stays, launch after launch, until the store answers. A lock stored before
    // stores were recorded goes when its item is not found where its place can be looked at.
    static void checkPasswordFileIsExists();
    // Deletes the item; only when that succeeds are its passwords and those below it removed.
    static void removePath(const std::string& path);
    // Deletes the item as removePath does, only while it is what the person was shown
    // (FileUtil::deleteShownItem): what stands in its place instead (a folder or a link where a
    // file was shown, say) is left with its caches and locks. False, with the reason, when
    // anything of it stays; a refusal (FileUtil::kNotAsShownDomain) says in the person's words
    // what is in its place now.
    [[nodiscard]] static bool removeShownPath(const std::string& path, FileUtil::ItemKind shown,
                                              platform::Error* error = nullptr);
    // FileUtil::deleteShownItem, its refusal said in the person's words.
    [[nodiscard]] static bool deleteShownItem(const std::string& path, FileUtil::ItemKind shown,
                                              platform::Error* error = nullptr);
    // Removes ".DS_Store" and "__MACOSX" from a list of names.
    static void ignoreFile(std::vector<std::string>& names);
    // Entries below `folder` whose names `matchPre` accepts (all when null), as
    // FolderListing::filesMatchInFolder finds them; locked folders are not entered.
    static void filesMatchInFolder(const std::string& folder, std::vector<std::string>& tFiles, bool containsFolder,
                                   const std::function<bool(const std::string&)>& matchPre, bool containsChild);

    // ---- Album names (FileManagerUtilAlbums.cpp) ----
    // The path's file name with one leading "." removed: a local album's display name.
    static std::string trimLeftPoingOfFileName(const std::string& path);
    // Whether the file name is not empty and begins with ".".
    static bool isHiddenDirectory(const std::string& path);

    // ---- Thumbnail and preview cache (FileManagerUtilImages.cpp; the files ThumbnailCacheFiles
    // names; ThumbnailCache makes and reads the pictures, the item's thumbnail among them) ----
    // Deletes the item's cache (and a folder's mirror); call before deleting the item.
    static void removeThumbAndScreenImage(const std::string& path);
    static void removeDirectoryThumbAndScreenImage(const std::string& folder);
    // Copies or moves the item's cache to the destination's names, before the item goes there.
    static void dealwithThumbnailAndScreenImage(const std::string& path, const std::string& desPath, bool isCopy);
    static void removeFileImageLocalCache();
};
