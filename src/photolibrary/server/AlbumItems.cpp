/*
 * Turns the items of an album listing into names, sizes and zips. An item is a string: a prefixed
 * library identifier, the all-photos title, the local-documents key or path, or a path on disk,
 * and the methods test for these kinds in turn. zipIntoDocuments() runs the whole job: it claims
 * the locks, has zipMethod() write into a scratch folder, then places the finished zip.
 * zipMethod() exports library assets to temporary folders first, since the writer takes paths.
 * Cancelling is read from the current thread, so the work must run on the thread that gets
 * cancelled.
 */
#include "photolibrary/server/AlbumItems.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/LockCarryingMove.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "archive/core/UZipFileArchive.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;
using platform::photos::PhotoLibrary;

namespace {

constexpr const char* kLogClass = "AlbumItems";

bool hasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool cancelled() {
    // Where there is no current thread object, the work counts as not cancelled.
    auto t = platform::Thread::current();
    return t && t->isCancelled();
}

// A name from outside (a library album's title, an asset's file name) made into one safe path
// component before it is joined to a folder.
std::string safeComponent(const std::string& name) {
    return platform::SafePath::isSafeName(name) ? name : PhotoLibrary::sanitizedFileName(name);
}

std::string orArchive(const std::string& name) { return name.empty() ? std::string("Archive") : name; }

}  // namespace

std::string AlbumItems::libraryAlbumItem(const Album& album) { return kLibraryAlbumPrefix + album.localIdentifier; }

std::string AlbumItems::libraryAssetItem(const Asset& asset) { return kLibraryAssetPrefix + asset.localIdentifier; }

// Looks at the prefix alone, so it stays true for an album that has left the library;
// libraryAlbumFromItem() is what tells whether it is still there.
bool AlbumItems::isLibraryAlbumItem(const std::string& item) { return hasPrefix(item, kLibraryAlbumPrefix); }

bool AlbumItems::isLibraryAssetItem(const std::string& item) { return hasPrefix(item, kLibraryAssetPrefix); }

// Empty for three reasons: the item is of another kind, there is no library, or the album is gone.
// Callers that must tell the last case apart also ask isLibraryAlbumItem(). The asset version
// below works the same way.
std::optional<AlbumItems::Album> AlbumItems::libraryAlbumFromItem(const std::string& item) {
    if (!isLibraryAlbumItem(item)) return std::nullopt;
    auto library = PhotoLibrary::shared();
    if (!library) return std::nullopt;
    return library->collectionWithLocalIdentifier(item.substr(std::string(kLibraryAlbumPrefix).size()));
}

std::optional<AlbumItems::Asset> AlbumItems::libraryAssetFromItem(const std::string& item) {
    if (!isLibraryAssetItem(item)) return std::nullopt;
    auto library = PhotoLibrary::shared();
    if (!library) return std::nullopt;
    return library->assetWithLocalIdentifier(item.substr(std::string(kLibraryAssetPrefix).size()));
}

// The item is the localized title itself, so it also serves as the name of the zip and of the
// folder inside it.
std::string AlbumItems::allPhotosItem() { return BasicLocalizedString("All Photos"); }

bool AlbumItems::isLocalDocumentItem(const std::string& item) {
    // Both the key and the full path stand for the entry. The test for an empty item keeps it from
    // matching when the path is empty too.
    return item == kLocalDocumentKey || (!item.empty() && item == PhotoZeltoUtils::localDocumentFullPath());
}

bool AlbumItems::isLibraryItem(const std::string& item) {
    return isLibraryAlbumItem(item) || isLibraryAssetItem(item) || isAllPhotosItem(item);
}

// ---- Names and sizes ----

