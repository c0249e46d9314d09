#include "photolibrary/server/QVHttpConnection.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ReservedNames.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/PhotoLibraryImport.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/FolderNotifications.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "archive/core/UZipFileArchive.h"
#include "photolibrary/server/AlbumItems.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/http/HTTPDeferredResponse.h"
#include "platform/http/HTTPResponse.h"
#include "platform/photos/PhotoLibrary.h"
#include "wifishare/server/ShareThumbnails.h"
#include "wifishare/server/ShareWork.h"
#include "wifishare/server/ShareZipJobs.h"
#include "wifishare/server/WiFiShare.h"
#include "wifishare/server/WiFiShareBase.h"

using platform::http::HTTPDataResponse;
using platform::http::HTTPFileResponse;
using platform::http::LastComponent;
using platform::http::ResolvedPath;
using platform::http::resolveUnder;

namespace {
constexpr const char* kLogClass = "QVHttpConnection";

std::string filtered(const std::string& text) { return StringUtil::jsonCharFilter(text); }

std::string encodePathComponents(const std::string& path) {
    static constexpr auto kComponent = platform::PercentAllowed::alphanumericAnd("-._~/");
    return platform::PercentCoding::encode(path, kComponent);
}

// A support file address (relative to Application Support) for the page.
std::string supportAddress(const std::string& file) {
    const std::string relative = FileUtil::getApplicationSupportRelativePath(file);
    return relative.empty() ? std::string() : encodePathComponents(relative) + "?type=supportfile";
}

std::string allPhotosName() { return BasicLocalizedString("All Photos"); }

// The album standing for the whole library in the thumbnail cache.
QVHttpConnection::Album allPhotosCollection() {
    QVHttpConnection::Album all;
    all.localizedTitle = allPhotosName();
    return all;
}

const QVHttpConnection::Album& cacheAlbum(const QVHttpConnection::LibraryAlbum& a, QVHttpConnection::Album& scratch) {
    if (a.album) return *a.album;
    scratch = allPhotosCollection();
    return scratch;
}

std::vector<QVHttpConnection::Asset> assetsOf(const QVHttpConnection::LibraryAlbum& a) {
    return PhotoLibraryUtil::loadFetchResults(a.album ? &*a.album : nullptr, true);
}

// The file a library item's thumbnail is cached in; queued to be made when it is missing (the
// listing that names it does not wait for it).
std::string itemThumbnail(const QVHttpConnection::LibraryAlbum& a, const QVHttpConnection::Asset& asset) {
    QVHttpConnection::Album scratch;
    const auto& album = cacheAlbum(a, scratch);
    const std::string pseudo = PhotoLibraryUtil::getPhotoLibraryAssetPath(album, asset);
    if (pseudo.empty()) return {};
    const std::string file = ThumbnailCache::getThumbFileForPath(pseudo, true, false);
    ShareThumbnails::shared().requestFile(
        file, [asset, album] { PhotoLibraryUtil::generateThumbnailWithAsset(asset, album); });
    return file;
}

// The covers of the library's albums, by their cache files: the identifier of the item each was made
// from in this run ("" for an album without items). A cover is made again when its album's first
// item is another; one there from an earlier run is made again once, its item unknown.
platform::Mutex gCoverSourcesMutex;
std::map<std::string, std::string> gCoverSources PZ_GUARDED_BY(gCoverSourcesMutex);

// The identifier of the item an album's cover shows: its first; "" when it holds none.
std::string coverSource(const QVHttpConnection::LibraryAlbum& a) {
    auto library = platform::photos::PhotoLibrary::shared();
    if (!library) return {};
    platform::photos::FetchOptions first;
    first.fetchLimit = 1;
    auto items = a.album ? library->fetchAssetsInCollection(*a.album, first) : library->fetchAssets(first);
    return items.empty() ? std::string() : items.front().localIdentifier;
}

// Queues the making of the album's cover when it is missing or shows another item than the album's
// first; answers its cache file. Made on the thumbnail pool: a listing never waits for it.
std::string requestCover(const QVHttpConnection::LibraryAlbum& a) {
    QVHttpConnection::Album scratch;
    const QVHttpConnection::Album album = cacheAlbum(a, scratch);
    const std::string pseudo = PhotoLibraryUtil::getPhotoLibraryPath(album);
    if (pseudo.empty()) return {};
    const std::string file = ThumbnailCache::getThumbFileForPath(pseudo, true, false);
    std::string source = coverSource(a);
    {
        platform::MutexLock lock(gCoverSourcesMutex);
        auto it = gCoverSources.find(file);
        if (it != gCoverSources.end() && it->second == source && platform::FileStatus::leadsToFile(file)) return file;
    }
    const bool whole = !a.album;
    ShareThumbnails::shared().requestFile(
        file,
        [album, whole, file, source] {
            if (whole) UPickPhotoUtil::posterImageToPath(album, UPickPhotoUtil::posterImage(nullptr));
            else UPickPhotoUtil::posterImageToPath(album);
            platform::MutexLock lock(gCoverSourcesMutex);
            gCoverSources[file] = source;
        },
        true);
    return file;
}

bool isArchiveName(const std::string& name) { return ArchiveTypesOnOffer::isArchive(name); }

// Whether the item is an archive lying directly in Documents: one of the local documents.
bool isRootArchive(const ResolvedPath& item) {
    const std::string relative = PathText::trimmedSlashes(item.relative);
    return item.isRegularFile && !relative.empty() && relative.find('/') == std::string::npos &&
           isArchiveName(relative);
}

// The archives directly in Documents, by name: the local documents as the app lists them.
std::vector<std::string> rootArchives() {
    std::vector<std::string> names;
    for (const auto& path : PhotoZeltoUtils::getLocalArchives()) names.push_back(FileUtil::getFileName(path));
    return names;
}

// `name` with its extension lower-cased; a backslash in it stays a character of the name.
std::string withLoweredExtension(const std::string& name) {
    const std::string ext = PathText::nameExtension(name);
    if (ext.empty()) return name;
    return PathText::nameNoExtension(name) + "." + platform::Ascii::lowered(ext);
}

}  // namespace

