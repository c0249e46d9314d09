// UHTTPConnection.h — the request handler of the Wi-Fi web interface, one per client connection.
//
// A request names what it wants by the query value "type": "list" (a folder's listing in the
// single-quoted notation), "child" and "upload" (the page), "file" (an item, shown), "downloadtemp"
// (an item, as an attachment), "supportfile" (a thumbnail of an item, or the browser's finished
// zip archive), "delete" and "createdir" (POST with a form body), "zip" and "status" (zip
// downloads); anything else is a static file of the page's folder. A browser is known by its guid,
// which the listing hands out and the page sends back.
//
// Access: every path that comes with a request (its URL path, the names in a form) is resolved
// under Documents with resolveUnder, which refuses anything that would leave it, and every request
// that reads or changes an item passes isAccessible on the item's real place: the sharing password
// guards the root, and a locked folder locks everything below it, what is not there included (a
// locked folder does not tell which names it holds). Wrong passwords are throttled
// per client address and protected item. Nothing here logs a request's target or its query.
//
// Uploads ("upload", or a POST without a type) are raw bodies under the "Ajaxupload" header named
// by a percent-encoded UTF-8 "X-File-Name", or multipart forms with any number of files. They are
// streamed to a staging folder of their own (ShareUpload) and moved into the folder shown under a
// free name only once the whole body has arrived; a refused name, a malformed or cut body or a
// failed write answers an error (400, 413, 500, 507) and leaves nothing behind. A file the place
// does not take (uploadRefusal) fails the request before anything of it is written: 415 with a
// text that says which types it takes, or 403 where it would land behind a password this browser
// has not given. Free space is checked against the announced length
// before the body is read.
//
// A folder's listing is kept by the server until the folder changes (ShareListingCache); one that
// is not kept is made on the serving thread when the folder is small, and otherwise apart from the
// serving threads, once for every request that waits for it (ShareWork::list: an album of a
// hundred thousand pictures takes seconds to read), the request answered once it is made, holding
// no serving thread meanwhile: no browser's listing holds another's, the console or the server's
// stop.
//
// Zip downloads run as jobs of the share server keyed by the browser's guid (ShareZipJobs): a
// browser's "status" polls and cancels only its own job, and the finished archive is fetched
// through "supportfile" and deleted once sent whole.
//
// One object serves its connection's requests one after another (thread of the server; see
// HTTPConnection); the per-request fields are set afresh for each request.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HTTPConnection.h"
#include "platform/http/HTTPQuery.h"
#include "platform/http/ResolvedPath.h"
#include "wifishare/server/ShareListingCache.h"
#include "wifishare/server/ShareUpload.h"
#include "wifishare/server/ShareZipJobs.h"

class WiFiShare;

class UHTTPConnection : public platform::http::HTTPConnection {
public:
    using Response = std::shared_ptr<platform::http::HTTPResponse>;
    using QueryMap = platform::http::QueryMap;

    // The texts a failed zip job shows (the "error" of the status).
    static constexpr const char* kZipNoSpaceKey = "ZipNoSpace";
    static constexpr const char* kZipFailedKey = "ZipFailed";
    // A zip that failed with less room than this left failed for want of space.
    static constexpr uint64_t kLowSpace = 1024 * 1024;

    UHTTPConnection();
    ~UHTTPConnection() override;

    void setShare(std::weak_ptr<WiFiShare> share) { share_ = std::move(share); }
    std::shared_ptr<WiFiShare> share() const { return share_.lock(); }

    // ---- Hooks of the server ----
    bool supportsMethod(const std::string& method, const std::string& path) override;
    std::shared_ptr<platform::http::HTTPResponse> responseBeforeBody(const std::string& method,
                                                                     const std::string& path) override;
    void prepareForBody(std::optional<uint64_t> size) override;
    bool processBodyData(const uint8_t* data, size_t size) override;
    void finishBody() override;
    std::shared_ptr<platform::http::HTTPResponse> httpResponseForMethod(const std::string& method,
                                                                        const std::string& path) override;
    void prepareResponseHeaders(platform::http::HTTPResponse& response) override;
    void requestCompleted(bool sent) override;
    // "index<prefix>.html", then "index.html" (prefix: "prefix" of the "httpserver" strings table).
    std::vector<std::string> directoryIndexFileNames() const override;
    std::string contentTypeForPath(const std::string& path) const override { return contentTypeOfFile(path); }

