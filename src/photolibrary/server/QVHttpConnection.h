// QVHttpConnection.h — the photo-album flavour of the Wi-Fi web interface, the connection class
// this application's share server uses.
//
// The root lists the local albums (the folders of Documents) in 'items', then the device's photo
// library in 'sysitems' ("All Photos" first, then its albums) and the local-documents entry in
// 'docitems' (it stands for the archives in the root of Documents, which have their own password).
// A library album ("?isSystem=1", the path is the album's name) lists its pictures and videos,
// which are exported from the library when a browser opens or downloads one ("filesys",
// "downloadtempsys"). An album and the folders inside it list (and count) their folders, pictures
// and videos, as their grids show them; any other folder everything in it, as its list in the
// application shows it. Uploads of pictures and videos land in the album shown (the default album at
// the root, the library album shown through an import); archives land in the root of Documents,
// where the local documents list them, and so only from a browser that has their access (403
// otherwise, wherever the archive was sent). A file of any other type is refused before anything
// of it is written, with a text that names the types uploads may have: no listing would ever show
// it.
// Delete and zip take mixed selections: the page posts the 'url' of each chosen entry under a key
// that begins with the name of the array it came from ("items", "sysitems", "docitems").
//
// Access: the sharing password guards the library as it guards Documents (listings, exports,
// imports, deletes and zips of library items), and the local-documents password guards every
// archive in the root of Documents, for every request that reads or changes one, and every write
// sent from the local-documents entry (a folder, an upload, a delete or a zip), wherever it would
// land; an archive with a lock of its own (a zip of a locked album) asks that one after theirs,
// also where a zip of the whole entry holds it. A picture or video sent to the root lands in the
// default album only for a browser that opened its lock. Exports for a
// browser are made in a scratch folder of their own and never outlive their request; the library
// exports of a zip live in the job's folder and go when the archive is written.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "photolibrary/server/AlbumItems.h"
#include "platform/photos/values/Asset.h"
#include "wifishare/server/UHTTPConnection.h"

class QVHttpConnection : public UHTTPConnection {
public:
    using Album = platform::photos::AssetCollection;
    using Asset = platform::photos::Asset;

    // The listing's section keys and the pseudo path of the local-documents entry.
    static constexpr const char* kLocalPhotoKey = "PhotoZelto_Local_Photo";
    static constexpr const char* kSystemPhotoKey = "PhotoZelto_System_Photo";
    static constexpr const char* kLocalDocumentKey = AlbumItems::kLocalDocumentKey;
    // The text of an upload refused for its type ("%@" the name, then "%@" the types).
    static constexpr const char* kUploadTypeRefusedKey = "UploadTypeRefused";

    // Whether the name's extension is one of the pictures and videos the albums take
    // (USupportFile::albumMediaExtension).
    static bool isMediaName(const std::string& name);
    // The text of an upload refused for its type: the file's name and the types uploads may have
    // (UAudioCommonUtil::supportFileTypesAndArchiveType: the archives land among the local
    // documents, the pictures and videos in an album or the library; a file of any other type
    // would land where no listing shows it).
    static std::string uploadRefusalText(const std::string& name);

    // A library album of the list: none stands for the whole library ("All Photos").
    struct LibraryAlbum {
        std::optional<Album> album;
        std::string name;
    };
    // "All Photos" (localized), then the device's albums.
    static std::vector<LibraryAlbum> getSystemLibrary();
    // The album of that name (case ignored); none when no album has it.
    static std::optional<LibraryAlbum> findLibraryAlbum(const std::string& name);

    // What a delete or zip body chose.
    struct Selection {
        std::vector<std::string> files;      // items: files and folders below Documents
        std::vector<Asset> assets;           // sysitems inside a library album
        std::vector<std::string> documents;  // docitems: archives in the root of Documents
        std::vector<LibraryAlbum> albums;    // sysitems elsewhere: whole library albums
        // The local-documents entry itself: it holds nothing of its own. A zip takes every archive
        // it stands for (addEntryArchives); a delete removes none of them.
        bool documentsEntry = false;
        bool empty() const {
            return files.empty() && assets.empty() && documents.empty() && albums.empty() && !documentsEntry;
        }
    };
    Selection parserParameters(const QueryMap& body) const;
    // The archives of the root that a chosen local-documents entry stands for, added to the
    // selection's documents in its place.
    void addEntryArchives(Selection& s) const;