// ---- Library ----

bool QVHttpConnection::isMediaName(const std::string& name) {
    return USupportFile::albumMediaExtension().count(PathText::lowerExtension(name)) != 0;
}

std::vector<QVHttpConnection::LibraryAlbum> QVHttpConnection::getSystemLibrary() {
    std::vector<LibraryAlbum> list;
    list.push_back({std::nullopt, allPhotosName()});
    for (auto& album : UPickPhotoUtil::getGroups()) {
        if (album.isFolder()) continue;
        list.push_back({album, UPickPhotoUtil::getGroupName(album)});
    }
    return list;
}

std::optional<QVHttpConnection::LibraryAlbum> QVHttpConnection::findLibraryAlbum(const std::string& name) {
    const std::string wanted = platform::Ascii::lowered(name);
    for (auto& a : getSystemLibrary())
        if (platform::Ascii::lowered(a.name) == wanted) return a;
    return std::nullopt;
}

std::string QVHttpConnection::sysiconurl(const std::string& pseudoPath) {
    return supportAddress(ThumbnailCache::getThumbFileForPath(pseudoPath, true, false));
}

// ---- Places and access ----

std::optional<ResolvedPath> QVHttpConnection::actionFolder() const {
    // A library album and the local-documents entry act in the root of Documents.
    if (isSystem() || isLocalDocumentPath()) return resolveUnder(documents(), "");
    return folderPath();
}

bool QVHttpConnection::isAccessiblePlace(const ResolvedPath& folder) const {
    // The local-documents entry acts in the root of Documents, behind its own password: what a
    // browser writes there (a folder, a picture for the default album, a delete or a zip of what
    // it shows) needs that password as much as its archives do.
    if (isLocalDocumentPath() && !UHTTPConnection::isAccessibleItem(kLocalDocumentKey)) return false;
    return isAccessibleItem(folder.relative);
}

bool QVHttpConnection::isServableSupportFile(const ResolvedPath& resolved) {
    if (UHTTPConnection::isServableSupportFile(resolved)) return true;
    // The library's thumbnails: behind the sharing password, like the library itself. One still
    // being made (a listing asked for it) is answered once it is; any other missing one, as missing.
    const std::string cache = FileUtil::getApplicationSupportRelativePath(FileOpertion::getSysThumbnailDirectory());
    return !cache.empty() && resolved.relative.starts_with(cache + "/") &&
           (resolved.isRegularFile || (!resolved.exists && ShareThumbnails::shared().isPending(resolved.path))) &&
           UHTTPConnection::isAccessibleItem("");
}

// ---- Listings ----

UHTTPConnection::Response QVHttpConnection::getCurrentList(const QueryMap& map) {
    // A library album: behind the sharing password; the base listing asks for it otherwise.
    if (isSystem() && UHTTPConnection::isAccessibleItem("")) {
        auto album = findLibraryAlbum(trimmedPath());
        // A name no album has lists the whole library.
        return setOutputString(actionSystemPhotoList(album ? *album : LibraryAlbum{std::nullopt, allPhotosName()}));
    }
    return UHTTPConnection::getCurrentList(map);
}