    // The Content-Type of a file served to a browser, by its extension, from the fixed table of
    // types; "application/octet-stream" for an unknown one.
    static std::string contentTypeOfFile(const std::string& path);
    // Whether a browser would run script from content of this type (HTML, XHTML, SVG, XML).
    static bool isActiveContentType(const std::string& contentType);
    // "attachment" with the quoted, escaped name for every client and the exact name for those that
    // read filename*.
    static std::string attachmentDisposition(const std::string& name);
    // Whether `guid` is one the notation may echo: 1 to 64 of letters, digits and "-".
    static bool isValidGuid(const std::string& guid);
    // A name a new folder may have: one acceptable for a file (ShareUpload::isAcceptableName) that
    // is more than blanks (the blanks a browser trims from text: spaces, line breaks, no-break and
    // other Unicode spaces).
    static bool isFolderName(const std::string& name);

    // ---- Query ----
    static bool isType(const QueryMap& map, const std::string& type);
    static bool isList(const QueryMap& map) { return isType(map, "list"); }
    bool isSystem() const;
    std::string getGUID() const;
    const std::string& relativePath() const { return request().path; }
    const QueryMap& queryParams() const { return queryParams_; }
    const std::string& guid() const { return guid_; }
    void getParameterGUID();

    // ---- Paths ----
    // The request path resolved under Documents (none when it would leave it).
    std::optional<platform::http::ResolvedPath> folderPath() const;
    // The request path resolved under Application Support.
    std::optional<platform::http::ResolvedPath> iconFullPath() const;
    // The place below Documents the request path names, without its leading "/": the place the
    // resolution reads in it (placeUnderRoot), so that every spelling of one place gives one text
    // ("" for the root, whether "/", "/." or "/.//"). A library album's path (isSystem) is its name,
    // trimmed of "/" at its ends; so is a path the resolution refuses.
    std::string trimmedPath() const;
    // The folder a POST of this request (upload, createdir, delete, zip) acts in: the request path
    // here; a flavour whose paths also name things that are no folder answers where those act.
    virtual std::optional<platform::http::ResolvedPath> actionFolder() const { return folderPath(); }
    // Whether this browser may read or change the item at the Documents-relative real place
    // `relative`: the one access check of every request (hook: a flavour may guard more).
    virtual bool isAccessibleItem(const std::string& relative) const;
    // Whether this browser may change what lies in the place the request path names, `folder` being
    // where its POST acts (actionFolder). The base's places are folders, guarded by their real place
    // (hook: a flavour whose paths name other places guards those as well).
    virtual bool isAccessiblePlace(const platform::http::ResolvedPath& folder) const;
    // Why a POST of this request may not act in `folder` (its actionFolder): 403 where a password
    // this browser has not given guards the place, asked before whether it is there, so that a
    // locked folder does not tell what it holds; 404 when it is no folder; null when it may.
    Response placeRefusal(const std::optional<platform::http::ResolvedPath>& folder) const;

