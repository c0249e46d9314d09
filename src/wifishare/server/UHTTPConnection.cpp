#include "wifishare/server/UHTTPConnection.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <typeinfo>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/FolderListing.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ReservedNames.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "Common/Utils/services/GlobalUtil.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/text/PathText.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "archive/core/UZipFileArchive.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf.h"
#include "platform/http/HTTPDeferredResponse.h"
#include "wifishare/server/ShareThumbnails.h"
#include "wifishare/server/ShareWork.h"
#include "wifishare/server/WiFiShare.h"

using platform::http::HTTPDataResponse;
using platform::http::HTTPFileResponse;
using platform::http::HTTPResponse;
using platform::http::LastComponent;
using platform::http::ResolvedPath;
using platform::http::resolveUnder;

namespace {
constexpr const char* kLogClass = "UHTTPConnection";

// Each component of a path escaped on its own ("#", "?", "%" and "'" too); the "/" between them kept.
std::string encodePathComponents(const std::string& path) {
    static constexpr auto kComponent = platform::PercentAllowed::alphanumericAnd("-._~/");
    return platform::PercentCoding::encode(path, kComponent);
}

// A localized text of the default table, safe between single quotes.
std::string localized(const std::string& key) { return StringUtil::jsonCharFilter(FileBundleLocalizedString(key)); }

std::string flag(bool on) { return on ? "1" : "0"; }

// A listing's body up to this size goes out joined in one piece, kept with its entries (the page
// asks for the folder it shows again and again); a larger one goes out in its parts.
constexpr size_t kJoinedListingBytes = 1024 * 1024;

// The text as UTF-8 in "text/plain; charset=utf-8", not cached; more may be appended.
std::shared_ptr<HTTPDataResponse> textResponse(std::string text) {
    auto response = HTTPDataResponse::create(std::move(text));
    response->setHeader("Content-Type", "text/plain; charset=utf-8");
    response->setHeader("Cache-Control", "no-store");
    return response;
}

}  // namespace

std::string UHTTPConnection::attachmentDisposition(const std::string& name) {
    return "attachment; filename=\"" + URLUtil::stringPercentEscape(name) + "\"; filename*=UTF-8''" +
           platform::PercentCoding::encodeComponent(name);
}

UHTTPConnection::UHTTPConnection() { GlobalUtil::unLockScreen(); }

UHTTPConnection::~UHTTPConnection() { GlobalUtil::lockScreen(); }

// ---- Types ----

std::string UHTTPConnection::contentTypeOfFile(const std::string& path) {
    const std::string ext = PathText::lowerExtension(path);
    if (ext.empty()) return "application/octet-stream";
    return URLUtil::mimeTypeForExtension(ext).value_or("application/octet-stream");
}

bool UHTTPConnection::isActiveContentType(const std::string& contentType) {
    const std::string type = platform::Ascii::lowered(contentType);
    for (const char* active : {"html", "xml", "svg", "xsl"})
        if (type.find(active) != std::string::npos) return true;
    return false;
}