std::vector<std::string> QVHttpConnection::loadCurrentFileList(const std::string& folder) {
    std::vector<std::string> names;
    if (isLocalDocumentPath()) return names;  // its archives come with loadOther
    if (FileUtil::getDocumentRelativePath(folder).empty()) {
        FolderListing::foldersnameOfCurrentDirectory(folder, names);
        std::erase_if(names, [](const std::string& n) {
            return n == FileUtil::kInboxName || n == ".DS_Store" || n == "__MACOSX";
        });
        // The covers are made on the thumbnail pool: the listing names their addresses at once, and
        // a fetch of one still to be made waits for it (a picture that decodes slowly holds no
        // request thread of a listing).
        for (const auto& n : names)
            if (platform::SafePath::isSafeName(n)) ShareThumbnails::shared().requestCover(folder + "/" + n);
        return names;
    }
    // A folder that is no album (nor inside one) shows as the list of everything in it, in the
    // application as here.
    if (!AlbumPlaces::isInAlbum(folder)) return UHTTPConnection::loadCurrentFileList(folder);
    FolderListing::filesnameInCurrentFolder(folder, names, true, nullptr);
    // Each entry looked at where it is in the folder, not by its whole path: an album may hold a
    // hundred thousand of them.
    const auto dir = platform::FileDescriptor::open(folder, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!dir) return {};
    // The server's stop, or the cancel of the job listing it, ends the reading here (the listing
    // made of what is left is no whole one).
    const auto thread = platform::Thread::current();
    size_t looked = 0;
    std::erase_if(names, [&](const std::string& n) {
        if (++looked % 64 == 0 && thread->isCancelled()) return true;
        if (n == ".DS_Store" || n == "__MACOSX") return true;
        struct stat st {};
        if (::fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        if (!S_ISDIR(st.st_mode)) return !isMediaName(n);
        // Its cover, as the albums at the root have theirs: the listing names it as the icon.
        if (platform::SafePath::isSafeName(n)) ShareThumbnails::shared().requestCover(folder + "/" + n);
        return false;
    });
    return names;
}

uint64_t QVHttpConnection::getFileChildsCount(const std::string& folder) {
    // An album counts what its grid shows; any other folder everything its list shows.
    if (!AlbumPlaces::isInAlbum(folder)) return UHTTPConnection::getFileChildsCount(folder);
    return PhotoZeltoUtils::getFileNumber(folder);
}

std::string QVHttpConnection::iconurl(const std::string& path, bool isdir) {
    if (isdir) {
        // A locked album's cover is one of its pictures: only a browser that opened it gets the
        // address (any other would be refused it).
        if (!isAccessibleItem(FileUtil::getDocumentRelativePath(path))) return "";
        return supportAddress(ThumbnailCache::getThumbFileForPath(path, false, false));
    }
    if (isMediaName(path)) {
        // Pictures are queued for a thumbnail by the base; a video's is made when it is fetched.
        std::string address = UHTTPConnection::iconurl(path, isdir);
        return address.empty() ? supportAddress(ThumbnailCache::getThumbFileForPath(path, false, false)) : address;
    }
    if (isArchiveName(path)) return "archive.png";
    return UHTTPConnection::iconurl(path, isdir);
}

std::string QVHttpConnection::uploadRefusalText(const std::string& name) {
    std::string types;
    for (const auto& e : UAudioCommonUtil::supportFileTypesAndArchiveType()) types += (types.empty() ? "" : ", ") + e;
    std::string text = FileBundleLocalizedString(kUploadTypeRefusedKey);
    for (const std::string* value : std::initializer_list<const std::string*>{&name, &types}) {
        const size_t at = text.find("%@");
        if (at == std::string::npos) break;
        text.replace(at, 2, *value);
    }
    return text;
}

std::optional<ShareUpload::Refused> QVHttpConnection::uploadRefusal(const std::string& name) const {
    const std::string lowered = withLoweredExtension(name);
    if (isArchiveName(lowered)) {
        // It lands among the local documents, wherever it was sent: a password that guards them
        // guards what is added to them too.
        if (!UHTTPConnection::isAccessibleItem(kLocalDocumentKey)) return ShareUpload::Refused{403, {}};
        return std::nullopt;
    }
    if (UAudioCommonUtil::isSupportPhotoOrVideo(lowered)) {
        // Sent to the root (or the local documents), it lands in the default album: a password
        // that guards the album guards what is added to it there as much as when sent to it.
        if (!landingPlaceIsOpen()) return ShareUpload::Refused{403, {}};
        return std::nullopt;
    }
    return ShareUpload::Refused{415, uploadRefusalText(name)};
}

bool QVHttpConnection::landsInDefaultAlbum() const {
    if (isSystem()) return false;
    auto folder = actionFolder();
    return folder && folder->relative.empty();
}

bool QVHttpConnection::landingPlaceIsOpen() const {
    if (!landsInDefaultAlbum()) return true;
    const std::string album = PhotoZeltoUtils::getDefaultAlbum(false);
    return album.empty() || isAccessibleItem(FileUtil::getDocumentRelativePath(album));
}

void QVHttpConnection::appendSettingsToOutPut(std::string& out) {
    // The extensions the albums and the local documents take.
    const std::vector<std::string> types = UAudioCommonUtil::supportFileTypesAndArchiveType();
    out += ",'supporttypes':{";
    for (size_t i = 0; i < types.size(); ++i) out += (i ? ",'" : "'") + filtered(types[i]) + "':''";
    out += "}";
}

void QVHttpConnection::loadOther(std::string& out) {
    if (isRootPath()) {
        out += std::string(",'") + kLocalPhotoKey + "':'items','" + kSystemPhotoKey + "':'sysitems','" +
               kLocalDocumentKey + "':'docitems'";
        loadSystemPhotoGroupToOutput(out);
        loadLocalDocumentToOutput(out);
    } else if (isLocalDocumentPath()) {
        loadLocalDocumentChildToOutput(out, rootArchives());
    }
}

void QVHttpConnection::loadSystemPhotoGroupToOutput(std::string& out) {
    out += ",'sysitems':[";
    int i = 0;
    // Each album's cover is made in the background and kept; the listing names where it will be (a
    // cover not made yet is answered once it is, or missing: the page shows an album's picture then).
    std::set<std::string> covers;
    for (const auto& a : getSystemLibrary()) {
        Album scratch;
        const auto& album = cacheAlbum(a, scratch);
        // Albums of one title share one cover file: it shows the first of them.
        if (const std::string file =
                ThumbnailCache::getThumbFileForPath(PhotoLibraryUtil::getPhotoLibraryPath(album), true, false);
            covers.insert(file).second)
            (void)requestCover(a);
        const auto count = a.album ? PhotoZeltoUtils::getPhotosNumberInGroup(&*a.album) : assetsOf(a).size();
        if (i > 0) out += ",";
        out += "{'name':'" + filtered(a.name) + "','url':'" + filtered(getURLPath(a.name, "child") + "&isSystem=1") +
               "','downloadurl':'" + filtered(getURLPath(a.name, "downloadtemp")) + "','iconurl':'" +
               filtered(sysiconurl(PhotoLibraryUtil::getPhotoLibraryPath(album))) +
               "','isdir':1,'id':" + std::to_string(i) +
               ",'filesize':0,'modDate':'','ispass':0,'count':" + std::to_string(count) + "}";
        ++i;
    }
    out += "]";
}

void QVHttpConnection::loadLocalDocumentToOutput(std::string& out) {
    const bool locked = AccessGate::areLocalDocumentsLocked();
    // Locked and not opened by this browser: no count, as for a locked album.
    const size_t count =
        UHTTPConnection::isAccessibleItem(kLocalDocumentKey) ? PhotoZeltoUtils::getLocalArchivesNumberFile() : 0;
    out +=
        ",'docitems':[{'name':'" + filtered(FileBundleLocalizedString(kLocalDocumentKey)) + "','url':'" +
        filtered(std::string(kLocalDocumentKey) + "?type=child&guid=" + guid()) + "','downloadurl':'" +
        filtered(getURLPath(kLocalDocumentKey, "downloadtemp")) +
        "','iconurl':'AlbumThumbnail.png','isdir':1,'id':0,'filesize':0,'modDate':'','ispass':" + (locked ? "1" : "0") +
        ",'count':" + std::to_string(count) + "}]";
}

void QVHttpConnection::loadLocalDocumentChildToOutput(std::string& out, const std::vector<std::string>& names) {
    out += ",'docitems':[";
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string encoded = platform::PercentCoding::encodeComponent(names[i]);
        if (i > 0) out += ",";
        out += "{'name':'" + filtered(PathText::nameNoExtension(names[i])) + "','url':'" +
               filtered(encoded + "?type=file") + "','downloadurl':'" + filtered(encoded + "?type=downloadtemp") +
               "','iconurl':'/archive.png','isdir':0,'id':" + std::to_string(i) +
               ",'filesize':0,'modDate':'','ispass':0,'count':0}";
    }
    out += "]";
}