std::string AlbumItems::getZipFileNameNoExtension(const std::string& item) {
    std::string name;
    // An album that is no longer in the library has its name cleared by the next branch, so its
    // identifier never shows up in a file name; it ends up as "Archive".
    if (auto album = libraryAlbumFromItem(item)) name = UPickPhotoUtil::getGroupName(*album);
    else if (isLibraryAlbumItem(item)) name.clear();
    else if (auto asset = libraryAssetFromItem(item)) name = UPickPhotoUtil::getALAssetName(*asset);
    else if (isAllPhotosItem(item)) name = item;
    // An item on disk is named by its stored name, a backslash in it included.
    else return orArchive(PathText::nameNoExtension(FileManagerUtil::trimLeftPoingOfFileName(item)));
    return orArchive(FileUtil::getFileNameNoExtension(name));
}

std::string AlbumItems::zipFileName(const std::string& name) { return PathText::fittedName(name, ".zip"); }

// Lists the archives directly in the Documents folder, not those in its subfolders. A listing
// error ends the walk, and what was found until then is returned.
std::vector<std::string> AlbumItems::getArchives() {
    std::vector<std::string> out;
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty()) return out;
    std::error_code ec;
    for (fs::directory_iterator it(docs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (!platform::FileStatus::isFile(path)) continue;
        if (ArchiveTypesOnOffer::isArchive(path)) out.push_back(path);
    }
    // Directory order is not defined, so sorting gives the same order each time.
    std::sort(out.begin(), out.end());
    return out;
}

uint64_t AlbumItems::getArchivesSize() {
    uint64_t total = 0;
    for (const auto& path : getArchives()) total += FileUtil::getFileSize(path);
    return total;
}

uint64_t AlbumItems::getFilesSize(const std::vector<std::string>& items) {
    uint64_t total = 0;
    for (const auto& item : items) {
        // The local-documents entry is tested first because it stands for the archives in it, not
        // for a single path. A library item that is gone adds nothing: the last test keeps its
        // string from being measured as a path.
        if (isLocalDocumentItem(item)) total += getArchivesSize();
        else if (auto album = libraryAlbumFromItem(item))
            total += PhotoLibraryUtil::getTotalSizeForALAssetsGroup(*album);
        else if (auto asset = libraryAssetFromItem(item)) total += UPickPhotoUtil::getFileSize(*asset);
        else if (isAllPhotosItem(item))
            total += PhotoLibraryUtil::getPhotosFileSize(PhotoLibraryUtil::loadFetchResults(nullptr));
        else if (!isLibraryItem(item)) total += FolderListing::contentSize({item});
    }
    return total;
}

// ---- Writing a zip ----