bool UHTTPConnection::isValidGuid(const std::string& guid) {
    if (guid.empty() || guid.size() > 64) return false;
    return std::all_of(guid.begin(), guid.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

bool UHTTPConnection::isFolderName(const std::string& name) {
    if (!ShareUpload::isAcceptableName(name)) return false;
    for (size_t i = 0; i < name.size();) {
        const auto d = platform::Utf::decodeUtf8(name, i);
        const char32_t c = d.codePoint;
        const bool blank = d.valid && ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
                                       (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                                       c == 0x205F || c == 0x3000 || c == 0xFEFF);
        if (!blank) return true;
        i += d.length;
    }
    return false;
}

// ---- Query ----

bool UHTTPConnection::isType(const QueryMap& map, const std::string& type) {
    auto it = map.find("type");
    return it != map.end() && it->second == type;
}

bool UHTTPConnection::isSystem() const {
    auto it = queryParams_.find("isSystem");
    return it != queryParams_.end() && it->second == "1";
}

std::string UHTTPConnection::getGUID() const {
    auto it = queryParams_.find("guid");
    return it != queryParams_.end() && isValidGuid(it->second) ? it->second : std::string();
}

void UHTTPConnection::getParameterGUID() {
    guid_ = getGUID();
    if (guid_.empty()) guid_ = StringUtil::stringWithUUID();
}

std::string UHTTPConnection::documents() const { return FileUtil::documentDirectory(); }

std::optional<ResolvedPath> UHTTPConnection::folderPath() const { return resolveUnder(documents(), request().path); }

std::optional<ResolvedPath> UHTTPConnection::iconFullPath() const {
    return resolveUnder(FileUtil::appliationSupportDirectory(), request().path);
}

bool UHTTPConnection::isAccessibleItem(const std::string& relative) const {
    return WiFiShareBase::isAccessible(getGUID(), relative);
}

bool UHTTPConnection::isAccessiblePlace(const ResolvedPath& folder) const { return isAccessibleItem(folder.relative); }

UHTTPConnection::Response UHTTPConnection::placeRefusal(const std::optional<ResolvedPath>& folder) const {
    if (!folder) return HTTPDataResponse::error(404);
    if (!isAccessiblePlace(*folder)) return HTTPDataResponse::error(403);
    if (!folder->exists || !folder->isDirectory) return HTTPDataResponse::error(404);
    return nullptr;
}

std::string UHTTPConnection::trimmedPath() const {
    // A library album's path is its name, no place: taken as sent.
    if (isSystem()) return PathText::trimmedSlashes(request().path);
    // The place the resolution finds, however it is spelled: "/." is the root as much as "/" is, and
    // lands where the root's uploads land (and behind the same locks).
    if (auto place = platform::http::placeUnderRoot(request().path)) return place->empty() ? *place : place->substr(1);
    // Refused by the resolution, and so by every request that would resolve it.
    return PathText::trimmedSlashes(request().path);
}

// ---- Hooks of the server ----

bool UHTTPConnection::supportsMethod(const std::string& method, const std::string& path) {
    isDownload_ = false;
    downloadName_.clear();
    upload_.reset();
    sentArchive_.clear();
    coverFolder_.clear();
    noSpace_ = false;
    throttledFor_ = 0;
    passwordOpened_ = false;
    queryParams_ = platform::http::parseQuery(request().query);
    if (method == "POST") {
        getParameterGUID();
        return true;
    }
    return HTTPConnection::supportsMethod(method, path);
}

bool UHTTPConnection::keepsBody() const {
    return isType(queryParams_, "delete") || isType(queryParams_, "createdir") || isType(queryParams_, "zip");
}

bool UHTTPConnection::isUploadRequest() const {
    return request().method == "POST" && (isType(queryParams_, "upload") || !queryParams_.count("type"));
}

std::shared_ptr<HTTPResponse> UHTTPConnection::responseBeforeBody(const std::string& method, const std::string&) {
    if (method != "POST") return nullptr;
    if (keepsBody() && request().contentLength &&
        *request().contentLength > (server() ? server()->limits().maxStoredBody : 1024 * 1024))
        return HTTPDataResponse::error(413);
    const bool upload = isUploadRequest();
    if (upload || keepsBody()) {
        // Refused before a byte of the body is read.
        auto folder = actionFolder();
        if (auto refusal = placeRefusal(folder)) return refusal;
        // A raw upload names its file in a header: a client that waits for "100 Continue" learns
        // of a refused type before it sends the body (the others are refused as the body begins).
        if (upload && request().hasHeader("Ajaxupload") && expectsContinue()) {
            if (auto sent = request().header("X-File-Name")) {
                if (auto name = platform::PercentCoding::decodeComponent(*sent))
                    if (auto refused = uploadRefusal(*name)) return refusalResponse(*refused);
            }
        }
        if (upload && request().contentLength) {
            // The body is at least as large as its files; both the staging folder and the folder
            // shown (another file system, perhaps) must have room for them.
            const uint64_t length = *request().contentLength;
            for (const std::string& place : {TempDirectoryUtil::httpServerDirectory(), folder->path}) {
                auto free = FileUtil::getFreeSpace(place);
                if (!free || *free >= length) continue;
                // A client that waits for "100 Continue" gets the answer before it sends the body.
                // Others are sending it already: answering now and closing would cut them off
                // before they read the answer, so the body is read, dropped, and then answered.
                if (expectsContinue()) return HTTPDataResponse::error(507);
                noSpace_ = true;
            }
        }
    }
    return nullptr;
}

void UHTTPConnection::prepareForBody(std::optional<uint64_t>) {
    request().body.clear();
    if (!isUploadRequest()) return;
    upload_ = std::make_unique<ShareUpload>(TempDirectoryUtil::httpServerDirectory());
    upload_->setRefusal([this](const std::string& name) { return uploadRefusal(name); });
    if (noSpace_) {
        upload_->fail(507, "no room for the announced length");
    } else if (request().hasHeader("Ajaxupload")) {
        std::optional<std::string> name = std::string("untitle");
        if (auto sent = request().header("X-File-Name")) name = platform::PercentCoding::decodeComponent(*sent);
        if (!name) upload_->fail(400, "X-File-Name is not percent-encoded UTF-8");
        else (void)upload_->beginRaw(*name);  // a refusal is kept by the upload and answered at the end
    } else if (auto boundary =
                   platform::http::MultipartReader::boundaryOf(request().header("Content-Type").value_or(""))) {
        upload_->beginMultipart(*boundary);
    }
    // Else a body of no bytes uploads nothing, and its first byte fails the upload (400).
}

bool UHTTPConnection::processBodyData(const uint8_t* data, size_t size) {
    if (keepsBody()) {
        if (!appendBody(data, size)) {
            PZ_LOG(kLogClass, __func__, "Could not append bytes");
            return false;
        }
        return true;
    }
    // An upload that failed reads the rest of its body and drops it, so the browser gets the
    // answer; any other body is dropped.
    if (upload_) (void)upload_->feed(data, size);  // as beginRaw's
    return true;
}

void UHTTPConnection::finishBody() {
    if (upload_) (void)upload_->finish();  // as beginRaw's
}

void UHTTPConnection::requestCompleted(bool sent) {
    // An upload cut off, timed out or refused: nothing of it stays in staging.
    upload_.reset();
    if (sent && !sentArchive_.empty()) {
        if (auto jobs = zipJobs()) jobs->archiveSent(getGUID(), sentArchive_);
    }
    sentArchive_.clear();
}

bool UHTTPConnection::finishUploadFile(const ShareUpload::StagedFile& file, platform::Error* error) {
    // The folder again: it may have gone, or been locked, while the body arrived.
    auto folder = folderPath();
    if (folder && !isAccessiblePlace(*folder))
        return platform::setError(error, platform::Error::posix(EACCES, request().path));
    if (!folder || !folder->exists || !folder->isDirectory)
        return platform::setError(error, platform::Error::posix(ENOENT, request().path));
    const std::string placed = FileMoveUtil::moveItemToFreeName(file.path, folder->path, file.name, error);
    if (placed.empty()) {
        PZ_LOG_WARN(kLogClass, __func__, "an upload could not be moved into place");
        return false;
    }
    return true;
}

UHTTPConnection::Response UHTTPConnection::completeUpload(const std::string& method, const std::string& path) {
    if (!upload_) return nullptr;
    if (!upload_->failed() && !upload_->files().empty()) {
        if (Placer placer = uploadPlacedByWork()) return placeUploadLater(std::move(placer), method, path);
    }
    if (!upload_->failed()) {
        for (const auto& file : upload_->files()) {
            platform::Error error;
            if (finishUploadFile(file, &error)) continue;
            const int code = static_cast<int>(error.code);
            upload_->fail(code == ENOENT   ? 404
                          : code == EACCES ? 403
                                           : ShareUpload::statusForErrno(code),
                          "the file could not be moved into place");
            break;
        }
    }
    Response failure = upload_->failed() ? uploadFailure() : nullptr;
    upload_.reset();
    return failure;
}

UHTTPConnection::Response UHTTPConnection::placeUploadLater(Placer placer, const std::string& method,
                                                            const std::string& path) {
    auto s = share();
    auto work = s ? s->work() : nullptr;
    // The staged files are the job's from now on: it places them, and they go with it.
    std::shared_ptr<ShareUpload> upload(std::move(upload_));
    auto later = platform::http::HTTPDeferredResponse::create();
    const auto queued = work ? work->run([later, upload, placer = std::move(placer), this, method, path] {
        for (const auto& file : upload->files()) {
            platform::Error error;
            if (later->isAbandoned() || placer(file, &error)) continue;
            const int code = static_cast<int>(error.code);
            upload->fail(code == ENOENT   ? 404
                         : code == EACCES ? 403
                                          : ShareUpload::statusForErrno(code),
                         "the file could not be placed");
            break;
        }
        // Answered as the request would have been had its files been placed at once.
        const ShareUpload::Refused failure{upload->failureStatus(), upload->refusalMessage()};
        later->completeWith([this, failure, method, path] {
            return failure.status != 0 ? refusalResponse(failure) : dispatch(method, path);
        });
    })
                             : ShareWork::Queued::Stopped;
    if (queued != ShareWork::Queued::Yes) return HTTPDataResponse::error(503);
    return later;
}

UHTTPConnection::Placer UHTTPConnection::uploadPlacedByWork() { return {}; }

UHTTPConnection::Response UHTTPConnection::uploadFailure() const {
    return refusalResponse({upload_->failureStatus(), upload_->refusalMessage()});
}

UHTTPConnection::Response UHTTPConnection::refusalResponse(const ShareUpload::Refused& refused) {
    if (refused.message.empty()) return HTTPDataResponse::error(refused.status);
    auto response = HTTPDataResponse::create(refused.message, refused.status);
    response->setHeader("Content-Type", "text/plain; charset=utf-8");
    response->setHeader("Cache-Control", "no-store");
    return response;
}

std::optional<ShareUpload::Refused> UHTTPConnection::uploadRefusal(const std::string&) const { return std::nullopt; }

bool UHTTPConnection::expectsContinue() const {
    auto expect = request().header("Expect");
    return expect && ::strcasecmp(expect->c_str(), "100-continue") == 0;
}

std::shared_ptr<HTTPResponse> UHTTPConnection::httpResponseForMethod(const std::string& method,
                                                                     const std::string& path) {
    auto response = dispatch(method, path);
    if (throttledFor_ <= 0) return response;
    // A password that was not checked for want of waiting: whatever the request would have said
    // without it, the browser learns how long to wait.
    auto wait = HTTPDataResponse::error(429);
    wait->setHeader("Retry-After", std::to_string(WiFiShareBase::retryAfterSeconds(throttledFor_)));
    return wait;
}

std::shared_ptr<HTTPResponse> UHTTPConnection::dispatch(const std::string& method, const std::string& path) {
    getParameterGUID();
    const QueryMap& q = queryParams_;
    if (auto failure = completeUpload(method, path)) return failure;
    if (isType(q, "list")) {
        cancelZip();
        if (auto it = q.find("isFinished"); it != q.end() && it->second == "0") return setOutputString("{}");
        return getCurrentList(q);
    }
    if (isType(q, "upload") || isType(q, "child")) {
        cancelZip();
        return documentRootResponse("/");
    }
    if (isType(q, "file") || isType(q, "downloadtemp")) {
        auto item = folderPath();
        // Asked first: a locked folder does not tell which names it holds.
        if (item && !isAccessibleItem(item->relative)) return HTTPDataResponse::error(403);
        if (!item || !item->exists || !item->isRegularFile) return nullptr;
        auto response = fileResponse(documents(), *item);
        if (!response) return nullptr;
        if (isType(q, "downloadtemp")) {
            isDownload_ = true;
            downloadName_ = PathText::itemName(request().path);
        } else {
            const std::string type = contentTypeOfFile(item->path);
            response->setHeader("Content-Type", type);
            // Uploaded pages must not run script in this page's origin.
            if (isActiveContentType(type)) response->setHeader("Content-Security-Policy", "sandbox");
        }
        return response;
    }
    if (isType(q, "supportfile")) {
        if (auto jobs = zipJobs()) jobs->sweep();
        auto item = iconFullPath();
        if (!item || !isServableSupportFile(*item)) return nullptr;
        // A thumbnail or cover still being made: answered once it is, holding no serving thread.
        auto later = platform::http::HTTPDeferredResponse::create();
        if (ShareThumbnails::shared().whenMade(item->path, [later, this, method] {
                later->completeWith([this, method] { return supportFileResponse(method); });
            }))
            return later;
        return supportFileResponse(method);
    }
    if (isType(q, "delete")) return getDeleteResponse(q);
    if (isType(q, "zip")) return getZipResponse(q);
    if (isType(q, "status")) return getStatusResponse(q);
    if (isType(q, "createdir")) return getCreateDirResponse(q);
    if (auto other = checkOtherActionForMethod(method, request().uri)) return other;
    return documentRootResponse(path);
}

UHTTPConnection::Response UHTTPConnection::supportFileResponse(const std::string& method) {
    auto item = iconFullPath();  // a thumbnail may have been made since the request came
    if (!item || !item->isRegularFile) return nullptr;
    // A cover made again (or not yet) that still draws on a picture a lock guards is not served.
    if (!coverFolder_.empty() && !ThumbnailCache::isCoverCurrent(coverFolder_)) return nullptr;
    auto response = fileResponse(FileUtil::appliationSupportDirectory(), *item);
    if (!response) return nullptr;
    response->setHeader("Content-Type", contentTypeOfFile(item->path));
    auto jobs = zipJobs();
    if (auto record = jobs ? jobs->getDownloadItem(getGUID()) : std::nullopt;
        record && record->hasArchive() && record->archivePath == item->path) {
        response->setHeader("Content-Disposition", attachmentDisposition(FileUtil::getFileName(item->path)));
        // Deleted once sent whole; a range leaves it for the rest.
        if (method == "GET" && !request().hasHeader("Range")) sentArchive_ = item->path;
    }
    return response;
}

void UHTTPConnection::prepareResponseHeaders(HTTPResponse& response) {
    if (!isDownload_ || !dynamic_cast<HTTPFileResponse*>(&response)) return;
    if (!PathText::nameExtension(downloadName_).empty()) {
        // The quoted form for every client; browsers that read filename* show the real name.
        response.setHeader("Content-Disposition", attachmentDisposition(downloadName_));
    }
    response.setHeader("Content-Type", "application/octet-stream");
}

std::vector<std::string> UHTTPConnection::directoryIndexFileNames() const {
    const std::string prefix = FileBundleLocalizedStringFromTable("prefix", "httpserver");
    std::vector<std::string> names;
    if (prefix != "prefix") names.push_back("index" + prefix + ".html");
    if (names.empty() || names.front() != "index.html") names.push_back("index.html");
    return names;
}

std::shared_ptr<HTTPResponse> UHTTPConnection::checkOtherActionForMethod(const std::string&, const std::string&) {
    return nullptr;
}

// ---- Answers ----

UHTTPConnection::Response UHTTPConnection::setOutputString(std::string text) { return textResponse(std::move(text)); }

UHTTPConnection::Response UHTTPConnection::fileResponse(const std::string& root, const ResolvedPath& resolved) const {
    auto response = HTTPFileResponse::withDescriptor(platform::http::openResolvedFile(root, resolved));
    if (response) response->setHeader("Content-Type", contentTypeOfFile(resolved.path));
    return response;
}

bool UHTTPConnection::isServableSupportFile(const ResolvedPath& resolved) {
    // The browser's own finished zip archive.
    if (auto jobs = zipJobs(); jobs && resolved.exists) {
        if (auto item = jobs->getDownloadItem(getGUID());
            item && item->hasArchive() && item->archivePath == resolved.path)
            return true;
    }
    // A cached thumbnail or preview of an item the browser may see: <cache>/<item's place>_thumb/<file>.
    const std::string cache = FileUtil::getApplicationSupportRelativePath(FileOpertion::getLocalThumbnailDirectory());
    if (cache.empty() || !resolved.relative.starts_with(cache + "/")) return false;
    const std::string rest = resolved.relative.substr(cache.size());
    const size_t slash = rest.rfind('/');
    const std::string folder = rest.substr(0, slash);
    if (!folder.ends_with("_thumb")) return false;
    const std::string sourceRelative = folder.substr(0, folder.size() - 6);
    if (sourceRelative.empty() || sourceRelative == "/") return false;  // caches of items outside Documents
    auto source = resolveUnder(documents(), sourceRelative);
    if (!source || !source->exists || source->relative != sourceRelative) return false;
    if (!isAccessibleItem(source->relative)) return false;
    const std::string thumb = ThumbnailCacheFiles::getThumbFileForPath(source->path, false, false);
    const bool isThumb = thumb == resolved.path;
    if (!isThumb && ThumbnailCacheFiles::getScreenFilePath(source->path, false) != resolved.path) return false;
    // Missing (not made yet, or gone since): queued for this fetch, which is answered once it is made
    // (one that could not be made is then missing, and answered as any missing file is). A folder's
    // cover is asked for when its listing is made.
    if (!resolved.exists && isThumb && source->isRegularFile && UAudioCommonUtil::isSupportPhotoOrVideo(source->path))
        ShareThumbnails::shared().request(source->path);
    // A folder's cover: asked for when its listing is made, and again when it has gone since. One
    // drawn from a picture a lock guards now (set since the cover was made, whenever that was) is
    // made again, and never served (supportFileResponse asks again once it is made).
    if (isThumb && source->isDirectory) {
        coverFolder_ = source->path;
        if (!resolved.exists || !ThumbnailCache::isCoverCurrent(source->path))
            ShareThumbnails::shared().requestCover(source->path);
    }
    return true;
}

// ---- Listing ----

UHTTPConnection::Response UHTTPConnection::getCurrentList(const QueryMap& map) {
    auto folder = folderPath();
    if (!folder) return nullptr;
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    std::optional<std::string> guid;
    if (!getGUID().empty()) guid = getGUID();
    ListingText text = listingText(folder, value("password"), guid, true);
    if (text.later) return listLater(*folder, map, std::move(text.listing));
    // A large body goes out in its parts: joined, it would be a copy kept as long as its listing.
    if (text.written && text.items->size() <= kJoinedListingBytes) {
        auto response = textResponse({});
        response->appendShared(wholeListing(text));
        return response;
    }
    auto response = textResponse(std::move(text.head));
    response->appendShared(std::move(text.items));
    response->append(std::move(text.tail));
    return response;
}

UHTTPConnection::Response UHTTPConnection::listLater(const ResolvedPath& folder, const QueryMap& map,
                                                     std::shared_ptr<const ShareListingCache::Listing> listing) {
    auto s = share();
    auto work = s ? s->work() : nullptr;
    auto cache = s ? s->listingCache() : nullptr;
    // The work reads the folder and writes the entries with this request's hooks, on a connection
    // of its own: the connection served here may be gone before it is done.
    auto lister = detachedCopy();
    if (!work || !cache || !lister) return HTTPDataResponse::error(503);
    const std::string key = listingKey(folder);
    auto later = platform::http::HTTPDeferredResponse::create();
    auto answer = [later, this, lister, key, path = folder.path, map](const ShareWork::Listing& made) {
        if (!made) {
            later->complete(HTTPDataResponse::error(503));
            return;
        }
        Prepared prepared{key, made, nullptr, nullptr};
        // The entries of a large listing are written here as well, for this request's browser.
        if (made->items.size() > kInlineListedItems)
            std::tie(prepared.items, prepared.written) = lister->keptItemsText(*made, path, "items");
        // Answered as it would have been at once: the password and the folder asked again, the
        // items from what was prepared (the listing kept by the server, or too large to be).
        later->completeWith([this, prepared = std::move(prepared), map] {
            prepared_ = prepared;
            auto response = getCurrentList(map);
            prepared_ = {};
            return response;
        });
    };
    ShareWork::Queued queued = ShareWork::Queued::Stopped;
    if (listing) {
        queued = work->run([listing, answer] { answer(listing); });
    } else {
        const auto identity = folderIdentity(folder);
        queued = work->list(
            key,
            [lister, cache, key, device = identity.first, inode = identity.second, path = folder.path] {
                return cache->listing(key, device, inode, [&](ShareListingCache::Watch& watch) {
                    return lister->makeListing(path, watch);
                });
            },
            answer);
    }
    if (queued == ShareWork::Queued::Yes) return later;
    auto busy = HTTPDataResponse::error(503);
    if (queued == ShareWork::Queued::Busy) busy->setHeader("Retry-After", "5");
    return busy;
}

std::shared_ptr<UHTTPConnection> UHTTPConnection::detachedCopy() const {
    auto s = share();
    auto copy = s ? s->detachedConnection() : nullptr;
    if (!copy) return nullptr;
    copy->request() = request();
    copy->queryParams_ = queryParams_;
    copy->guid_ = guid_;
    return copy;
}

std::shared_ptr<const std::string> UHTTPConnection::wholeListing(const ListingText& text) {
    // The page asks for the folder it shows again and again: the body it gets is the one it got
    // before, joined once and then sent from where it is.
    ShareListingCache::Written& kept = *text.written;
    {
        platform::MutexLock lock(kept.mutex);
        if (kept.whole && kept.text == text.items && kept.head == text.head && kept.tail == text.tail)
            return kept.whole;
    }
    auto whole = std::make_shared<std::string>();
    whole->reserve(text.head.size() + text.items->size() + text.tail.size());
    whole->append(text.head).append(*text.items).append(text.tail);
    platform::MutexLock lock(kept.mutex);
    if (kept.text == text.items) {
        kept.head = text.head;
        kept.tail = text.tail;
        kept.whole = whole;
    }
    return whole;
}

std::string UHTTPConnection::actionList(const std::optional<std::string>& password,
                                        const std::optional<std::string>& guid) {
    ListingText text = listingText(folderPath(), password, guid);
    if (text.items) text.head += *text.items;
    return text.head + text.tail;
}

UHTTPConnection::ListingText UHTTPConnection::listingText(const std::optional<ResolvedPath>& folder,
                                                          const std::optional<std::string>& password,
                                                          const std::optional<std::string>& guid, bool mayWait) {
    const std::string relative = folder ? folder->relative : std::string();
    bool isSecret = WiFiShareBase::isPasswordGuarded(relative);
    bool isSame = folder && isSameWithGetList(relative, password, guid);
    bool root = false;
    if (!trimmedPath().empty()) {
        // The root and every ancestor, never the folder itself.
        std::string prefix;
        size_t start = 0;
        for (;;) {
            if (WiFiShareBase::isPasswordGuarded(prefix) && !WiFiShareBase::isLoginGuid(guid.value_or(""), prefix)) {
                isSecret = true;
                root = true;
                isSame = false;
                break;
            }
            while (start < relative.size() && relative[start] == '/') ++start;
            const size_t end = relative.find('/', start);
            if (end == std::string::npos) break;
            prefix += "/" + relative.substr(start, end - start);
            start = end;
        }
    }
    ListingText text;
    std::string& out = text.head;
    const HeadParts& parts = headParts();
    out.reserve(40 + parts.settings.size() + guid_.size() + parts.detail.size() + parts.rest.size());
    out.append("{'isSecret':").append(flag(isSecret)).append(",'isSame':").append(flag(isSame));
    out.append(parts.settings).append(",'isDelete':0,'guid':'").append(guid_).append("','detail':'");
    out.append(parts.detail).append("','root':").append(flag(root)).append(parts.rest);
    if (isSame) {
        if (folder && folder->exists && folder->isDirectory) {
            if (prepared_.listing && prepared_.key == listingKey(*folder)) {
                // Made, or written, apart for this request.
                std::tie(text.items, text.written) = prepared_.items
                                                         ? std::pair(prepared_.items, prepared_.written)
                                                         : keptItemsText(*prepared_.listing, folder->path, "items");
            } else {
                auto listing = listingOf(*folder, mayWait);
                // A large listing not written for this browser yet is written apart as well.
                if (!listing ||
                    (mayWait && listing->items.size() > kInlineListedItems && !isWrittenFor(*listing, "items"))) {
                    text.later = true;
                    text.listing = std::move(listing);
                    return text;
                }
                std::tie(text.items, text.written) = keptItemsText(*listing, folder->path, "items");
            }
        } else {
            loadCurrentFileListToOutPut(out, {}, folder ? folder->path : documents());
        }
        loadOther(text.tail);
    }
    text.tail += ",'dir':'" + StringUtil::jsonCharFilter(request().path) + "'}";
    return text;
}

const UHTTPConnection::HeadParts& UHTTPConnection::headParts() {
    // Each serving thread keeps its own: no lock between requests, and a thread makes them once per
    // change of what they depend on rather than looking up five texts for every request.
    // What the head says alike to every request, by the flavour that wrote it and what the texts
    // depend on: the settings (their change count), the language and the resources.
    struct Kept {
        const std::type_info* flavour = nullptr;
        uint64_t settings = 0;
        std::string language;
        std::filesystem::path resources;
        bool allArchives = false;
        HeadParts parts;
    };
    thread_local std::vector<Kept> kept;
    // Counted before the texts are read: a change in between is seen by the next request.
    const uint64_t settings = platform::UserDefaults::standard().changeCount();
    std::string language = platform::Device::language();
    const std::filesystem::path& resources = platform::Bundle::main().resourcePath();
    auto config = GlobalConfig::shared();
    const bool allArchives = config && config->isExtractAllSupportedArchive();
    const std::type_info& flavour = typeid(*this);
    auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return *k.flavour == flavour; });
    if (it != kept.end() && it->settings == settings && it->language == language && it->resources == resources &&
        it->allArchives == allArchives)
        return it->parts;
    if (it == kept.end()) {
        it = kept.emplace(kept.end());
        it->flavour = &flavour;
    }
    it->settings = settings;
    it->language = std::move(language);
    it->resources = resources;
    it->allArchives = allArchives;
    HeadParts& parts = it->parts;
    parts.settings.clear();
    appendSettingsToOutPut(parts.settings);
    parts.detail = localized("Please input password");
    parts.rest = ",'accesstype':15,'itemtext':'" + localized("items") + "','deletetext':'" + localized("Delete") +
                 "','ConfirmDelete':'" + localized("ConfirmDelete") + "','title':'" +
                 StringUtil::jsonCharFilter(SoftUtil::title()) + "'";
    return parts;
}