std::string QVHttpConnection::actionSystemPhotoList(const LibraryAlbum& a) {
    std::string out = "{'isSecret':0,'isSame':1,'isDelete':0,'guid':'" + guid() + "','detail':'','root':0,'isSystem':1";
    appendSettingsToOutPut(out);
    const bool canAdd = UPickPhotoUtil::isGroupSupportAddPhoto(a.album ? &*a.album : nullptr);
    out += ",'accesstype':" + std::string(canAdd ? "7" : "4") + ",'itemtext':'" +
           filtered(FileBundleLocalizedString("items")) + "','deletetext':'" +
           filtered(FileBundleLocalizedString("Delete")) + "','ConfirmDelete':'" +
           filtered(FileBundleLocalizedString("ConfirmDelete")) + "','title':'" + filtered(SoftUtil::title()) + "'";
    out += ",'sysitems':[";
    int k = 0;
    std::string folder = request().path;
    if (!folder.ends_with('/')) folder += '/';
    for (const auto& asset : assetsOf(a)) {
        const std::string name = UPickPhotoUtil::getALAssetName(asset);
        const std::string where = encodePathComponents(folder + name);
        const std::string args = "&asserturl=" + platform::PercentCoding::encodeComponent(asset.localIdentifier) +
                                 "&assertname=" + platform::PercentCoding::encodeComponent(name);
        if (k > 0) out += ",";
        out += "{'name':'" + filtered(PathText::nameNoExtension(name)) + "','url':'" +
               filtered(where + "?type=filesys" + args) + "','downloadurl':'" +
               filtered(where + "?type=downloadtempsys" + args) + "','iconurl':'" +
               filtered(supportAddress(itemThumbnail(a, asset))) + "','isdir':0,'id':" + std::to_string(k + 1) +
               ",'filesize':0,'modDate':'','ispass':0,'count':0}";
        ++k;
    }
    out += "],'dir':'" + filtered(request().path) + "'}";
    return out;
}

// ---- Library items for a browser ----

UHTTPConnection::Response QVHttpConnection::checkOtherActionForMethod(const std::string& method,
                                                                      const std::string& uri) {
    const QueryMap& q = queryParams();
    if (isType(q, "filesys")) return exportedItemResponse(false);
    if (isType(q, "downloadtempsys")) return exportedItemResponse(true);
    return UHTTPConnection::checkOtherActionForMethod(method, uri);
}