AlbumItems::ZipResult AlbumItems::zipMethod(const std::string& currentFolder, const std::string& zipPath,
                                            const std::vector<std::string>& items, IActionProgress* delegate) {
    // Writes the items one after another into zipPath. An item that cannot be read goes into
    // leftOut and the rest carry on; a cancel or a failure of the writer ends the work. If the zip
    // is not written in full, no file is left at zipPath.
    ZipResult result;
    const std::string docs = FileUtil::documentDirectory();
    // Trailing or leading slashes must not decide this, so both paths are trimmed before they are
    // compared.
    const bool atRoot = PathText::trimmedSlashes(currentFolder) == PathText::trimmedSlashes(docs);
    std::vector<std::string> scratch;  // library exports, removed before answering
    // Top-level names already taken in the zip, so that a second library album called "Trip" gets
    // a folder of its own and is not mixed into the first.
    std::vector<std::string> usedNames;
    bool failed = false;
    {
        // The writer lives in this inner block so that it is gone before the scratch folders and
        // an unfinished zip are deleted below.
        UZipFileArchive writer(zipPath, nullptr, delegate);
        auto add = [&](const std::string& path, const std::string& shownName) {
            if (!writer.zip(path)) {
                result.leftOut.push_back(shownName);
                // One unreadable file is not fatal: the loops stop only if the writer itself
                // reports that it has failed.
                failed = writer.failed();
            }
        };
        for (const auto& item : items) {
            if (cancelled() || failed) break;
            const auto album = libraryAlbumFromItem(item);
            if (album || isAllPhotosItem(item)) {
                const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
                if (folder.empty()) {
                    result.leftOut.push_back(getZipFileNameNoExtension(item));
                    continue;
                }
                // Noted as soon as it exists, so the folder is removed whichever way the rest of
                // this item goes.
                scratch.push_back(folder);
                // Entry names are taken relative to this folder, so an export at folder/Trip/a.jpg
                // is stored as Trip/a.jpg.
                writer.setRelative_const(folder);
                const std::string title = safeComponent(album ? UPickPhotoUtil::getGroupName(*album) : item);
                const std::string name = FileUtil::getNewNameNotInNames(usedNames, title, "sys");
                usedNames.push_back(name);
                const std::string albumFolder = folder + "/" + name;
                std::error_code ec;
                fs::create_directories(albumFolder, ec);
                // A null album means the all-photos entry, which is why both kinds share this
                // branch.
                for (const auto& asset : PhotoLibraryUtil::loadFetchResults(album ? &*album : nullptr, true)) {
                    if (cancelled()) break;
                    const std::string written =
                        UPickPhotoUtil::exportAssetFromLibrary(asset, albumFolder, nullptr, false);
                    if (written.empty()) {
                        result.leftOut.push_back(name + "/" + safeComponent(UPickPhotoUtil::getALAssetName(asset)));
                        continue;
                    }
                    add(written, name + "/" + FileUtil::getFileName(written));
                    // Leaves only this album; the test at the top of the outer loop then ends the
                    // whole run.
                    if (failed) break;
                }
            } else if (auto asset = libraryAssetFromItem(item)) {
                const std::string folder = TempDirectoryUtil::tempDirectoryGUID();
                const std::string shown = safeComponent(UPickPhotoUtil::getALAssetName(*asset));
                if (folder.empty()) {
                    result.leftOut.push_back(shown);
                    continue;
                }
                scratch.push_back(folder);
                const std::string written = UPickPhotoUtil::exportAssetFromLibrary(*asset, folder, nullptr, false);
                if (written.empty()) {
                    result.leftOut.push_back(shown);
                    continue;
                }
                // The export sits directly in the scratch folder, so a single asset goes in at the
                // top level of the zip.
                writer.setRelative_const(folder);
                add(written, shown);
            } else if (isLibraryItem(item)) {
                result.leftOut.push_back(item);  // an album or asset that is no longer in the library
            } else if (isLocalDocumentItem(item)) {
                writer.setRelative_const(docs);
                for (const auto& archive : getArchives()) {
                    if (cancelled() || failed) break;
                    if (archive == zipPath) continue;  // never the zip being written
                    add(archive, FileUtil::getFileName(archive));
                }
            } else {
                const std::string name = FileUtil::getFileName(item);
                if (atRoot) {
                    // Albums lose their leading "." in the entry names, unless what is left names no
                    // folder: "..." (shown as "..") goes in as it is called.
                    const bool hidden =
                        !name.empty() && name.front() == '.' && platform::SafePath::isSafeName(name.substr(1));
                    // For docs/.Trip the base is docs/., so the dot is cut off with it and the
                    // entries begin with Trip/. A name without a leading dot uses docs itself.
                    writer.setRelative_const(hidden ? docs + "/." : docs);
                    // Recorded without the dot, as it appears in the zip, so that a library album
                    // of the same title later in the items gets another name.
                    usedNames.push_back(hidden ? name.substr(1) : name);
                } else {
                    writer.setRelative_const(currentFolder);
                }
                // Items may have been deleted since they were chosen; a missing one is reported
                // under its shown name and the rest go on.
                if (!platform::FileStatus::exists(item)) {
                    result.leftOut.push_back(FileManagerUtil::trimLeftPoingOfFileName(item));
                    continue;
                }
                add(item, FileManagerUtil::trimLeftPoingOfFileName(item));
            }
        }
        // Read once, so that the answer given to the caller and the state set on the writer agree
        // even if a cancel comes in between.
        result.cancelled = cancelled();
        if (result.cancelled) writer.failCancelled();
        // A zip that nothing went into is no zip: it failed, and says which items it could not read.
        else if (!failed && writer.entriesWritten() == 0) writer.failNothingIn(result.leftOut);
        // Comes after the two fail calls, because what close() returns decides whether the zip
        // counts as written. The error is fetched here too, while the writer still exists.
        result.written = writer.close();
        if (!result.written) result.error = writer.error();
    }
    for (const auto& folder : scratch) FileUtil::removeScratch(folder);
    if (!result.written) {
        std::error_code ec;
        // Takes away a partial zip. The error code is ignored, as there may be no file yet.
        fs::remove(zipPath, ec);
    }
    PZ_LOG(kLogClass, __func__, "zip={} items={} written={} cancelled={} leftOut={}", zipPath, items.size(),
           result.written, result.cancelled, result.leftOut.size());
    return result;
}