namespace {
// Whether the folder holds more than `limit` entries, read no further than that.
bool holdsMoreThan(const std::string& folder, size_t limit) {
    auto reader = platform::FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = reader ? ::fdopendir(reader.get()) : nullptr;
    if (!dir) return false;
    (void)reader.release();  // the reader owns it now, and closes it
    size_t seen = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (++seen > limit) break;
    }
    ::closedir(dir);
    return seen > limit;
}
}  // namespace

std::string UHTTPConnection::listingKey(const ResolvedPath& folder) const {
    return std::string(typeid(*this).name()) + '\n' + folder.path;
}

std::pair<uint64_t, uint64_t> UHTTPConnection::folderIdentity(const ResolvedPath& folder) {
    uint64_t device = folder.device, inode = folder.inode;
    if (folder.relative.empty()) {
        // Documents itself is not looked at by the resolution.
        if (auto st = platform::FileStatus::entry(folder.path)) {
            device = static_cast<uint64_t>(st->st_dev);
            inode = static_cast<uint64_t>(st->st_ino);
        }
    }
    return {device, inode};
}

std::shared_ptr<const ShareListingCache::Listing> UHTTPConnection::listingOf(const ResolvedPath& folder, bool mayWait) {
    auto s = share();
    auto cache = s ? s->listingCache() : nullptr;
    if (!cache) {
        ShareListingCache::Watch none;
        return std::make_shared<const ShareListingCache::Listing>(makeListing(folder.path, none));
    }
    const std::string key = listingKey(folder);
    const auto [device, inode] = folderIdentity(folder);
    if (!mayWait) {
        return cache->listing(key, device, inode,
                              [&](ShareListingCache::Watch& watch) { return makeListing(folder.path, watch); });
    }
    if (auto kept = cache->kept(key, device, inode)) return kept;
    // Made here only when it is small; a large one is made apart, and so is one found larger than
    // it looked (its folders holding many).
    if (holdsMoreThan(folder.path, kInlineListedItems)) return nullptr;
    auto made = cache->listing(key, device, inode, [&](ShareListingCache::Watch& watch) {
        return makeListing(folder.path, watch, nullptr, kInlineCountedItems);
    });
    return made->whole ? made : nullptr;
}