UHTTPConnection::Response QVHttpConnection::exportedItemResponse(bool download) {
    const QueryMap& q = queryParams();
    auto id = q.find("asserturl");
    if (id == q.end() || id->second.empty()) return nullptr;
    if (!UHTTPConnection::isAccessibleItem("")) return HTTPDataResponse::error(403);
    // An identifier of the library, never a path.
    auto asset = PhotoLibraryUtil::getItemById(id->second);
    if (!asset) return nullptr;
    auto s = share();
    auto work = s ? s->work() : nullptr;
    if (!work) return HTTPDataResponse::error(503);
    // The name the page gave when it is one plain name, else the item's own.
    std::string given;
    if (auto it = q.find("assertname");
        it != q.end() && platform::SafePath::isSafeName(it->second) && it->second.find('\\') == std::string::npos)
        given = it->second;
    // Exported (and converted, as the settings ask) by the share's work, not on a serving thread.
    auto later = platform::http::HTTPDeferredResponse::create();
    const auto queued = work->run([later, asset = *asset, given, download] {
        if (later->isAbandoned()) return;
        const std::string scratch = TempDirectoryUtil::tempDirectoryGUID();
        if (scratch.empty()) return later->complete(HTTPDataResponse::error(500));
        const std::string written = UPickPhotoUtil::exportAssetFromLibrary(asset, scratch, nullptr, false);
        // The copy is read through its descriptor; the file and its folder go at once, so nothing is
        // left behind whatever becomes of the request.
        const int fd = written.empty() ? -1 : platform::FileDescriptor::openFile(written, O_NOFOLLOW).release();
        FileManagerUtil::removePath(scratch);
        auto response = fd < 0 ? nullptr : HTTPFileResponse::withDescriptor(fd);
        if (!response) return later->complete(nullptr);
        const std::string name = given.empty() ? FileUtil::getFileName(written) : given;
        if (download) {
            response->setHeader("Content-Disposition", attachmentDisposition(name));
            response->setHeader("Content-Type", "application/octet-stream");
        } else {
            const std::string type = contentTypeOfFile(name);
            response->setHeader("Content-Type", type);
            if (isActiveContentType(type)) response->setHeader("Content-Security-Policy", "sandbox");
        }
        later->complete(std::move(response));
    });
    if (queued != ShareWork::Queued::Yes) return HTTPDataResponse::error(503);
    return later;
}

// ---- Folders and uploads ----

namespace {
// The parents told of a change and not yet posted on the main thread. A burst of uploads into one
// album (from any number of clients) is told once: one hand-off to the main loop waits at a time,
// and it posts every parent gathered until it runs, each once.
platform::Mutex gParentChangesMutex;
std::set<std::string> gParentChanges PZ_GUARDED_BY(gParentChangesMutex);

void postGatheredParentChanges() {
    std::vector<std::string> parents;
    {
        platform::MutexLock lock(gParentChangesMutex);
        parents.assign(gParentChanges.begin(), gParentChanges.end());
        gParentChanges.clear();
    }
    for (const auto& parent : parents)
        platform::NotificationCenter::defaultCenter().postNotification(FolderNotifications::kParentChange, parent);
}
}  // namespace

void QVHttpConnection::postParentChange(const std::string& relative) {
    std::string parent = FileUtil::getFileDirectory("/" + PathText::trimmedSlashes(relative));
    if (parent.empty()) parent = "/";
    {
        platform::MutexLock lock(gParentChangesMutex);
        const bool waiting = !gParentChanges.empty();
        gParentChanges.insert(std::move(parent));
        if (waiting) return;  // the hand-off on its way posts this one too
    }
    // Not waited for: a request thread never waits for the main loop. A hand-off refused (the
    // program is quitting) leaves its parents for nobody, as the notices they stand for.
    if (!platform::performOnMain(postGatheredParentChanges, false)) {
        platform::MutexLock lock(gParentChangesMutex);
        gParentChanges.clear();
    }
}

bool QVHttpConnection::createFolders(const std::vector<std::string>& names) {
    auto base = actionFolder();
    if (!base || !base->exists || !base->isDirectory) return true;
    const bool albumNames = isRootPath();
    std::vector<std::string> taken;
    for (const auto& given : names) {
        if (!isFolderName(given)) continue;
        // Made as given or not at all: an album that would show as a name the album form refuses
        // ("..." shows as "..") is not made under another name.
        if (albumNames && PhotoZeltoUtils::showsAsRefusedAlbumName(given)) continue;
        const std::string name = albumNames ? PhotoZeltoUtils::getDocumentAlbumName(given) : given;
        if (!ShareUpload::isAcceptableName(name)) continue;
        // Nor a name the program keeps for itself (made in the root from a library album or the
        // local documents, "Inbox" would be emptied as Open-in's).
        if (ReservedNames::isReserved(base->path, name)) continue;
        taken.push_back(name);
    }
    const bool done = makeFolders(base->path, taken);
    if (!trimmedPath().empty()) postParentChange(trimmedPath());
    return done;
}