    // ---- Listing (hooks marked) ----
    virtual Response getCurrentList(const QueryMap& map);  // hook
    std::string actionList(const std::optional<std::string>& password, const std::optional<std::string>& guid);
    virtual std::vector<std::string> loadCurrentFileList(const std::string& folder);  // hook
    void loadCurrentFileListToOutPut(std::string& out, const std::vector<std::string>& files, const std::string& folder,
                                     const std::string& tag = "items");
    // The items of `folder` (a folder resolved under Documents: no link on its way) as every
    // browser sees them: names from loadCurrentFileList (or
    // `names`), each looked at once; `watch` is told of the folder before it is read and of each
    // folder in it before that is counted. The server's stop (or the cancel of the job making it)
    // ends it at its next item, and so does counting more than `countBudget` items in its folders
    // (0: no bound): the listing is then not whole.
    ShareListingCache::Listing makeListing(const std::string& folder, ShareListingCache::Watch& watch,
                                           const std::vector<std::string>* names = nullptr, uint64_t countBudget = 0);
    // A folder whose listing is not kept is made on the serving thread only when it holds at most
    // this many items and its folders hold at most kInlineCountedItems together; any other is made
    // apart (a few milliseconds of a serving thread, at most, go to a listing).
    static constexpr size_t kInlineListedItems = 2048;
    static constexpr uint64_t kInlineCountedItems = 65536;
    // A copy of this connection for work apart from it (a listing made on a job): the same flavour
    // and the same request, attached to no client, so that the flavour's hooks run there as here.
    // None without the share.
    std::shared_ptr<UHTTPConnection> detachedCopy() const;
    // Appends the entries array `tag` of a listing of `folder`, with what this browser may see.
    void writeListedItems(std::string& out, const ShareListingCache::Listing& listing, const std::string& folder,
                          const std::string& tag);
    // The same text, shared: a request that lists the same folder at the same address for the same
    // browser, seeing into the same folders, gets the text written for the one before it.
    std::shared_ptr<const std::string> listedItemsText(const ShareListingCache::Listing& listing,
                                                       const std::string& folder, const std::string& tag);
    virtual uint64_t getFileChildsCount(const std::string& folder);  // hook
    // The request path joined with `name`, each component percent-encoded, then "?type=" and
    // "&guid=".
    std::string getURLPath(const std::string& name, const std::string& type) const;
    virtual std::string iconurl(const std::string& path, bool isdir);  // hook
    // Whether iconurl of such an item depends on the browser asking: then it is asked for every
    // listing; else once, when the folder's listing is made (hook: the base's icons are the same
    // for every browser). A file with a lock of its own is asked for each browser whatever this
    // says, and iconurl is asked of it only for a browser that gave its password.
    virtual bool isIconPerBrowser(bool /*isdir*/) const { return false; }  // hook
    // Whether files are listed with their extensions (hook); a folder has none and is listed whole.
    virtual bool isShowFileExtension() const { return true; }
    // The settings part of a listing's head (hook). Its text may depend on the settings, the
    // language, the resources and the archive types on offer, never on the request: a serving
    // thread writes it once and again only when one of those changed (headParts).
    virtual void appendSettingsToOutPut(std::string&) {}
    virtual void loadOther(std::string&) {}                                                         // hook
    virtual Response checkOtherActionForMethod(const std::string& method, const std::string& uri);  // hook

    // ---- Passwords ----
    std::string getCurrentPassword() const;
    // The listing's access check for the folder at real place `relative`.
    bool isSameWithGetList(const std::string& relative, const std::optional<std::string>& password,
                           const std::optional<std::string>& guid);
    std::vector<std::string> getPasswordsFiles(const std::vector<std::string>& files) const;
    bool isSameWithPassword(const std::string& file, const std::optional<std::string>& password);
    bool isSameWithFiles(const std::vector<std::string>& files, const std::optional<std::string>& password);
    // The password gate of delete and zip: a response when the action must not go on.
    Response getDeleteCheckPasswordResponse(const QueryMap& map, const std::vector<std::string>& files);
    std::string getCurrentResonse(bool isSame, bool isSecret, const std::string& detail) const;
    std::string getCurrentResonse(bool isSame, bool isSecret, const std::string& detail, const std::string& dir) const;

    // ---- Actions (hooks marked) ----
    virtual Response getDeleteResponse(const QueryMap& map);  // hook
    std::vector<std::string> getMultipleFiles(const QueryMap& map) const;
    // Each name resolved inside the request's folder (a link as the link itself); names that are
    // not one safe component, that are missing or that would leave the folder are dropped.
    std::vector<std::string> getFilesNameByParameterDict(const QueryMap& map) const;
    // Deletes the items one by one. The server's stop ends it at the next item: false then, the
    // rest left in place.
    [[nodiscard]] bool removeFiles(const std::vector<std::string>& files);
    // Makes the folders the form names; answered 503 when the server's stop ended it first.
    Response getCreateDirResponse(const QueryMap& map);
    // The folders of a "createdir" form: the names it takes, made by makeFolders. False when the
    // server's stop ended it before it was done (hook: a flavour names its folders its own way).
    [[nodiscard]] virtual bool createFolders(const std::vector<std::string>& names);  // hook
    // The most folders one "createdir" request makes. The page asks for one at a time; a form of
    // thousands would hold a serving thread for as long as they take. The names past it are not
    // made, as a refused name is not: the listing that answers shows what was.
    static constexpr size_t kMaxFoldersPerRequest = 100;
    // A test's look at each item a request has done with in turn (its path): each folder
    // makeFolders has made, each item removeFiles has deleted, on the serving thread.
    static void setItemDoneHookForTesting(void (*look)(const std::string& path));
    // ---- Uploads (hook marked) ----
    // Whether the body of this request is an upload: "upload", or a POST without a type.
    bool isUploadRequest() const;
    // Moves a staged file into the folder of the request under a free name ("a 2.txt" when
    // "a.txt" is taken). False, with the reason, when it cannot; the staged file is then dropped.
    [[nodiscard]] virtual bool finishUploadFile(const ShareUpload::StagedFile& file, platform::Error* error);  // hook
    // Places a staged file as finishUploadFile does, on a job: it must use nothing of the connection.
    using Placer = std::function<bool(const ShareUpload::StagedFile& file, platform::Error* error)>;
    // How the files of this request's upload are placed when placing them takes long (an import into
    // the photo library decodes what it imports): by the share's work, the request answered once
    // they are (hook: none, the base moves every file on the serving thread with finishUploadFile).
    virtual Placer uploadPlacedByWork();
    // Why the place of this request does not take an uploaded file of that name (the status, and
    // a text for the browser); none when it does (hook: every folder listing shows every file, and
    // the folder's access was checked before the body, so the base takes all). A refused file
    // fails the request with that answer before anything of it is written.
    virtual std::optional<ShareUpload::Refused> uploadRefusal(const std::string& name) const;  // hook