std::vector<std::string> UHTTPConnection::loadCurrentFileList(const std::string& folder) {
    std::vector<std::string> names;
    FolderListing::filesnameInCurrentFolder(folder, names, true, nullptr);
    if (FileUtil::getDocumentRelativePath(folder).empty()) std::erase(names, std::string(FileUtil::kInboxName));
    FileManagerUtil::ignoreFile(names);
    return names;
}

uint64_t UHTTPConnection::getFileChildsCount(const std::string& folder) {
    return FolderListing::getFilesNumberInFolder(folder, true, nullptr);
}

std::string UHTTPConnection::getURLPath(const std::string& name, const std::string& type) const {
    std::string joined = request().path;
    if (!joined.ends_with('/')) joined += '/';
    joined += name;
    return encodePathComponents(joined) + "?type=" + type + "&guid=" + guid_;
}

std::string UHTTPConnection::iconurl(const std::string& path, bool isdir) {
    if (isdir) return "";
    const std::string ext = PathText::lowerExtension(path);
    if (!UAudioCommonUtil::supportImagesTypes().count(ext)) return "";
    // Made on the pool when the folder's listing is made, which does not wait for it; a fetch of a
    // thumbnail that is not there (not ready yet, or deleted since) makes it.
    const std::string thumb = ShareThumbnails::shared().request(path);
    return encodePathComponents(FileUtil::getApplicationSupportRelativePath(thumb)) + "?type=supportfile";
}