bool QVHttpConnection::finishUploadFile(const ShareUpload::StagedFile& file, platform::Error* error) {
    // The place again: it may have gone, or been locked, while the body arrived.
    auto folder = actionFolder();
    if (folder && !isAccessiblePlace(*folder))
        return platform::setError(error, platform::Error::posix(EACCES, request().path));
    if (!folder || !folder->exists || !folder->isDirectory)
        return platform::setError(error, platform::Error::posix(ENOENT, request().path));
    const std::string name = withLoweredExtension(file.name);
    // Archives go to the root of Documents, wherever they were sent (what no listing would show
    // was refused before it was staged).
    if (isArchiveName(name) || !UAudioCommonUtil::isSupportPhotoOrVideo(name)) {
        // The local documents again: they may have been locked while the body arrived.
        if (!UHTTPConnection::isAccessibleItem(kLocalDocumentKey))
            return platform::setError(error, platform::Error::posix(EACCES, request().path));
        if (FileMoveUtil::moveItemToFreeName(file.path, documents(), name, error).empty()) {
            PZ_LOG_WARN(kLogClass, __func__, "an upload could not be moved into place");
            return false;
        }
        return true;
    }
    // Into the photo library: placed by the share's work (uploadPlacedByWork) as it is here.
    if (isSystem()) return placeInLibraryOrDocuments(trimmedPath(), true, documents(), file, error);
    // The default album again: it may have been locked while the body arrived.
    if (!landingPlaceIsOpen()) return platform::setError(error, platform::Error::posix(EACCES, request().path));
    // Never loose in the root of Documents, where the default album would take it in past its lock.
    const std::string target = folder->relative.empty() ? PhotoZeltoUtils::getDefaultAlbum(true) : folder->path;
    if (target.empty()) return platform::setError(error, platform::Error::posix(ENOENT, "the default album"));
    const std::string placed = FileMoveUtil::moveItemToFreeName(file.path, target, name, error);
    if (placed.empty()) {
        PZ_LOG_WARN(kLogClass, __func__, "an upload could not be moved into place");
        return false;
    }
    // Made on the thumbnail pool: a picture that takes long to decode holds no request thread.
    ShareThumbnails::shared().requestAfterUpload(placed);
    const std::string relative = FileUtil::getDocumentRelativePath(target);
    if (!PathText::trimmedSlashes(relative).empty()) postParentChange(relative);
    return true;
}

bool QVHttpConnection::placeInLibraryOrDocuments(const std::optional<std::string>& libraryAlbum, bool documentsOpen,
                                                 const std::string& docs, const ShareUpload::StagedFile& file,
                                                 platform::Error* error) {
    const std::string name = withLoweredExtension(file.name);
    if (isArchiveName(name) || !UAudioCommonUtil::isSupportPhotoOrVideo(name)) {
        // The local documents again: they may have been locked while the body arrived.
        if (!documentsOpen) return platform::setError(error, platform::Error::posix(EACCES, name));
        if (FileMoveUtil::moveItemToFreeName(file.path, docs, name, error).empty()) {
            PZ_LOG_WARN(kLogClass, __func__, "an upload could not be moved into place");
            return false;
        }
        return true;
    }
    if (!libraryAlbum) return platform::setError(error, platform::Error::posix(EINVAL, name));
    // Into the photo library and the album shown; the staged file goes either way.
    auto album = findLibraryAlbum(*libraryAlbum);
    auto job = PhotoLibraryImport::instanse(nullptr, true);
    if (album && album->album) job->setAssetGroup(*album->album);
    job->importFilesToLibrary({file.path});
    FileManagerUtil::removePath(file.path);
    const int64_t* saved = job->importResult()["saved"].asInteger();
    if (saved && *saved > 0) return true;
    return platform::setError(error, platform::Error::posix(EIO, "the photo library refused the file"));
}

UHTTPConnection::Placer QVHttpConnection::uploadPlacedByWork() {
    if (!isSystem()) return {};
    // The place again, here: it may have gone, or been locked, while the body arrived.
    auto folder = actionFolder();
    const int refused = folder && !isAccessiblePlace(*folder)                ? EACCES
                        : !folder || !folder->exists || !folder->isDirectory ? ENOENT
                                                                             : 0;
    const std::string album = trimmedPath(), docs = documents(), where = request().path;
    const bool documentsOpen = UHTTPConnection::isAccessibleItem(kLocalDocumentKey);
    // An import reads (decodes) what it imports, and waits for the library's other changes.
    return [refused, album, docs, where, documentsOpen](const ShareUpload::StagedFile& file, platform::Error* error) {
        if (refused) return platform::setError(error, platform::Error::posix(refused, where));
        return placeInLibraryOrDocuments(album, documentsOpen, docs, file, error);
    };
}

// ---- Selections, delete, zip ----