// ---- The zip job ----

AlbumItems::ZipPlacement AlbumItems::zipIntoDocuments(const std::string& currentFolder,
                                                      const std::vector<std::string>& items, const std::string& name,
                                                      IActionProgress* delegate) {
    ZipPlacement zip;
    // The zip takes the locks of what it holds that the root's do not give it, claimed for its name
    // before anything is written: a zip they cannot go with is not made, and says why.
    std::vector<std::string> sources;
    // The local-documents key is no path, so it is replaced by the full path it stands for; other
    // items are passed on as they are.
    for (const auto& item : items)
        sources.push_back(isLocalDocumentItem(item) ? PhotoZeltoUtils::localDocumentFullPath() : item);
    LockCarryingMove move(std::move(sources), FileUtil::documentDirectory(), zipFileName(name));
    platform::Error lockError;
    if (!move.claim(&lockError)) {
        zip.result.error = ZipBase::locksNotCarriedError(lockError);
        return zip;
    }
    // Written in a scratch folder and put into the Documents root only when complete, under the
    // first free name: the root never holds a partial zip, and the local-documents entry never
    // meets the zip being written.
    const std::string scratch = TempDirectoryUtil::tempDirectoryGUID();
    if (!scratch.empty()) {
        const std::string zipPath = scratch + "/archive.zip";
        zip.result = zipMethod(currentFolder, zipPath, items, delegate);
        platform::Error moveError;
        // Asked again because a cancel may have come while the zip was being closed; a complete
        // zip is then dropped with the scratch folder and not placed.
        if (zip.result.written && !cancelled()) {
            zip.placed = move.place(zipPath, &moveError);
            // An empty path means the zip could not be placed. An error from the access gate is
            // reported as a problem with locks, anything else as a writing error with its code.
            if (zip.placed.empty())
                zip.result.error = moveError.domain == AccessGate::kErrorDomain
                                       ? ZipBase::locksNotCarriedError(moveError)
                                       : ZipBase::writingError(static_cast<int>(moveError.code));
        }
        // Comes after placing, which needs the file in here, and also runs when writing or placing
        // failed.
        FileUtil::removeScratch(scratch);
    } else {
        // Without a scratch folder nothing was written, and the caller gets a writing error in
        // place of an empty result.
        zip.result.error = ZipBase::writingError(0);
    }
    // Counts a cancel seen by zipMethod() as well as one that came later. Placement decides:
    // cancelled before it, the job reports a cancel; cancelled after it, the job reports success.
    zip.cancelled = cancelled() || zip.result.cancelled;
    if (zip.cancelled && !zip.placed.empty()) {
        // A cancel that came after the last item: the zip is complete and stays.
        zip.cancelled = false;
    }
    return zip;
}
