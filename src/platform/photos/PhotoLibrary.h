// PhotoLibrary.h — the device's photo library as this device keeps it: the asset files and an
// SQLite index in device/PhotoLibrary/ of the container.
//
// The index runs in WAL mode; every change is one transaction, and an asset's file is complete on
// disk before its row is committed (and removed only after its row is gone), so a process killed
// at any moment leaves a library whose every indexed asset has its file. Files left without a row
// by such a kill are swept when the library is next opened by the only process using it.
//
// Fetches, image requests and changes follow the platform's rules: without authorization every
// fetch is empty and every change fails. Access and deletions are asked of the user through the
// questions the screens give the library (PhotoLibraryQuestions: the program's alerts, answered by a
// test or the console); a deletion blocks the calling thread until answered, holding no lock of the
// library meanwhile.
// Thread-safe; one library object per folder and process.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Mutex.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/values/Asset.h"
#include "platform/photos/values/PhotoLibraryChange.h"
#include "platform/photos/values/PhotoLibraryQuestions.h"

struct sqlite3;

namespace platform::photos {

class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
public:
    static constexpr const char* kErrorDomain = "PHPhotosErrorDomain";
    enum ErrorCode : int64_t {
        kErrorUserCancelled = 3072,    // the user refused the deletion
        kErrorInvalidResource = 3300,  // a file that is no picture or video, or cannot be stored
        kErrorNotAllowed = 3301,       // an album that does not accept content, a missing asset
        kErrorAccessDenied = 3311,     // the application is not authorized
        kErrorIndex = 3302,            // the index could not be written
    };
    // Posted on the changing thread after every change that was applied; its object is the
    // PhotoLibraryChange that says what changed.
    static constexpr const char* kDidChangeNotification = "PHPhotoLibraryDidChangeNotification";
    // The tag of the deletion confirmation alert.
    static constexpr int64_t kDeleteConfirmationTag = 0x50484454;
    // The titles of the built-in smart albums.
    static constexpr const char* kAllPhotosTitle = "Camera Roll";
    static constexpr const char* kVideosTitle = "Videos";

    // The library of the open container (device/PhotoLibrary), opened on first use and again when
    // another container is opened; null without a container or when the index cannot be opened.
    static std::shared_ptr<PhotoLibrary> shared();
    // Opens (creating it) the library kept in `folder`; null on failure.
    static std::shared_ptr<PhotoLibrary> open(const std::filesystem::path& folder);
    ~PhotoLibrary();
    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // ---- Authorization (kept in the index, as the device remembers the user's answer) ----