QVHttpConnection::Selection QVHttpConnection::parserParameters(const QueryMap& body) const {
    Selection s;
    const std::string docs = documents();
    // The path part of an entry's 'url' (before "?"), decoded: its place below Documents; none for
    // Documents itself, for anything outside it and for a value without "?".
    auto placeOf = [&](const std::string& value) -> std::optional<ResolvedPath> {
        const size_t q = value.find('?');
        if (q == std::string::npos) return std::nullopt;
        auto decoded = platform::PercentCoding::decodeComponent(value.substr(0, q));
        if (!decoded || PathText::trimmedSlashes(*decoded).empty()) return std::nullopt;
        auto item = resolveUnder(docs, "/" + PathText::trimmedSlashes(*decoded), LastComponent::Link);
        if (!item || !item->exists || PathText::trimmedSlashes(item->relative).empty()) return std::nullopt;
        return item;
    };
    auto add = [](std::vector<std::string>& list, const std::string& path) {
        if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    };
    for (const auto& [key, value] : body) {
        if (key.starts_with("sysitems")) {
            if (isSystem()) {
                const size_t at = value.find("asserturl=");
                if (at == std::string::npos) continue;
                const size_t start = at + 10;
                const size_t end = value.find("&assertname", start);
                auto id = platform::PercentCoding::decodeComponent(
                    value.substr(start, end == std::string::npos ? end : end - start));
                if (!id || id->empty()) continue;
                if (auto asset = PhotoLibraryUtil::getItemById(*id)) s.assets.push_back(*asset);
            } else {
                const size_t q = value.find('?');
                auto name = platform::PercentCoding::decodeComponent(PathText::trimmedSlashes(value.substr(0, q)));
                if (!name || name->empty()) continue;
                if (auto album = findLibraryAlbum(*name)) s.albums.push_back(*album);
            }
        } else if (key.starts_with("docitems")) {
            const std::string path = PathText::trimmedSlashes(value.substr(0, value.find('?')));
            if (path == kLocalDocumentKey) {
                s.documentsEntry = true;
                continue;
            }
            auto item = placeOf(value);
            if (!item || !isRootArchive(*item)) continue;
            add(s.documents, item->path);
        } else if (key.starts_with("items")) {
            auto item = placeOf(value);
            if (!item) continue;
            // Its folder must be open to this browser; the item itself passes the password gate.
            if (!UHTTPConnection::isAccessibleItem(FileUtil::getFileDirectory(item->relative))) continue;
            // An archive of the root is a local document whatever the key that names it, and goes
            // through the local documents' password like the others.
            if (isRootArchive(*item)) add(s.documents, item->path);
            else add(s.files, item->path);
        }
    }
    return s;
}

void QVHttpConnection::addEntryArchives(Selection& s) const {
    if (!s.documentsEntry) return;
    s.documentsEntry = false;
    const std::string docs = documents();
    for (const auto& n : rootArchives())
        if (const std::string path = docs + "/" + n;
            std::find(s.documents.begin(), s.documents.end(), path) == s.documents.end())
            s.documents.push_back(path);
}

UHTTPConnection::Response QVHttpConnection::localDocumentGate(const QueryMap& map) {
    if (UHTTPConnection::isAccessibleItem(kLocalDocumentKey)) return nullptr;
    if (!UHTTPConnection::isAccessibleItem("")) return HTTPDataResponse::error(403);
    std::optional<std::string> password;
    // A password that opened a folder of the same selection is not this one's.
    if (auto it = map.find("password"); it != map.end() && !passwordOpened()) password = it->second;
    if (isSameWithPassword(PhotoZeltoUtils::localDocumentFullPath(), password)) return nullptr;
    return setOutputString(getCurrentResonse(false, true, "", FileBundleLocalizedString(kLocalDocumentKey)));
}

UHTTPConnection::Response QVHttpConnection::documentsOwnGate(const QueryMap& map,
                                                             const std::vector<std::string>& documents) {
    if (documents.empty()) return nullptr;
    // The password gate, after the local documents': an archive locked with a password of its own
    // (a zip of a locked album) is asked that one. A password that opened another lock of this
    // request is not this one's, and no wrong guess at it.
    if (!passwordOpened()) return getDeleteCheckPasswordResponse(map, documents);
    QueryMap asked = map;
    asked.erase("password");
    return getDeleteCheckPasswordResponse(asked, documents);
}

UHTTPConnection::Response QVHttpConnection::getDeleteResponse(const QueryMap& map) {
    auto folder = actionFolder();
    if (auto refusal = placeRefusal(folder)) return refusal;
    const Selection s = parserParameters(bodyParameters());
    if (isSystem()) {
        if (s.assets.empty()) return getCurrentList(map);
        return deleteFromLibrary(map, s.assets);
    }
    if (auto refusal = getDeleteCheckPasswordResponse(map, s.files)) return refusal;
    // The local-documents entry itself is no folder: deleting it deletes none of the archives it
    // stands for (they are deleted one by one from its own list), and its lock stays. Only the
    // archives named one by one pass its password gate, and each its own, and go.
    if (!s.documents.empty()) {
        if (auto refusal = localDocumentGate(map)) return refusal;
        if (auto refusal = documentsOwnGate(map, s.documents)) return refusal;
    }
    const bool done = removeFiles(s.files) && removeFiles(s.documents);
    if (!isRootPath()) postParentChange(trimmedPath());
    // Stopped half-way: answered as the server answers whatever it was still making.
    if (!done) return HTTPDataResponse::error(503);
    return getCurrentList(map);
}