void UHTTPConnection::loadCurrentFileListToOutPut(std::string& out, const std::vector<std::string>& files,
                                                  const std::string& folder, const std::string& tag) {
    ShareListingCache::Watch none;
    writeListedItems(out, makeListing(folder, none, &files), folder, tag);
}

namespace {
// ICU's formatters must not be shared between threads: each serving thread keeps its own.
const DateFormatter& listingDateFormatter() {
    thread_local const DateFormatter formatter = DateUtil::stringDateFormatter(DateUtil::kDateTimePattern);
    return formatter;
}
}  // namespace

ShareListingCache::Listing UHTTPConnection::makeListing(const std::string& folder, ShareListingCache::Watch& watch,
                                                        const std::vector<std::string>* names, uint64_t countBudget) {
    ShareListingCache::Listing listing;
    // Watched before it is read: a change from now on is seen, an earlier one is read.
    watch.add(folder);
    // The folder was resolved without links; its entries are looked at where they are, and an
    // entry that is a link (it could lead out of Documents) is not listed.
    auto dir = platform::FileDescriptor::open(folder, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!dir) return listing;
    struct stat self {};
    if (::fstat(dir.get(), &self) == 0) {
        listing.device = static_cast<uint64_t>(self.st_dev);
        listing.inode = static_cast<uint64_t>(self.st_ino);
    }
    const std::vector<std::string> read = names ? std::vector<std::string>() : loadCurrentFileList(folder);
    const bool showExtension = isShowFileExtension();
    const auto thread = platform::Thread::current();
    uint64_t counted = 0;
    size_t looked = 0;
    for (const auto& name : names ? *names : read) {
        // The server stops, or the job making it is cancelled: it ends here, not whole.
        if (++looked % 64 == 0 && thread->isCancelled()) {
            listing.whole = false;
            break;
        }
        struct stat st {};
        if (!platform::SafePath::isSafeName(name) ||
            ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            continue;
        ShareListingCache::Item item;
        item.name = name;
        item.isdir = S_ISDIR(st.st_mode);
        const std::string path = folder + "/" + name;
        bool locked = false;
        if (item.isdir) {
            locked = AccessGate::hasOwnLockAtItsPlace(path);
            watch.add(path);
            item.count = getFileChildsCount(path);
            counted += item.count;
            if (countBudget != 0 && counted > countBudget) {
                listing.whole = false;
                break;
            }
            item.relative = FileUtil::getDocumentRelativePath(path);
            listing.folders.push_back(listing.items.size());
        }
        const platform::Date modified = platform::Date::dateWithTimeIntervalSince1970(
            static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
        const std::string encoded = encodePathComponents(name);
        // Only a file has an extension to leave out: a folder's name is shown whole, dots and all.
        const bool whole = showExtension || item.isdir;
        item.head =
            "{'name':'" + StringUtil::jsonCharFilter(whole ? name : PathText::nameNoExtension(name)) + "','url':'";
        item.urlTail = encoded + (item.isdir ? "?type=child" : "?type=file");
        if (!item.isdir) item.downloadTail = encoded + "?type=downloadtemp";
        // A file with a lock of its own shows its thumbnail to a browser that gave its password only.
        item.iconPerBrowser = isIconPerBrowser(item.isdir) || (!item.isdir && AccessGate::hasOwnLockAtItsPlace(path));
        listing.iconPerBrowser = listing.iconPerBrowser || item.iconPerBrowser;
        if (!item.iconPerBrowser) item.tail = "','iconurl':'" + StringUtil::jsonCharFilter(iconurl(path, item.isdir));
        item.tail += "','isdir':" + flag(item.isdir) + ",'id':" + std::to_string(listing.items.size()) +
                     ",'filesize':" + std::to_string(static_cast<uint64_t>(st.st_size)) + ",'modDate':'" +
                     StringUtil::jsonCharFilter(listingDateFormatter().stringFromDate(modified)) +
                     "','ispass':" + flag(locked) + ",'count':";
        listing.items.push_back(std::move(item));
    }
    // Cancelled while its names were read (a flavour's reading stops early too): not whole either.
    if (thread->isCancelled()) listing.whole = false;
    return listing;
}

void UHTTPConnection::writeListedItems(std::string& out, const ShareListingCache::Listing& listing,
                                       const std::string& folder, const std::string& tag) {
    out += *listedItemsText(listing, folder, tag);
}

std::shared_ptr<const std::string> UHTTPConnection::listedItemsText(const ShareListingCache::Listing& listing,
                                                                    const std::string& folder, const std::string& tag) {
    return keptItemsText(listing, folder, tag).first;
}

std::vector<char> UHTTPConnection::folderAccess(const ShareListingCache::Listing& listing) const {
    std::vector<char> access;
    access.reserve(listing.folders.size());
    for (size_t index : listing.folders) access.push_back(isAccessibleItem(listing.items[index].relative) ? 1 : 0);
    return access;
}

std::string UHTTPConnection::writtenKey(const std::string& tag, const std::vector<char>& access) const {
    std::string key;
    key.reserve(request().path.size() + guid_.size() + tag.size() + access.size() + 3);
    key.append(request().path).append(1, '\n').append(guid_).append(1, '\n').append(tag).append(1, '\n');
    key.append(access.begin(), access.end());
    return key;
}

bool UHTTPConnection::isWrittenFor(const ShareListingCache::Listing& listing, const std::string& tag) const {
    if (listing.iconPerBrowser) return false;
    const std::string key = writtenKey(tag, folderAccess(listing));
    platform::MutexLock lock(listing.written->mutex);
    return listing.written->text && listing.written->key == key;
}

std::pair<std::shared_ptr<const std::string>, std::shared_ptr<ShareListingCache::Written>>
UHTTPConnection::keptItemsText(const ShareListingCache::Listing& listing, const std::string& folder,
                               const std::string& tag) {
    // A folder this browser has not unlocked does not tell how much it holds: which folders it
    // may see into is part of what the text depends on. An icon asked for each browser may depend
    // on anything: such a text is not kept.
    const std::vector<char> access = folderAccess(listing);
    const bool keep = !listing.iconPerBrowser;
    // Everything else the text depends on: the address (its folder), the guid and the tag.
    std::string key;
    if (keep) {
        key = writtenKey(tag, access);
        platform::MutexLock lock(listing.written->mutex);
        if (listing.written->text && listing.written->key == key) return {listing.written->text, listing.written};
    }
    auto text = std::make_shared<std::string>();
    writeItems(*text, listing, folder, tag, access);
    if (!keep) return {text, nullptr};
    platform::MutexLock lock(listing.written->mutex);
    listing.written->key = std::move(key);
    listing.written->text = text;
    listing.written->whole.reset();
    return {text, listing.written};
}

void UHTTPConnection::writeItems(std::string& out, const ShareListingCache::Listing& listing, const std::string& folder,
                                 const std::string& tag, const std::vector<char>& access) {
    out += ",'" + tag + "':[";
    // The addresses: the request path and the name, each percent-encoded (so nothing in them needs
    // the notation's escapes: the guid is letters, digits and "-"), then the type and the guid.
    std::string base = request().path;
    if (!base.ends_with('/')) base += '/';
    const std::string prefix = encodePathComponents(base);
    const std::string guidPart = "&guid=" + guid_;
    size_t length = 2;
    for (const auto& item : listing.items)
        length += item.head.size() + item.urlTail.size() + item.downloadTail.size() + item.tail.size() + 40 +
                  2 * (prefix.size() + guidPart.size());
    out.reserve(out.size() + length);
    size_t folders = 0;
    bool first = true;
    for (const auto& item : listing.items) {
        const uint64_t count = item.isdir && access[folders++] ? item.count : 0;
        if (!first) out += ',';
        first = false;
        out += item.head;
        out += prefix;
        out += item.urlTail;
        out += guidPart;
        out += "','downloadurl':'";
        if (!item.isdir) {
            out += prefix;
            out += item.downloadTail;
            out += guidPart;
        }
        if (item.iconPerBrowser) {
            out += "','iconurl':'";
            // A file the browser may not reach has no picture on the page (as one whose thumbnail
            // cannot be made), and none is made for it.
            const std::string path = folder + "/" + item.name;
            if (item.isdir || isAccessibleItem(FileUtil::getDocumentRelativePath(path)))
                out += StringUtil::jsonCharFilter(iconurl(path, item.isdir));
        }
        out += item.tail;
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
        out += '}';
    }
    out += ']';
}

// ---- Passwords ----

std::string UHTTPConnection::getCurrentPassword() const {
    auto folder = folderPath();
    return WiFiShareBase::getCurrentPassword(folder ? folder->relative : trimmedPath());
}

bool UHTTPConnection::checkPassword(const std::optional<std::string>& given, const std::string& relative) {
    const std::string& client = request().clientAddress;
    if (given) {
        if (const double wait = WiFiShareBase::passwordRetryDelay(client, relative); wait > 0) {
            // Not even looked at: the request is answered 429 (httpResponseForMethod).
            throttledFor_ = std::max(throttledFor_, wait);
            return false;
        }
    }
    const bool ok = WiFiShareBase::isRightPassword(relative, given.value_or(""));
    if (given) {
        if (ok) WiFiShareBase::recordRightPassword(client, relative);
        else WiFiShareBase::recordWrongPassword(client, relative);
        passwordOpened_ = passwordOpened_ || ok;
    }
    return ok;
}

bool UHTTPConnection::isSameWithGetList(const std::string& relative, const std::optional<std::string>& password,
                                        const std::optional<std::string>& guid) {
    if (!WiFiShareBase::isPasswordGuarded(relative)) return true;
    if (guid && WiFiShareBase::isLoginGuid(*guid, relative)) return true;
    if (checkPassword(password, relative)) {
        if (guid) WiFiShareBase::addLoginGuid(*guid, relative);
        return true;
    }
    return false;
}

std::vector<std::string> UHTTPConnection::getPasswordsFiles(const std::vector<std::string>& files) const {
    std::vector<std::string> locked;
    for (const auto& f : files) {
        auto list = AccessGate::lockedItemsWithin(f);
        locked.insert(locked.end(), list.begin(), list.end());
    }
    const std::string guid = getGUID();
    if (!locked.empty() && !guid.empty()) {
        std::erase_if(locked, [&](const std::string& p) {
            return WiFiShareBase::isLoginGuid(guid, FileUtil::getDocumentRelativePath(p));
        });
    }
    return locked;
}

bool UHTTPConnection::isSameWithPassword(const std::string& file, const std::optional<std::string>& password) {
    const std::string relative = FileUtil::getDocumentRelativePath(file);
    if (relative.empty() || !WiFiShareBase::isPasswordGuarded(relative)) return true;
    const std::string guid = getGUID();
    if (!guid.empty() && WiFiShareBase::isLoginGuid(guid, relative)) return true;
    if (checkPassword(password, relative)) {
        if (!guid.empty()) WiFiShareBase::addLoginGuid(guid, relative);
        return true;
    }
    return false;
}

bool UHTTPConnection::isSameWithFiles(const std::vector<std::string>& files,
                                      const std::optional<std::string>& password) {
    auto locked = getPasswordsFiles(files);
    if (locked.empty()) return true;
    if (locked.size() > 1) return false;
    return isSameWithPassword(locked.front(), password);
}

UHTTPConnection::Response UHTTPConnection::getDeleteCheckPasswordResponse(const QueryMap& map,
                                                                          const std::vector<std::string>& files) {
    auto locked = getPasswordsFiles(files);
    if (locked.size() >= 2)
        return setOutputString(getCurrentResonse(
            false, true,
            FileBundleLocalizedString("More than one folder that contains the password, unable to do directly!"),
            request().path));
    if (locked.empty()) return nullptr;
    std::optional<std::string> password;
    if (auto it = map.find("password"); it != map.end()) password = it->second;
    if (isSameWithFiles(files, password)) return nullptr;
    return setOutputString(getCurrentResonse(false, true, "", FileUtil::getFileName(locked.front())));
}

std::string UHTTPConnection::getCurrentResonse(bool isSame, bool isSecret, const std::string& detail) const {
    return getCurrentResonse(isSame, isSecret, detail, request().path);
}

std::string UHTTPConnection::getCurrentResonse(bool isSame, bool isSecret, const std::string& detail,
                                               const std::string& dir) const {
    return "{'isSecret':" + flag(isSecret) + ",'isSame':" + flag(isSame) + ",'guid':'" + getGUID() + "','detail':'" +
           StringUtil::jsonCharFilter(detail) + "','dir':'" + StringUtil::jsonCharFilter(dir) + "'}";
}

// ---- Actions ----

UHTTPConnection::QueryMap UHTTPConnection::bodyParameters() const {
    const std::string text(request().body.begin(), request().body.end());
    if (!platform::Utf::isValidUtf8(text)) return {};
    return platform::http::parseQuery(text);
}

std::vector<std::string> UHTTPConnection::getMultipleFiles(const QueryMap& map) const {
    // The page encodes each name twice; the map is in ascending order of its keys.
    std::vector<std::string> names;
    for (const auto& [key, value] : map) {
        auto name = platform::PercentCoding::decodeComponent(value);
        if (!name || name->empty()) continue;
        names.push_back(std::move(*name));
    }
    return names;
}

std::vector<std::string> UHTTPConnection::getFilesNameByParameterDict(const QueryMap& map) const {
    std::vector<std::string> paths;
    auto folder = folderPath();
    if (!folder || !folder->exists || !folder->isDirectory) return paths;
    for (const auto& name : getMultipleFiles(map)) {
        if (!platform::SafePath::isSafeName(name)) continue;
        auto item = resolveUnder(documents(), folder->relative + "/" + name, LastComponent::Link);
        // Never Documents itself, never the folder of the request, never anything outside.
        if (!item || !item->exists || item->relative.empty() || item->relative == folder->relative) continue;
        if (std::find(paths.begin(), paths.end(), item->path) == paths.end()) paths.push_back(item->path);
    }
    return paths;
}

namespace {
std::atomic<void (*)(const std::string&)> itemDoneForTesting{nullptr};

void lookAtItemForTesting(const std::string& path) {
    if (const auto look = itemDoneForTesting.load(std::memory_order_acquire)) look(path);
}
}  // namespace

void UHTTPConnection::setItemDoneHookForTesting(void (*look)(const std::string& path)) {
    itemDoneForTesting.store(look, std::memory_order_release);
}

bool UHTTPConnection::removeFiles(const std::vector<std::string>& files) {
    const auto self = platform::Thread::current();
    for (size_t i = 0; i < files.size(); ++i) {
        // The server stops (the program ends, say): it waits for this request, which ends here.
        if (self->isCancelled()) {
            PZ_LOG(kLogClass, __func__, "stopped after {} of {} item(s)", i, files.size());
            return false;
        }
        FileManagerUtil::removePath(files[i]);
        lookAtItemForTesting(files[i]);
    }
    return true;
}

UHTTPConnection::Response UHTTPConnection::getDeleteResponse(const QueryMap& map) {
    auto folder = folderPath();
    if (auto refusal = placeRefusal(folder)) return refusal;
    const auto files = getFilesNameByParameterDict(bodyParameters());
    if (auto refusal = getDeleteCheckPasswordResponse(map, files)) return refusal;
    // Stopped half-way: answered as the server answers whatever it was still making.
    if (!removeFiles(files)) return HTTPDataResponse::error(503);
    return getCurrentList(map);
}

UHTTPConnection::Response UHTTPConnection::getCreateDirResponse(const QueryMap& map) {
    auto folder = actionFolder();
    if (auto refusal = placeRefusal(folder)) return refusal;
    std::vector<std::string> names;
    for (const auto& [key, value] : bodyParameters()) names.push_back(value);
    // Stopped half-way: answered as the server answers whatever it was still making.
    if (!createFolders(names)) return HTTPDataResponse::error(503);
    return getCurrentList(map);
}

bool UHTTPConnection::createFolders(const std::vector<std::string>& names) {
    auto folder = folderPath();
    if (!folder || !folder->exists || !folder->isDirectory) return true;
    std::vector<std::string> taken;
    for (const auto& name : names)
        if (isFolderName(name) && !ReservedNames::isReserved(folder->path, name)) taken.push_back(name);
    return makeFolders(folder->path, taken);
}

bool UHTTPConnection::makeFolders(const std::string& folder, const std::vector<std::string>& names) {
    if (names.size() > kMaxFoldersPerRequest)
        PZ_LOG_WARN(kLogClass, __func__, "{} folder(s) past the {} one request makes are not made",
                    names.size() - kMaxFoldersPerRequest, kMaxFoldersPerRequest);
    const auto self = platform::Thread::current();
    // The numbers each name has reached in this request: the next free one is looked for from there.
    std::map<std::string, uint64_t> next;
    const size_t count = std::min(names.size(), kMaxFoldersPerRequest);
    for (size_t i = 0; i < count; ++i) {
        // The server stops (the program ends, say): it waits for this request, which ends here.
        if (self->isCancelled()) {
            PZ_LOG(kLogClass, __func__, "stopped after {} of {} folder(s)", i, count);
            return false;
        }
        const std::string path = FileUtil::getCreateFolderName(folder, names[i], next[names[i]]);
        if (path.empty()) continue;
        // Only the last component: the folder it goes into is the one resolved by the caller.
        if (::mkdir(path.c_str(), 0755) != 0) {
            PZ_LOG_WARN(kLogClass, __func__, "a folder could not be made");
            continue;
        }
        lookAtItemForTesting(path);
    }
    return true;
}

std::shared_ptr<ShareZipJobs> UHTTPConnection::zipJobs() const {
    auto s = share();
    return s ? s->zipJobs() : nullptr;
}

void UHTTPConnection::cancelZip() {
    if (auto jobs = zipJobs(); jobs && !getGUID().empty()) jobs->cancel(getGUID());
}

UHTTPConnection::Response UHTTPConnection::getZipResponse(const QueryMap& map) {
    auto folder = folderPath();
    if (auto refusal = placeRefusal(folder)) return refusal;
    const auto files = getFilesNameByParameterDict(bodyParameters());
    if (auto refusal = getDeleteCheckPasswordResponse(map, files)) return refusal;
    // A disk that is full already: no job at all.
    if (auto free = FileUtil::getFreeSpace(ShareZipJobs::zipDirectory()); free && *free < kLowSpace)
        return HTTPDataResponse::error(507);
    if (startZip(files) == ShareZipJobs::Start::Busy) {
        auto busy = HTTPDataResponse::error(503);
        busy->setHeader("Retry-After", "5");
        return busy;
    }
    return setOutputString(getCurrentResonse(true, true, ""));
}

ShareZipJobs::Start UHTTPConnection::startZip(const std::vector<std::string>& files) {
    auto jobs = zipJobs();
    if (!jobs || guid_.empty()) return ShareZipJobs::Start::Busy;
    if (files.empty()) {
        jobs->addEmpty(guid_);
        return ShareZipJobs::Start::Started;
    }
    return jobs->start(guid_, zipThread(files));
}

ShareZipJobs::Work UHTTPConnection::zipThread(std::vector<std::string> files) {
    const std::string noSpace = FileBundleLocalizedString(kZipNoSpaceKey);
    const std::string failed = FileBundleLocalizedString(kZipFailedKey);
    return [files = std::move(files), noSpace, failed](ShareZipJobs::Context& job) {
        // What goes into the zip: the files' bytes, as the writer reports them.
        const uint64_t total = FolderListing::contentSize(files);
        if (job.isCancelled()) return false;
        // Pictures and films hardly shrink: the archive needs about as much room as they take.
        if (auto free = FileUtil::getFreeSpace(job.folder()); free && *free < total) {
            job.setError(noSpace);
            return false;
        }
        std::string name = FileUtil::getFileNameNoExtension(FileUtil::getFileName(files.front()));
        if (name.empty()) name = FileUtil::getFileName(files.front());
        const std::string archive = job.folder() + "/" + PathText::fittedName(name, ".zip");
        job.setArchive(archive, total);
        platform::Error error;
        if (ZipBase::zipFiles(files, &job, archive, FileUtil::getFileDirectory(files.back()), nullptr, &error))
            return true;
        // The writer's reason (an item it could not read, ...), unless the disk is all but full.
        auto free = FileUtil::getFreeSpace(job.folder());
        const std::string why = error.localizedDescription();
        job.setError(free && *free < kLowSpace ? noSpace : why.empty() ? failed : why);
        return false;
    };
}

UHTTPConnection::Response UHTTPConnection::getStatusResponse(const QueryMap& map) {
    auto jobs = zipJobs();
    if (jobs) jobs->sweep();
    if (auto it = map.find("cancel"); it != map.end() && !it->second.empty() && jobs) jobs->cancel(getGUID());
    return HTTPDataResponse::create(showStatus());
}

std::string UHTTPConnection::showStatus() const {
    auto jobs = zipJobs();
    const auto record = jobs ? jobs->getDownloadItem(guid_) : std::nullopt;
    const uint64_t current = record ? record->currentSize : 0;
    const uint64_t total = record ? record->totalSize : 0;
    std::string status = " ";
    if (total != 0) {
        const double percent = std::round(static_cast<double>(current) / static_cast<double>(total) * 1000.0) / 10.0;
        char number[64];
        std::snprintf(number, sizeof number, "%.1f", percent);
        status = BasicLocalizedString("Loading...") + " " + number + "%";
    }
    std::string path, error;
    if (record && record->hasArchive()) path = FileUtil::getApplicationSupportRelativePath(record->archivePath);
    if (record && record->state == WifiDownloadItem::State::Failed)
        error = record->error.empty() ? FileBundleLocalizedString(kZipFailedKey) : record->error;
    return "{'date':'" + DateUtil::stringDateFromDate(platform::Date::now(), "yyyy-MM-dd HH:mm:ss Z") + "','dir':'" +
           StringUtil::jsonCharFilter(request().path) + "','currentSize':" + std::to_string(current) +
           ",'totalSize':" + std::to_string(total) + ",'status':'" + StringUtil::jsonCharFilter(status) + "','path':'" +
           StringUtil::jsonCharFilter(path) +
           "','isCancel':" + flag(record && record->state == WifiDownloadItem::State::Cancelled) +
           ",'isFinished':" + flag(!record || record->isFinishedZip) + ",'error':'" +
           StringUtil::jsonCharFilter(error) + "'}";
}