    // ---- Zip downloads (hooks marked) ----
    virtual Response getZipResponse(const QueryMap& map);  // hook
    // Starts the zip job of this browser for the items `files` (absolute paths in one folder).
    // Busy when too many browsers zip at once.
    ShareZipJobs::Start startZip(const std::vector<std::string>& files);
    // The work of a zip job for `files`: the archive, named after the first item, with entries
    // relative to the folder of the items. It runs on the job's thread, after this object may be
    // gone: it must use nothing of the connection.
    virtual ShareZipJobs::Work zipThread(std::vector<std::string> files);  // hook
    virtual Response getStatusResponse(const QueryMap& map);
    // The status text of this browser's zip job.
    std::string showStatus() const;
    // Cancels this browser's running zip job (a listing, an upload or the page of the same guid).
    void cancelZip();

    // ---- Answers ----
    // The text as UTF-8 in "text/plain; charset=utf-8", not cached.
    static Response setOutputString(std::string text);
    // A file of Documents, Application Support or the page's folder, resolved; null when missing.
    Response fileResponse(const std::string& root, const platform::http::ResolvedPath& resolved) const;
    // Whether the support file at real place `relative` (below Application Support) may be given to
    // this browser: a cached thumbnail or preview of an accessible item, or the browser's own
    // finished zip archive. A missing thumbnail or cover it may be given is queued to be made (the
    // fetch is then answered once it is, ShareThumbnails::whenMade).
    virtual bool isServableSupportFile(const platform::http::ResolvedPath& resolved);

protected:
    // The request's body decoded as UTF-8 and read with the query rule; empty when it is not UTF-8.
    QueryMap bodyParameters() const;
    // Whether `given` opens the password of the Documents-relative path (the sharing password for
    // ""), for this client, throttled per client address and path: wrong ones count against that
    // path, a right one clears its record. A password given while the client must still wait for
    // that path is not looked at, and the request is answered 429 with the wait.
    bool checkPassword(const std::optional<std::string>& given, const std::string& relative);
    // Whether the password of this request opened an item already (a second gate of the same
    // request then asks for its own password instead of counting this one as a wrong guess).
    bool passwordOpened() const { return passwordOpened_; }
    // Whether the body of this request is kept for the response hook.
    bool keepsBody() const;
    // Makes a folder in `folder` (a real folder, resolved) for each of `names` (one safe name each,
    // checked by the caller) under its free name ("a", "a 2", "a 3", ... for names alike, each
    // number tried once), the first kMaxFoldersPerRequest of them. The server's stop ends it at the
    // next folder: false then, the rest not made.
    [[nodiscard]] bool makeFolders(const std::string& folder, const std::vector<std::string>& names);
    std::string documents() const;
    std::shared_ptr<ShareZipJobs> zipJobs() const;

private:
    // The parts of a listing's head that every request shares: the settings part, the text of
    // "detail", and everything from "accesstype" to the title.
    struct HeadParts {
        std::string settings;
        std::string detail;
        std::string rest;
    };
    // This flavour's head parts, as this thread last made them, made again when what they depend
    // on has changed.
    const HeadParts& headParts();
    // The listing text of the folder the request path resolved to (none: refused), in three parts:
    // the entries in the middle (shared with other requests, see listedItemsText).
    struct ListingText {
        std::string head;
        std::shared_ptr<const std::string> items;
        std::string tail;
        // Where `items` is kept, when it is: the whole body is then kept there as well.
        std::shared_ptr<ShareListingCache::Written> written;
        // The folder's items are to be made, or written, apart (with mayWait): the text is not
        // written. Written apart: the listing they are written from.
        bool later = false;
        std::shared_ptr<const ShareListingCache::Listing> listing;
    };
    ListingText listingText(const std::optional<platform::http::ResolvedPath>& folder,
                            const std::optional<std::string>& password, const std::optional<std::string>& guid,
                            bool mayWait = false);
    // The body of `text` in one piece: the one kept with its entries when it joined the same three.
    static std::shared_ptr<const std::string> wholeListing(const ListingText& text);
    // The entries text of `listing` for this request, and where it is kept when it is.
    std::pair<std::shared_ptr<const std::string>, std::shared_ptr<ShareListingCache::Written>> keptItemsText(
        const ShareListingCache::Listing& listing, const std::string& folder, const std::string& tag);
    // The entries of `listing` for this request; `access` tells for each of its folders, in order,
    // whether this browser may see into it.
    void writeItems(std::string& out, const ShareListingCache::Listing& listing, const std::string& folder,
                    const std::string& tag, const std::vector<char>& access);
    // The items of the resolved folder, kept by the server until the folder changes; with
    // `mayWait`, none when they are to be made apart from the serving thread (a large folder).
    std::shared_ptr<const ShareListingCache::Listing> listingOf(const platform::http::ResolvedPath& folder,
                                                                bool mayWait = false);
    // The key the server keeps the listing of `folder` under (each flavour lists its own names and
    // counts: it names the flavour as well), and the folder's identity.
    std::string listingKey(const platform::http::ResolvedPath& folder) const;
    static std::pair<uint64_t, uint64_t> folderIdentity(const platform::http::ResolvedPath& folder);
    // The listing of `map`'s request answered once the items of `folder` are made apart, or, of a
    // large `listing` made already, once its entries are written apart for this browser.
    Response listLater(const platform::http::ResolvedPath& folder, const QueryMap& map,
                       std::shared_ptr<const ShareListingCache::Listing> listing);
    // Which folders of `listing` this browser may see into, in order.
    std::vector<char> folderAccess(const ShareListingCache::Listing& listing) const;
    // What the entries text of a listing depends on for this request, the folders' access given.
    std::string writtenKey(const std::string& tag, const std::vector<char>& access) const;
    // Whether the entries of `listing` are written for this request already (keptItemsText).
    bool isWrittenFor(const ShareListingCache::Listing& listing, const std::string& tag) const;
    // The response hook's work (httpResponseForMethod turns it into 429 when a password was not
    // checked for the throttle).
    Response dispatch(const std::string& method, const std::string& path);
    // The support file of the request path, as it is now; null when it is missing.
    Response supportFileResponse(const std::string& method);
    // Moves the staged files of a finished upload into place; the failure response, if any (or the
    // deferred answer of files the share's work places).
    Response completeUpload(const std::string& method, const std::string& path);
    // Hands the staged files to the share's work, which places them with `placer`; the request is
    // answered once it has, as it would have been at once.
    Response placeUploadLater(Placer placer, const std::string& method, const std::string& path);
    // The response for a failed upload.
    Response uploadFailure() const;
    // The answer to a file uploadRefusal refused: its status, with its text when it has one.
    static Response refusalResponse(const ShareUpload::Refused& refused);
    // Whether the client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const;

    std::weak_ptr<WiFiShare> share_;
    QueryMap queryParams_;
    std::string guid_;
    bool isDownload_ = false;
    std::string downloadName_;
    // The upload of the current request, when it has one.
    std::unique_ptr<ShareUpload> upload_;
    // The zip archive the current request sends whole, deleted once it was sent.
    std::string sentArchive_;
    // The folder whose cover the current request fetches, when it fetches one.
    std::string coverFolder_;
    // The upload announced more than there is room for: its body is read and dropped.
    bool noSpace_ = false;
    // Seconds this client must still wait before a password given in this request is checked.
    double throttledFor_ = 0;
    bool passwordOpened_ = false;
    // What was made apart for the request being answered (listLater): the listing of the folder
    // of `key` and, for a large one, its entries written for this browser.
    struct Prepared {
        std::string key;
        std::shared_ptr<const ShareListingCache::Listing> listing;
        std::shared_ptr<const std::string> items;
        std::shared_ptr<ShareListingCache::Written> written;
    };
    Prepared prepared_;
};