    // ---- Hooks ----
    Response getCurrentList(const QueryMap& map) override;
    std::vector<std::string> loadCurrentFileList(const std::string& folder) override;
    uint64_t getFileChildsCount(const std::string& folder) override;
    std::string iconurl(const std::string& path, bool isdir) override;
    // A locked album's cover goes only to a browser that opened it.
    bool isIconPerBrowser(bool isdir) const override { return isdir; }
    bool isShowFileExtension() const override { return false; }
    void appendSettingsToOutPut(std::string& out) override;
    void loadOther(std::string& out) override;
    Response checkOtherActionForMethod(const std::string& method, const std::string& uri) override;
    std::optional<platform::http::ResolvedPath> actionFolder() const override;
    bool isAccessiblePlace(const platform::http::ResolvedPath& folder) const override;
    bool isServableSupportFile(const platform::http::ResolvedPath& resolved) override;
    [[nodiscard]] bool createFolders(const std::vector<std::string>& names) override;
    bool finishUploadFile(const ShareUpload::StagedFile& file, platform::Error* error) override;
    // Uploads into a library album are placed by the share's work (an import decodes what it imports).
    Placer uploadPlacedByWork() override;
    std::optional<ShareUpload::Refused> uploadRefusal(const std::string& name) const override;
    Response getDeleteResponse(const QueryMap& map) override;
    Response getZipResponse(const QueryMap& map) override;

    // The library album listing of the request path.
    std::string actionSystemPhotoList(const LibraryAlbum& album);

    // Whether the request path names the root, the local-documents entry (the place it names,
    // however spelled: trimmedPath).
    bool isRootPath() const { return !isSystem() && trimmedPath().empty(); }
    bool isLocalDocumentPath() const { return !isSystem() && trimmedPath() == kLocalDocumentKey; }

private:
    void loadSystemPhotoGroupToOutput(std::string& out);
    void loadLocalDocumentToOutput(std::string& out);
    void loadLocalDocumentChildToOutput(std::string& out, const std::vector<std::string>& names);
    // The library thumbnail of a pseudo path, as a "supportfile" address.
    static std::string sysiconurl(const std::string& pseudoPath);
    // Places an uploaded file that is no album's: an archive or another file into the root of
    // Documents (when `documentsOpen`: the local documents' password does not stop this browser),
    // a picture or video into the photo library's album `libraryAlbum`. Uses nothing of a
    // connection (the share's work runs it).
    static bool placeInLibraryOrDocuments(const std::optional<std::string>& libraryAlbum, bool documentsOpen,
                                          const std::string& docs, const ShareUpload::StagedFile& file,
                                          platform::Error* error);
    // Whether a picture or video sent with this request lands in the default album: its place
    // resolves to the root of Documents (the root however spelled, and the local documents, which
    // act there).
    bool landsInDefaultAlbum() const;
    // Whether this browser has opened every lock on the album a picture or video sent here lands
    // in: the default album where landsInDefaultAlbum, the place itself elsewhere (asked as the
    // place).
    bool landingPlaceIsOpen() const;
    // Answers "filesys" / "downloadtempsys": the item exported by the share's work, answered once
    // it is.
    Response exportedItemResponse(bool download);
    // Deletes the library items once the device's user allows it, asked by the share's work;
    // answered then with the album's listing (503 when too many questions wait already).
    Response deleteFromLibrary(const QueryMap& map, const std::vector<Asset>& assets);
    // The local-documents password gate of delete and zip: a response when it is locked for this
    // browser and the query's password does not open it.
    Response localDocumentGate(const QueryMap& map);
    // The password gate on the archives' own locks (a zip of a locked album carries one), asked
    // after the local documents': a response when one of them is locked for this browser and the
    // query's password does not open it.
    Response documentsOwnGate(const QueryMap& map, const std::vector<std::string>& documents);
    // Posts the browser's folder-change notification on the main thread; the changes told while one
    // hand-off to the main loop waits are posted with it, each parent once (a burst of uploads from
    // any number of clients reloads a listing once, not once an upload).
    static void postParentChange(const std::string& relative);
};
