/*
 * Opens the photo library's SQLite index in a folder, keeps the user's answer about access in it,
 * and turns fetches into SELECT statements. openIndex() must succeed before anything else uses the
 * object, which open() ensures. A fetch first checks authorization, then takes dbMutex_, finds the
 * collection's row if one is named, joins fixed pieces of SQL and binds the values as parameters.
 * The question about access goes to an asker shared by the whole process, and its answer is stored
 * before the waiting handlers hear it.
 */
#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibraryIndex.h"

namespace {
constexpr const char* kLogClass = "PhotoLibrary";
}  // namespace

namespace fs = std::filesystem;

namespace platform::photos {

using namespace index;

namespace {

Mutex gSharedMutex;
std::shared_ptr<PhotoLibrary> gShared PZ_GUARDED_BY(gSharedMutex);

Mutex gQuestionsMutex;
std::shared_ptr<PhotoLibraryQuestions> gQuestions PZ_GUARDED_BY(gQuestionsMutex);
// Set at the first request that finds nobody to ask, so the warning is logged once per process,
// however many requests follow.
std::atomic<bool> gToldNobodyAskedAccess{false};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

PhotoLibrary::PhotoLibrary(fs::path folder) : folder_(std::move(folder)) {}

PhotoLibrary::~PhotoLibrary() {
    // db_ is still null when openIndex() stopped at the folders. SQLite may hand out a handle even
    // when opening fails, and that one is closed here too.
    if (db_) sqlite3_close_v2(db_);
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::open(const fs::path& folder) {
    std::shared_ptr<PhotoLibrary> lib(new PhotoLibrary(folder));
    if (!lib->openIndex()) return nullptr;
    return lib;
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() {
    if (!Container::isOpen()) return nullptr;
    const fs::path folder = Container::device() / "PhotoLibrary";
    // Held across open(), so threads asking at the same time wait for one library instead of each
    // opening their own.
    MutexLock lock(gSharedMutex);
    // A container with another device folder gets a new library, while holders of the old one keep
    // it alive through their own pointer. A failed open leaves gShared null, so the next call
    // tries again.
    if (!gShared || gShared->folder() != folder) gShared = open(folder);
    return gShared;
}

bool PhotoLibrary::openIndex() {
    std::error_code ec;
    fs::create_directories(folder_ / kAssetsFolder, ec);
    fs::create_directories(folder_ / kPostersFolder, ec);
    if (ec) return false;
    // Every process using the library holds a shared lock on it; the one that finds itself alone
    // may sweep files left behind by a process that was killed.
    lockFd_ = FileDescriptor::open((folder_ / "lock").string(), O_RDWR | O_CREAT, 0644);
    // Granted only when nobody else holds a lock on the file; another PhotoLibrary on this folder
    // in the same process counts too, since it opens the file itself. Without a lock file the
    // library still opens, but nothing is swept.
    const bool alone = lockFd_ && ::flock(lockFd_.get(), LOCK_EX | LOCK_NB) == 0;

    // Not shared yet, but every use of the handle is under its lock, this one too.
    MutexLock lock(dbMutex_);
    const std::string path = (folder_ / kIndexName).string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        PZ_LOG_ERROR(kLogClass, __func__, "cannot open {}: {}", path, db_ ? sqlite3_errmsg(db_) : "?");
        return false;
    }
    // Statements that meet another process's lock retry for up to 10 seconds before they fail as
    // busy. Set before the first statement, as that one may already have to wait.
    sqlite3_busy_timeout(db_, 10000);
    bool ok = SqliteStatement::exec(db_, "PRAGMA journal_mode=WAL;") &&
              SqliteStatement::exec(db_, "PRAGMA synchronous=NORMAL;") &&
              SqliteStatement::exec(db_, "PRAGMA foreign_keys=ON;") && SqliteStatement::exec(db_, "BEGIN IMMEDIATE;");
    if (ok) {
        ok = SqliteStatement::exec(db_, kSchema);
        // The smart albums every device has.
        const std::pair<CollectionSubtype, const char*> smart[] = {
            {CollectionSubtype::SmartAlbumUserLibrary, kAllPhotosTitle},
            {CollectionSubtype::SmartAlbumVideos, kVideosTitle},
        };
        for (auto [subtype, title] : smart) {
            SqliteStatement st(
                db_, "INSERT OR IGNORE INTO collections(local_id, title, type, subtype, can_add) VALUES(?,?,?,?,0)");
            // The identifier is built from the subtype, so it is the same at each open and OR
            // IGNORE can pass over a row already there. After one failure the remaining inserts
            // are skipped.
            ok = ok && st.bind(1, std::string("SMART-") + std::to_string(int(subtype)))
                           .bind(2, std::string(title))
                           .bind(3, int64_t(CollectionType::SmartAlbum))
                           .bind(4, int64_t(subtype))
                           .run();
        }
        // Schema and smart albums are kept together or not at all. The final "&& ok" stops a
        // successful ROLLBACK from counting as a successful open.
        ok = SqliteStatement::exec(db_, ok ? "COMMIT;" : "ROLLBACK;") && ok;
    }
    // Given up before the sweep, because sweepOrphans() takes dbMutex_ itself.
    lock.unlock();
    if (!ok) return false;
    if (alone) sweepOrphans();
    // Turns this process's exclusive lock into a shared one. A process that was not alone blocks
    // here while another still holds the exclusive lock for its sweep, so it cannot start adding
    // files that the sweep would take for orphans.
    if (lockFd_) ::flock(lockFd_.get(), LOCK_SH);
    return true;
}

// Compares the names in the two folders with the identifiers in the index. It must run under the
// exclusive lock taken in openIndex(): another process may have written a file whose row is not
// committed yet.
void PhotoLibrary::sweepOrphans() {
    std::set<std::string> assetIds;
    {
        MutexLock lock(dbMutex_);
        SqliteStatement st(db_, "SELECT local_id FROM assets");
        while (st.step()) assetIds.insert(st.text(0));
    }
    std::error_code ec;
    size_t removed = 0;
    for (const char* sub : {kAssetsFolder, kPostersFolder}) {
        // Collected first and removed after the loop, since whether a directory iterator sees
        // changes made during the walk is unspecified.
        std::vector<fs::path> doomed;
        for (auto it = fs::directory_iterator(folder_ / sub, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            // An entry of the assets folder is named by the bare identifier, a poster by the
            // identifier plus an extension, so "X.ext" is looked up as "X".
            if (std::string(sub) == kPostersFolder) name = it->path().stem().string();
            if (!assetIds.count(name)) doomed.push_back(it->path());
        }
        for (auto& p : doomed) removed += fs::remove_all(p, ec) > 0;
    }
    if (removed) PZ_LOG(kLogClass, __func__, "removed {} files without an index entry", removed);
}

// ---------------------------------------------------------------------------------------------
// Authorization

std::string PhotoLibrary::metaValue(const std::string& key) const {
    MutexLock lock(dbMutex_);
    SqliteStatement st(db_, "SELECT value FROM meta WHERE key = ?");
    st.bind(1, key);
    // A missing key and a stored empty string look the same to the caller.
    return st.step() ? st.text(0) : std::string();
}

void PhotoLibrary::setMetaValue(const std::string& key, const std::string& value) {
    MutexLock lock(dbMutex_);
    SqliteStatement st(
        db_, "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    // Asked again at the next launch when it could not be kept; the log says so.
    if (!st.bind(1, key).bind(2, value).run()) PZ_LOG_WARN(kLogClass, __func__, "{} not stored", key);
}

AuthorizationStatus PhotoLibrary::authorizationStatus() const {
    const std::string v = metaValue("authorization");
    if (v == "3") return AuthorizationStatus::Authorized;
    if (v == "2") return AuthorizationStatus::Denied;
    if (v == "1") return AuthorizationStatus::Restricted;
    // Covers a value never stored as well as text that is none of the three digits; either way
    // requestAuthorization() will put the question to the user.
    return AuthorizationStatus::NotDetermined;
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
    // Writes the enumerator's number, which authorizationStatus() compares as text. Changing the
    // numbering would change the meaning of answers already stored.
    setMetaValue("authorization", std::to_string(int(status)));
}

void PhotoLibrary::setQuestions(std::shared_ptr<PhotoLibraryQuestions> questions) {
    MutexLock lock(gQuestionsMutex);
    gQuestions = std::move(questions);
}

std::shared_ptr<PhotoLibraryQuestions> PhotoLibrary::questions() {
    MutexLock lock(gQuestionsMutex);
    // Hands out a shared pointer, so an asker replaced by setQuestions() meanwhile stays alive
    // until its caller is done.
    return gQuestions;
}

// Puts a name found in the bundle between curly quotes; `otherwise` comes back as given, without
// quotes.
std::string PhotoLibrary::applicationName(const std::string& otherwise) {
    if (auto name = Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName").stringValue();
        name && !name->empty())
        return "\u201C" + *name + "\u201D";
    return otherwise;
}

// Answers from the stored status when there is one; otherwise queues the handler and asks. An
// empty handler is allowed on each path: it still brings up the question but is skipped when the
// answer comes.
void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    const AuthorizationStatus status = authorizationStatus();
    if (status != AuthorizationStatus::NotDetermined) {
        if (handler) performOnMain([handler, status] { handler(status); }, false);
        return;
    }
    auto asker = questions();
    if (!asker) {
        // Nobody could ever answer: the caller hears at once that nothing was decided.
        if (!gToldNobodyAskedAccess.exchange(true))
            PZ_LOG_WARN(kLogClass, __func__, "photo-library access is not asked: nobody to ask");
        if (handler) performOnMain([handler] { handler(AuthorizationStatus::NotDetermined); }, false);
        return;
    }
    {
        // One question at a time: a second request while the user has not answered yet waits for
        // the same answer instead of stacking a second identical question.
        MutexLock lock(authMutex_);
        authWaiting_.push_back(std::move(handler));
        // The handler is already queued, so the answer to the question now open will reach it too.
        if (authAsking_) return;
        authAsking_ = true;
    }
    // The asker may keep the answer closure for long; a weak pointer keeps it from holding the
    // library open. If the library has gone by then, the answer is dropped and the queued handlers
    // are not called.
    std::weak_ptr<PhotoLibrary> weak = weak_from_this();
    auto answer = [weak](bool allowed) {
        auto lib = weak.lock();
        if (!lib) return;
        const AuthorizationStatus s = allowed ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        // Stored before the flag is cleared, so a request coming after the handlers have been
        // taken finds the decision instead of asking again. The handlers hear the user's answer
        // even when storing it failed.
        lib->setAuthorizationStatus(s);
        std::vector<std::function<void(AuthorizationStatus)>> waiting;
        {
            MutexLock lock(lib->authMutex_);
            // Taking the list and clearing the flag under one lock leaves no moment in which a
            // handler could join a question already answered.
            waiting.swap(lib->authWaiting_);
            lib->authAsking_ = false;
        }
        // Called without authMutex_, so a handler may call requestAuthorization() again. They run
        // on whatever thread the asker answers on, not through performOnMain().
        for (auto& h : waiting)
            if (h) h(s);
    };
    // Called after authMutex_ is released, because an asker that answers at once runs the closure
    // here, and the closure takes that lock.
    asker->ask({PhotoLibraryQuestion::Kind::Access,
                applicationName("This application") + " Would Like to Access Your Photos", "Don't Allow", "OK", 0},
               answer);
}

// ---------------------------------------------------------------------------------------------
// Fetches

namespace {

// The FROM and WHERE part (with its integer parameters) that selects a collection's assets, and
// the collection's own order; none for a collection that holds no assets (a folder).
struct AssetScope {
    // Always ends in a WHERE condition, if need be "WHERE 1", so that filterClause() can append
    // its " AND ..." without looking at it.
    std::string from;
    // In the order of the question marks in `from`; what callers append to the SQL must add its
    // values after these.
    std::vector<int64_t> params;
    std::string ownOrder;
};

// A null row stands for the whole library, with the same scope as the user-library smart album.
// Albums go through the members table and sort by position there, with the asset id settling equal
// positions. A smart album of another subtype has no scope, just like a folder.
std::optional<AssetScope> scopeOf(const CollectionRow* row) {
    if (!row) return AssetScope{"FROM assets a WHERE 1", {}, "a.id"};
    if (row->type == CollectionType::Album)
        return AssetScope{
            "FROM assets a JOIN members m ON m.asset = a.id WHERE m.collection = ?", {row->id}, "m.position, a.id"};
    if (row->type == CollectionType::SmartAlbum) {
        if (row->subtype == CollectionSubtype::SmartAlbumVideos)
            return AssetScope{"FROM assets a WHERE a.media_type = ?", {int64_t(MediaType::Video)}, "a.id"};
        if (row->subtype == CollectionSubtype::SmartAlbumUserLibrary)
            return AssetScope{"FROM assets a WHERE 1", {}, "a.id"};
    }
    return std::nullopt;
}

std::string filterClause(const std::set<MediaType>& types, std::vector<int64_t>& params) {
    // No types means no restriction, not an empty result.
    if (types.empty()) return {};
    std::string clause = " AND a.media_type IN (";
    bool first = true;
    for (MediaType t : types) {
        clause += first ? "?" : ",?";
        first = false;
        params.push_back(int64_t(t));
    }
    return clause + ")";
}

}  // namespace

std::vector<Asset> PhotoLibrary::fetchAssets(const FetchOptions& options) const {
    // A collection with an empty identifier is how fetchAssetsInCollection() is told to take the
    // whole library.
    AssetCollection none;
    return fetchAssetsInCollection(none, options);
}

std::vector<Asset> PhotoLibrary::fetchAssetsInCollection(const AssetCollection& collection,
                                                         const FetchOptions& options) const {
    if (!isAuthorized()) return {};
    MutexLock lock(dbMutex_);
    std::optional<CollectionRow> row;
    if (!collection.localIdentifier.empty()) {
        row = collectionRow(db_, collection.localIdentifier);
        // An identifier the index does not know gives an empty result rather than falling back to
        // the whole library.
        if (!row) return {};
    }
    auto scope = scopeOf(row ? &*row : nullptr);
    if (!scope) return {};
    std::vector<int64_t> params = scope->params;
    std::string sql =
        std::string("SELECT ") + kAssetColumns + " " + scope->from + filterClause(options.mediaTypes, params);
    switch (options.sort) {
        case FetchOptions::Sort::CreationDateAscending:
            // The id settles equal dates and runs in the same direction as the date, so the
            // descending order is the ascending one reversed.
            sql += " ORDER BY a.creation_date ASC, a.id ASC";
            break;
        case FetchOptions::Sort::CreationDateDescending:
            sql += " ORDER BY a.creation_date DESC, a.id DESC";
            break;
        case FetchOptions::Sort::None:
            sql += " ORDER BY " + scope->ownOrder;
            break;
    }
    // Zero or a negative limit means no limit.
    if (options.fetchLimit > 0) {
        sql += " LIMIT ?";
        params.push_back(int64_t(options.fetchLimit));
    }
    SqliteStatement st(db_, sql.c_str());
    // Parameters count from 1, in the order they stand in the SQL. For album row 7, two media
    // types and a limit of 5, params holds 7, the two types and 5, bound to 1 through 4.
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    std::vector<Asset> out;
    while (st.step()) out.push_back(readAsset(st, folder_));
    return out;
}

std::vector<Asset> PhotoLibrary::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers) const {
    std::vector<Asset> out;
    if (!isAuthorized()) return out;
    MutexLock lock(dbMutex_);
    // One lookup per identifier keeps the caller's order and repeats. Unknown identifiers are left
    // out, so the result can be shorter than the request and its positions need not match.
    for (const auto& id : identifiers) {
        SqliteStatement one(db_,
                            (std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.local_id = ?").c_str());
        one.bind(1, id);
        if (one.step()) out.push_back(readAsset(one, folder_));
    }
    return out;
}

std::optional<Asset> PhotoLibrary::assetWithLocalIdentifier(const std::string& identifier) const {
    auto found = fetchAssetsWithLocalIdentifiers({identifier});
    if (found.empty()) return std::nullopt;
    return found.front();
}

size_t PhotoLibrary::countOfAssets(const AssetCollection* collection, const std::set<MediaType>& mediaTypes) const {
    if (!isAuthorized()) return 0;
    MutexLock lock(dbMutex_);
    std::optional<CollectionRow> row;
    // Here a null pointer asks for the whole library; an empty identifier is looked up like any
    // other, unlike in fetchAssetsInCollection().
    if (collection) {
        row = collectionRow(db_, collection->localIdentifier);
        if (!row) return 0;
    }
    auto scope = scopeOf(row ? &*row : nullptr);
    if (!scope) return 0;
    std::vector<int64_t> params = scope->params;
    const std::string sql = "SELECT COUNT(*) " + scope->from + filterClause(mediaTypes, params);
    SqliteStatement st(db_, sql.c_str());
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    return st.step() ? size_t(st.integer(0)) : 0;
}

std::vector<AssetCollection> PhotoLibrary::fetchAssetCollections(CollectionType type, CollectionSubtype subtype) const {
    std::vector<AssetCollection> out;
    if (!isAuthorized()) return out;
    MutexLock lock(dbMutex_);
    const bool any = subtype == CollectionSubtype::Any;
    const std::string sql = std::string("SELECT ") + kCollectionColumns + " FROM collections c WHERE c.type = ?" +
                            (any ? "" : " AND c.subtype = ?") + " ORDER BY c.id";
    SqliteStatement st(db_, sql.c_str());
    st.bind(1, int64_t(type));
    // Bound only when the clause was added: with Any the statement has a single parameter.
    if (!any) st.bind(2, int64_t(subtype));
    while (st.step()) out.push_back(readCollection(st));
    return out;
}

std::vector<AssetCollection> PhotoLibrary::fetchTopLevelUserCollections() const {
    std::vector<AssetCollection> out;
    if (!isAuthorized()) return out;
    MutexLock lock(dbMutex_);
    SqliteStatement st(db_, (std::string("SELECT ") + kCollectionColumns +
                             " FROM collections c WHERE c.type IN (?, ?) AND c.parent IS NULL ORDER BY c.id")
                                .c_str());
    st.bind(1, int64_t(CollectionType::Album)).bind(2, int64_t(CollectionType::Folder));
    while (st.step()) out.push_back(readCollection(st));
    return out;
}

std::vector<AssetCollection> PhotoLibrary::fetchCollectionsInFolder(const AssetCollection& folder) const {
    std::vector<AssetCollection> out;
    if (!isAuthorized()) return out;
    MutexLock lock(dbMutex_);
    // Gives the direct children only; a folder inside this one is listed but not entered. An
    // unknown identifier joins with nothing and gives an empty list.
    SqliteStatement st(db_,
                       (std::string("SELECT ") + kCollectionColumns +
                        " FROM collections c JOIN collections f ON c.parent = f.id WHERE f.local_id = ? ORDER BY c.id")
                           .c_str());
    st.bind(1, folder.localIdentifier);
    while (st.step()) out.push_back(readCollection(st));
    return out;
}

std::optional<AssetCollection> PhotoLibrary::collectionWithLocalIdentifier(const std::string& identifier) const {
    if (!isAuthorized()) return std::nullopt;
    MutexLock lock(dbMutex_);
    SqliteStatement st(
        db_, (std::string("SELECT ") + kCollectionColumns + " FROM collections c WHERE c.local_id = ?").c_str());
    st.bind(1, identifier);
    if (!st.step()) return std::nullopt;
    return readCollection(st);
}

std::optional<AssetCollection> PhotoLibrary::albumWithTitle(const std::string& title) const {
    if (!isAuthorized()) return std::nullopt;
    MutexLock lock(dbMutex_);
    // NOCASE folds ASCII letters only: "Trip" finds "TRIP", but "É" does not find "é". Among
    // albums of the same title the lowest row id wins, and albums inside folders are searched too.
    SqliteStatement st(db_,
                       (std::string("SELECT ") + kCollectionColumns +
                        " FROM collections c WHERE c.type = ? AND c.title = ? COLLATE NOCASE ORDER BY c.id LIMIT 1")
                           .c_str());
    st.bind(1, int64_t(CollectionType::Album)).bind(2, title);
    if (!st.step()) return std::nullopt;
    return readCollection(st);
}

std::optional<Asset> PhotoLibrary::keyAsset(const AssetCollection& collection) const {
    FetchOptions options;
    // The other options keep their defaults, so the key asset is the first one a default fetch of
    // the collection would list. A folder has none.
    options.fetchLimit = 1;
    auto first = fetchAssetsInCollection(collection, options);
    if (first.empty()) return std::nullopt;
    return first.front();
}

// Compares each index row with the disk and returns the identifiers that fail. It does not ask for
// authorization, and it holds dbMutex_ for the whole walk, so other uses of the index wait for it.
std::vector<std::string> PhotoLibrary::verifyIntegrity() const {
    std::vector<std::string> broken;
    MutexLock lock(dbMutex_);
    SqliteStatement st(db_, "SELECT local_id, file, file_size, poster, media_type FROM assets ORDER BY id");
    while (st.step()) {
        const fs::path file = folder_ / st.text(1);
        // Only the size is compared, so a file whose content changed at the same length passes.
        const bool fileOk = FileStatus::fileSize(file.string()) == uint64_t(st.integer(2));
        // Posters matter for videos alone: there an empty poster path counts as broken, while for
        // a picture the column is not looked at.
        const bool posterOk = st.integer(4) != int64_t(MediaType::Video) ||
                              (!st.text(3).empty() && FileStatus::leadsToFile((folder_ / st.text(3)).string()));
        if (!fileOk || !posterOk) broken.push_back(st.text(0));
    }
    return broken;
}

}  // namespace platform::photos