UHTTPConnection::Response QVHttpConnection::deleteFromLibrary(const QueryMap& map, const std::vector<Asset>& assets) {
    auto s = share();
    auto work = s ? s->work() : nullptr;
    auto later = platform::http::HTTPDeferredResponse::create();
    // The answer is the album's listing once the deletion has ended however it did: it shows what is
    // left (what the device's user kept, what the library could not delete, everything when the
    // question was withdrawn or never put). Given when the task goes, run or dropped.
    struct ListingWhenDone {
        ListingWhenDone(std::shared_ptr<platform::http::HTTPDeferredResponse> l,
                        platform::http::HTTPDeferredResponse::Maker m)
            : later(std::move(l)), listing(std::move(m)) {}
        ListingWhenDone(const ListingWhenDone&) = delete;
        ListingWhenDone& operator=(const ListingWhenDone&) = delete;
        ~ListingWhenDone() { later->completeWith(std::move(listing)); }
        const std::shared_ptr<platform::http::HTTPDeferredResponse> later;
        platform::http::HTTPDeferredResponse::Maker listing;
    };
    auto answer = std::make_shared<ListingWhenDone>(later, [this, map] { return getCurrentList(map); });
    // The device asks its user before the library deletes anything: asked by the share's work, one
    // question at a time, so that no serving thread waits for the person.
    std::vector<LibraryItem> items(assets.begin(), assets.end());
    const auto queued = work ? work->ask([answer, items = std::move(items)]() mutable {
        (void)PhotoZeltoUtils::deletePhotos(nullptr, std::move(items));  // the listing tells how it ended
    })
                             : ShareWork::Queued::Stopped;
    if (queued == ShareWork::Queued::Yes) return later;
    // Too many questions wait for the device's user already: the browser asks again later.
    auto busy = HTTPDataResponse::error(503);
    if (queued == ShareWork::Queued::Busy) busy->setHeader("Retry-After", "5");
    return busy;
}

UHTTPConnection::Response QVHttpConnection::getZipResponse(const QueryMap& map) {
    auto folder = actionFolder();
    if (auto refusal = placeRefusal(folder)) return refusal;
    Selection s = parserParameters(bodyParameters());
    if (auto refusal = getDeleteCheckPasswordResponse(map, s.files)) return refusal;
    if (!s.documents.empty() || s.documentsEntry)
        if (auto refusal = localDocumentGate(map)) return refusal;
    // A zip of the entry holds every archive of the root, each at the archive's top level, and so
    // asks each one's own lock too.
    addEntryArchives(s);
    if (auto refusal = documentsOwnGate(map, s.documents)) return refusal;
    if (auto free = FileUtil::getFreeSpace(ShareZipJobs::zipDirectory()); free && *free < kLowSpace)
        return HTTPDataResponse::error(507);
    auto jobs = zipJobs();
    if (!jobs || guid().empty()) return HTTPDataResponse::error(503);
    if (s.empty()) {
        jobs->addEmpty(guid());
        return setOutputString(getCurrentResonse(true, true, ""));
    }
    const std::string noSpace = FileBundleLocalizedString(kZipNoSpaceKey);
    const std::string failed = FileBundleLocalizedString(kZipFailedKey);
    const std::string docs = documents();
    auto work = [s = std::move(s), noSpace, failed, docs](ShareZipJobs::Context& job) {
        std::vector<std::string> paths = s.files;
        paths.insert(paths.end(), s.documents.begin(), s.documents.end());
        // What goes into the zip: the files' bytes, as the writer reports them.
        uint64_t total = FolderListing::contentSize(paths);
        total += PhotoLibraryUtil::getPhotosFileSize(s.assets);
        for (const auto& a : s.albums) total += PhotoLibraryUtil::getPhotosFileSize(assetsOf(a));
        if (job.isCancelled()) return false;
        if (auto free = FileUtil::getFreeSpace(job.folder()); free && *free < total) {
            job.setError(noSpace);
            return false;
        }
        // The same archive the album screens write: entries named as there (albums without their
        // leading ".", library albums as folders of their titles, the same title twice made
        // unique), relative to the folder of the first chosen file, else to Documents.
        std::vector<std::string> items = s.files;
        for (const auto& a : s.assets) items.push_back(AlbumItems::libraryAssetItem(a));
        items.insert(items.end(), s.documents.begin(), s.documents.end());
        for (const auto& a : s.albums)
            items.push_back(a.album ? AlbumItems::libraryAlbumItem(*a.album) : AlbumItems::allPhotosItem());
        std::string base = docs;
        for (const auto& item : items)
            if (!AlbumItems::isLibraryItem(item)) {
                base = FileUtil::getFileDirectory(item);
                break;
            }
        std::string name = AlbumItems::getZipFileNameNoExtension(items.front());
        if (name.empty() || !platform::SafePath::isSafeName(name + ".zip")) name = "Photos";
        const std::string archive = job.folder() + "/" + AlbumItems::zipFileName(name);
        job.setArchive(archive, total);
        const auto zipped = AlbumItems::zipMethod(base, archive, items, &job);
        const bool ok = zipped.written && !job.isCancelled();
        if (ok) return true;
        if (job.isCancelled()) return false;
        // The writer's reason (an item it could not read, nothing to put in, ...), unless the disk
        // is all but full.
        auto free = FileUtil::getFreeSpace(job.folder());
        const std::string why = zipped.error.localizedDescription();
        job.setError(free && *free < kLowSpace ? noSpace : why.empty() ? failed : why);
        return false;
    };
    if (jobs->start(guid(), std::move(work)) == ShareZipJobs::Start::Busy) {
        auto busy = HTTPDataResponse::error(503);
        busy->setHeader("Retry-After", "5");
        return busy;
    }
    return setOutputString(getCurrentResonse(true, true, ""));
}