    AuthorizationStatus authorizationStatus() const;
    // The device's settings screen: changes the answer directly.
    void setAuthorizationStatus(AuthorizationStatus status);
    // Asks the user once (the questions given to setQuestions) while the status is not determined;
    // `handler` gets the status on the main thread, later, in every case: with nobody to ask, the
    // status not determined.
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler);
    bool isAuthorized() const { return authorizationStatus() == AuthorizationStatus::Authorized; }

    // ---- Fetches (empty without authorization) ----

    // The assets of the whole library.
    std::vector<Asset> fetchAssets(const FetchOptions& options = {}) const;
    // The assets of an album, smart album (by its rule) or folder (none).
    std::vector<Asset> fetchAssetsInCollection(const AssetCollection& collection,
                                               const FetchOptions& options = {}) const;
    // The assets with these identifiers, in the order given; missing ones are skipped.
    std::vector<Asset> fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers) const;
    std::optional<Asset> assetWithLocalIdentifier(const std::string& identifier) const;
    // How many assets the collection (or, for null, the library) holds of these media types.
    size_t countOfAssets(const AssetCollection* collection, const std::set<MediaType>& mediaTypes = {}) const;
    // Collections of a type (and subtype; Any for all), in the order they were made.
    std::vector<AssetCollection> fetchAssetCollections(CollectionType type,
                                                       CollectionSubtype subtype = CollectionSubtype::Any) const;
    // The user albums and folders that are in no folder, in the order they were made.
    std::vector<AssetCollection> fetchTopLevelUserCollections() const;
    // The albums in a folder.
    std::vector<AssetCollection> fetchCollectionsInFolder(const AssetCollection& folder) const;
    std::optional<AssetCollection> collectionWithLocalIdentifier(const std::string& identifier) const;
    // The first user album titled `title` ignoring case.
    std::optional<AssetCollection> albumWithTitle(const std::string& title) const;
    // The album's key asset: its first one in its own order; none when empty.
    std::optional<Asset> keyAsset(const AssetCollection& collection) const;

    // ---- Changes ----

    // Who puts the library's questions to a person (the program's alerts when it runs with a
    // console). Without one nobody is asked: access stays not determined, and a deletion is refused
    // at once, as "Don't Allow" refuses it, the log saying so the first time. Process-wide.
    static void setQuestions(std::shared_ptr<PhotoLibraryQuestions> questions);

    // Runs `changes` to fill a request and applies it all in one transaction; false (with the
    // reason in `error`) when anything of it could not be done, and then nothing changed.
    [[nodiscard]] bool performChangesAndWait(const std::function<void(ChangeRequest&)>& changes,
                                             Error* error = nullptr);

    // ---- Filling the library from the device owner's files (the --import-photos command) ----

    struct ImportResult {
        size_t imported = 0;
        size_t failed = 0;
        size_t skipped = 0;           // imported before: the library holds an asset of that source
        size_t total = 0;             // the pictures and videos found
        bool stopped = false;         // asked to stop before every file was done
        std::string albumIdentifier;  // "" without an album
    };
    enum class ImportOutcome { Imported, Refused, Skipped };
    using ImportProgress = std::function<void(const std::string& file, ImportOutcome outcome)>;
    // Imports every picture and video below `folder` (by name, at every depth), one change per
    // file, into the album titled `albumName` (made when missing; none when empty). Needs no
    // authorization: the owner fills the device. A file of the same source as an asset the
    // library holds (the same name, size and modification time: imported by an earlier run,
    // stopped or not) is skipped, so that running it again imports each file once; as many files
    // alike as there are such assets are skipped. A skipped file's asset is put into the album when
    // it is not in it yet. `progress` hears of each file with its outcome;
    // `shouldStop`, asked before each file, ends the import there (what was imported stays).
    ImportResult importFolder(const std::string& folder, const std::string& albumName,
                              const ImportProgress& progress = {}, const std::function<bool()>& shouldStop = {});
    // The same for the shared library.
    static ImportResult importFolderToShared(const std::string& folder, const std::string& albumName,
                                             const ImportProgress& progress = {},
                                             const std::function<bool()>& shouldStop = {});

    // ---- Helpers ----

    // A user's name made into one safe file name: no "/", NUL or control characters, not "."
    // or "..", not empty ("Untitled"), at most 255 bytes (cut at a character boundary).
    static std::string sanitizedFileName(const std::string& name);
    // The extensions the library takes as pictures, respectively as videos (lower case).
    static const std::set<std::string>& imageExtensions();
    static const std::set<std::string>& videoExtensions();

    // Checks the index against the files: every indexed asset has its file (and poster); answers
    // the identifiers of those that do not. For tests and repair.
    std::vector<std::string> verifyIntegrity() const;

private:
    explicit PhotoLibrary(std::filesystem::path folder);
    [[nodiscard]] bool openIndex();
    void sweepOrphans();
    [[nodiscard]] bool apply(ChangeRequest& request, bool checkAuthorization, Error* error);
    bool confirmDeletion(size_t count, bool videosOnly, bool picturesOnly);
    static std::shared_ptr<PhotoLibraryQuestions> questions();
    // The application's name as the questions give it: in quotes, or `otherwise`.
    static std::string applicationName(const std::string& otherwise);
    // The modification time of a file, in seconds since 1970: the creation date of an asset made
    // from it. 0 when it cannot be read.
    static double sourceDate(const std::string& path);
    // The assets the library holds of each source (stored name, size and creation date), those in
    // the album `albumIdentifier` last.
    using Source = std::tuple<std::string, uint64_t, double>;
    struct HeldAsset {
        std::string identifier;
        bool inAlbum = false;
    };
    std::map<Source, std::vector<HeldAsset>> importedSources(const std::string& albumIdentifier) const;
    std::string metaValue(const std::string& key) const;
    void setMetaValue(const std::string& key, const std::string& value);

    std::filesystem::path folder_;
    sqlite3* db_ PZ_GUARDED_BY(dbMutex_) = nullptr;
    FileDescriptor lockFd_;
    mutable Mutex dbMutex_;    // every use of db_
    Mutex changeMutex_;        // one change at a time (a deletion's question is put before it is taken)
    Mutex authMutex_;          // authAsking_, authWaiting_
    bool authAsking_ = false;  // the access question is up, unanswered
    std::vector<std::function<void(AuthorizationStatus)>> authWaiting_ PZ_GUARDED_BY(authMutex_);
};

}  // namespace platform::photos
