#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <system_error>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf.h"
#include "platform/media/VideoAsset.h"
#include "platform/ui/controllers/AlertController.h"

namespace fs = std::filesystem;

namespace platform::photos {

namespace {

constexpr const char* kIndexName = "index.sqlite";
constexpr const char* kAssetsFolder = "Assets";
constexpr const char* kPostersFolder = "Posters";

// One prepared statement; parameters are bound by position, never pasted into the text.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
            PZ_LOG_ERROR("PhotoLibrary", "prepare", "{}: {}", sql, sqlite3_errmsg(db));
            st_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return st_ != nullptr; }
    Statement& bind(int i, const std::string& v) {
        if (st_) sqlite3_bind_text(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int64_t v) {
        if (st_) sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& bind(int i, double v) {
        if (st_) sqlite3_bind_double(st_, i, v);
        return *this;
    }
    Statement& bindNull(int i) {
        if (st_) sqlite3_bind_null(st_, i);
        return *this;
    }
    // True while a row is there.
    bool step() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    // Runs a statement that answers no rows; true when it completed.
    bool run() { return st_ && sqlite3_step(st_) == SQLITE_DONE; }
    int64_t integer(int c) const { return sqlite3_column_int64(st_, c); }
    double real(int c) const { return sqlite3_column_double(st_, c); }
    std::string text(int c) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        return p ? std::string(p, size_t(sqlite3_column_bytes(st_, c))) : std::string();
    }
    bool isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }

private:
    sqlite3_stmt* st_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        PZ_LOG_ERROR("PhotoLibrary", "exec", "{}: {}", sql, err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS assets(
  id INTEGER PRIMARY KEY,
  local_id TEXT NOT NULL UNIQUE,
  media_type INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  creation_date REAL NOT NULL,
  duration REAL NOT NULL,
  filename TEXT NOT NULL,
  file_size INTEGER NOT NULL,
  file TEXT NOT NULL,
  poster TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS assets_by_date ON assets(creation_date, id);
CREATE TABLE IF NOT EXISTS collections(
  id INTEGER PRIMARY KEY,
  local_id TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  type INTEGER NOT NULL,
  subtype INTEGER NOT NULL,
  can_add INTEGER NOT NULL,
  parent INTEGER REFERENCES collections(id) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS members(
  collection INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  asset INTEGER NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  PRIMARY KEY(collection, asset));
CREATE INDEX IF NOT EXISTS members_by_asset ON members(asset);
CREATE INDEX IF NOT EXISTS members_by_position ON members(collection, position);
)SQL";

constexpr const char* kAssetColumns =
    "a.local_id, a.media_type, a.width, a.height, a.creation_date, a.duration, a.filename, a.file_size, a.file, "
    "a.poster";

Asset readAsset(const Statement& st, const fs::path& root) {
    Asset a;
    a.localIdentifier = st.text(0);
    a.mediaType = static_cast<MediaType>(st.integer(1));
    a.pixelWidth = int(st.integer(2));
    a.pixelHeight = int(st.integer(3));
    a.creationDate = Date(st.real(4));
    a.duration = st.real(5);
    a.filename = st.text(6);
    a.fileSize = uint64_t(st.integer(7));
    a.filePath = (root / st.text(8)).string();
    const std::string poster = st.text(9);
    a.posterPath = poster.empty() ? std::string() : (root / poster).string();
    return a;
}

constexpr const char* kCollectionColumns =
    "c.local_id, c.title, c.type, c.subtype, c.can_add, (SELECT p.local_id FROM collections p WHERE p.id = c.parent)";

AssetCollection readCollection(const Statement& st) {
    AssetCollection c;
    c.localIdentifier = st.text(0);
    c.localizedTitle = st.text(1);
    c.type = static_cast<CollectionType>(st.integer(2));
    c.subtype = static_cast<CollectionSubtype>(st.integer(3));
    c.canAddContent = st.integer(4) != 0;
    c.parentIdentifier = st.text(5);
    return c;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string extensionOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : lower(name.substr(dot + 1));
}

Error makeError(int64_t code, const std::string& description) {
    return Error{PhotoLibrary::kErrorDomain, code, Value(Value::Dictionary{{"NSLocalizedDescription", description}})};
}

// Writes `data` (or copies `source`) to `path` atomically, so the final name only ever holds a
// complete file.
bool writeFileDurably(const fs::path& path, const std::vector<uint8_t>* data, const std::string& source) {
    AtomicFile file(path);
    if (!file.open()) return false;
    if (data) return file.write(data->data(), data->size()) && file.commit();
    FileDescriptor in = FileDescriptor::open(source, O_RDONLY);
    return in && file.writeFrom(in) && file.commit();
}

double fileModificationDate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

// A staged asset: its row and the files it owns (relative to the library folder).
struct StagedAsset {
    std::string identifier;
    MediaType mediaType;
    int width = 0, height = 0;
    double creationDate = 0;
    double duration = 0;
    std::string filename;
    uint64_t fileSize = 0;
    std::string file;
    std::string poster;
};

std::mutex gSharedMutex;
std::shared_ptr<PhotoLibrary> gShared;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

PhotoLibrary::PhotoLibrary(fs::path folder) : folder_(std::move(folder)) {}

PhotoLibrary::~PhotoLibrary() {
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
    std::lock_guard lock(gSharedMutex);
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
    const bool alone = lockFd_ && ::flock(lockFd_.get(), LOCK_EX | LOCK_NB) == 0;

    const std::string path = (folder_ / kIndexName).string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        PZ_LOG_ERROR("PhotoLibrary", __func__, "cannot open {}: {}", path, db_ ? sqlite3_errmsg(db_) : "?");
        return false;
    }
    sqlite3_busy_timeout(db_, 10000);
    bool ok = exec(db_, "PRAGMA journal_mode=WAL;") && exec(db_, "PRAGMA synchronous=NORMAL;") &&
              exec(db_, "PRAGMA foreign_keys=ON;") && exec(db_, "BEGIN IMMEDIATE;");
    if (ok) {
        ok = exec(db_, kSchema);
        // The smart albums every device has.
        const std::pair<CollectionSubtype, const char*> smart[] = {
            {CollectionSubtype::SmartAlbumUserLibrary, kAllPhotosTitle},
            {CollectionSubtype::SmartAlbumVideos, kVideosTitle},
        };
        for (auto [subtype, title] : smart) {
            Statement st(db_,
                         "INSERT OR IGNORE INTO collections(local_id, title, type, subtype, can_add) VALUES(?,?,?,?,0)");
            ok = ok && st.bind(1, std::string("SMART-") + std::to_string(int(subtype)))
                           .bind(2, std::string(title))
                           .bind(3, int64_t(CollectionType::SmartAlbum))
                           .bind(4, int64_t(subtype))
                           .run();
        }
        ok = exec(db_, ok ? "COMMIT;" : "ROLLBACK;") && ok;
    }
    if (!ok) return false;
    if (alone) sweepOrphans();
    if (lockFd_) ::flock(lockFd_.get(), LOCK_SH);
    return true;
}

void PhotoLibrary::sweepOrphans() {
    std::set<std::string> assetIds;
    {
        std::lock_guard lock(dbMutex_);
        Statement st(db_, "SELECT local_id FROM assets");
        while (st.step()) assetIds.insert(st.text(0));
    }
    std::error_code ec;
    size_t removed = 0;
    for (const char* sub : {kAssetsFolder, kPostersFolder}) {
        std::vector<fs::path> doomed;
        for (auto it = fs::directory_iterator(folder_ / sub, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (std::string(sub) == kPostersFolder) name = it->path().stem().string();
            if (!assetIds.count(name)) doomed.push_back(it->path());
        }
        for (auto& p : doomed) removed += fs::remove_all(p, ec) > 0;
    }
    if (removed) PZ_LOG("PhotoLibrary", __func__, "removed {} files without an index entry", removed);
}

// ---------------------------------------------------------------------------------------------
// Authorization

std::string PhotoLibrary::metaValue(const std::string& key) const {
    std::lock_guard lock(dbMutex_);
    Statement st(db_, "SELECT value FROM meta WHERE key = ?");
    st.bind(1, key);
    return st.step() ? st.text(0) : std::string();
}

void PhotoLibrary::setMetaValue(const std::string& key, const std::string& value) {
    std::lock_guard lock(dbMutex_);
    Statement st(db_, "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    st.bind(1, key).bind(2, value).run();
}

AuthorizationStatus PhotoLibrary::authorizationStatus() const {
    const std::string v = metaValue("authorization");
    if (v == "3") return AuthorizationStatus::Authorized;
    if (v == "2") return AuthorizationStatus::Denied;
    if (v == "1") return AuthorizationStatus::Restricted;
    return AuthorizationStatus::NotDetermined;
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
    setMetaValue("authorization", std::to_string(int(status)));
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    const AuthorizationStatus status = authorizationStatus();
    if (status != AuthorizationStatus::NotDetermined) {
        if (handler) performOnMain([handler, status] { handler(status); }, false);
        return;
    }
    std::string app = "This application";
    if (auto name = Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName").stringValue(); name && !name->empty())
        app = "\u201C" + *name + "\u201D";
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, app + " Would Like to Access Your Photos",
                                             std::nullopt);
    std::weak_ptr<PhotoLibrary> weak = weak_from_this();
    auto answer = [weak, handler](AuthorizationStatus s) {
        if (auto lib = weak.lock()) lib->setAuthorizationStatus(s);
        if (handler) handler(s);
    };
    alert->addButton("Don't Allow", ui::AlertActionStyle::Cancel,
                     [answer](ui::AlertController&, int64_t) { answer(AuthorizationStatus::Denied); });
    alert->addButton("OK", ui::AlertActionStyle::Default,
                     [answer](ui::AlertController&, int64_t) { answer(AuthorizationStatus::Authorized); });
    alert->show();
}

// ---------------------------------------------------------------------------------------------
// Fetches

namespace {

struct CollectionRow {
    int64_t id = 0;
    CollectionType type = CollectionType::Album;
    CollectionSubtype subtype = CollectionSubtype::AlbumRegular;
    bool canAdd = false;
};

std::optional<CollectionRow> collectionRow(sqlite3* db, const std::string& identifier) {
    Statement st(db, "SELECT id, type, subtype, can_add FROM collections WHERE local_id = ?");
    st.bind(1, identifier);
    if (!st.step()) return std::nullopt;
    return CollectionRow{st.integer(0), static_cast<CollectionType>(st.integer(1)),
                         static_cast<CollectionSubtype>(st.integer(2)), st.integer(3) != 0};
}

// The FROM and WHERE part (with its integer parameters) that selects a collection's assets, and
// the collection's own order; none for a collection that holds no assets (a folder).
struct AssetScope {
    std::string from;
    std::vector<int64_t> params;
    std::string ownOrder;
};

std::optional<AssetScope> scopeOf(const CollectionRow* row) {
    if (!row) return AssetScope{"FROM assets a WHERE 1", {}, "a.id"};
    if (row->type == CollectionType::Album)
        return AssetScope{"FROM assets a JOIN members m ON m.asset = a.id WHERE m.collection = ?", {row->id},
                          "m.position, a.id"};
    if (row->type == CollectionType::SmartAlbum) {
        if (row->subtype == CollectionSubtype::SmartAlbumVideos)
            return AssetScope{"FROM assets a WHERE a.media_type = ?", {int64_t(MediaType::Video)}, "a.id"};
        if (row->subtype == CollectionSubtype::SmartAlbumUserLibrary) return AssetScope{"FROM assets a WHERE 1", {}, "a.id"};
    }
    return std::nullopt;
}

std::string filterClause(const std::set<MediaType>& types, std::vector<int64_t>& params) {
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
    AssetCollection none;
    return fetchAssetsInCollection(none, options);
}

std::vector<Asset> PhotoLibrary::fetchAssetsInCollection(const AssetCollection& collection,
                                                         const FetchOptions& options) const {
    if (!isAuthorized()) return {};
    std::lock_guard lock(dbMutex_);
    std::optional<CollectionRow> row;
    if (!collection.localIdentifier.empty()) {
        row = collectionRow(db_, collection.localIdentifier);
        if (!row) return {};
    }
    auto scope = scopeOf(row ? &*row : nullptr);
    if (!scope) return {};
    std::vector<int64_t> params = scope->params;
    std::string sql = std::string("SELECT ") + kAssetColumns + " " + scope->from + filterClause(options.mediaTypes, params);
    switch (options.sort) {
        case FetchOptions::Sort::CreationDateAscending: sql += " ORDER BY a.creation_date ASC, a.id ASC"; break;
        case FetchOptions::Sort::CreationDateDescending: sql += " ORDER BY a.creation_date DESC, a.id DESC"; break;
        case FetchOptions::Sort::None: sql += " ORDER BY " + scope->ownOrder; break;
    }
    if (options.fetchLimit > 0) {
        sql += " LIMIT ?";
        params.push_back(int64_t(options.fetchLimit));
    }
    Statement st(db_, sql.c_str());
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    std::vector<Asset> out;
    while (st.step()) out.push_back(readAsset(st, folder_));
    return out;
}

std::vector<Asset> PhotoLibrary::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers) const {
    std::vector<Asset> out;
    if (!isAuthorized()) return out;
    std::lock_guard lock(dbMutex_);
    for (const auto& id : identifiers) {
        Statement one(db_, (std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.local_id = ?").c_str());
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
    std::lock_guard lock(dbMutex_);
    std::optional<CollectionRow> row;
    if (collection) {
        row = collectionRow(db_, collection->localIdentifier);
        if (!row) return 0;
    }
    auto scope = scopeOf(row ? &*row : nullptr);
    if (!scope) return 0;
    std::vector<int64_t> params = scope->params;
    const std::string sql = "SELECT COUNT(*) " + scope->from + filterClause(mediaTypes, params);
    Statement st(db_, sql.c_str());
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i + 1), params[i]);
    return st.step() ? size_t(st.integer(0)) : 0;
}

std::vector<AssetCollection> PhotoLibrary::fetchAssetCollections(CollectionType type, CollectionSubtype subtype) const {
    std::vector<AssetCollection> out;
    if (!isAuthorized()) return out;
    std::lock_guard lock(dbMutex_);
    const bool any = subtype == CollectionSubtype::Any;
    const std::string sql = std::string("SELECT ") + kCollectionColumns + " FROM collections c WHERE c.type = ?" +
                            (any ? "" : " AND c.subtype = ?") + " ORDER BY c.id";
    Statement st(db_, sql.c_str());
    st.bind(1, int64_t(type));
    if (!any) st.bind(2, int64_t(subtype));
    while (st.step()) out.push_back(readCollection(st));
    return out;
}

std::vector<AssetCollection> PhotoLibrary::fetchTopLevelUserCollections() const {
    std::vector<AssetCollection> out;
    if (!isAuthorized()) return out;
    std::lock_guard lock(dbMutex_);
    Statement st(db_, (std::string("SELECT ") + kCollectionColumns +
                       " FROM collections c WHERE c.type IN (?, ?) AND c.parent IS NULL ORDER BY c.id").c_str());
    st.bind(1, int64_t(CollectionType::Album)).bind(2, int64_t(CollectionType::Folder));
    while (st.step()) out.push_back(readCollection(st));
    return out;
}

std::vector<AssetCollection> PhotoLibrary::fetchCollectionsInFolder(const AssetCollection& folder) const {
    std::vector<AssetCollection> out;
    if (!isAuthorized()) return out;
    std::lock_guard lock(dbMutex_);
    Statement st(db_, (std::string("SELECT ") + kCollectionColumns +
                       " FROM collections c JOIN collections f ON c.parent = f.id WHERE f.local_id = ? ORDER BY c.id")
                          .c_str());
    st.bind(1, folder.localIdentifier);
    while (st.step()) out.push_back(readCollection(st));
    return out;
}

std::optional<AssetCollection> PhotoLibrary::collectionWithLocalIdentifier(const std::string& identifier) const {
    if (!isAuthorized()) return std::nullopt;
    std::lock_guard lock(dbMutex_);
    Statement st(db_, (std::string("SELECT ") + kCollectionColumns + " FROM collections c WHERE c.local_id = ?").c_str());
    st.bind(1, identifier);
    if (!st.step()) return std::nullopt;
    return readCollection(st);
}

std::optional<AssetCollection> PhotoLibrary::albumWithTitle(const std::string& title) const {
    if (!isAuthorized()) return std::nullopt;
    std::lock_guard lock(dbMutex_);
    Statement st(db_, (std::string("SELECT ") + kCollectionColumns +
                       " FROM collections c WHERE c.type = ? AND c.title = ? COLLATE NOCASE ORDER BY c.id LIMIT 1")
                          .c_str());
    st.bind(1, int64_t(CollectionType::Album)).bind(2, title);
    if (!st.step()) return std::nullopt;
    return readCollection(st);
}

std::optional<Asset> PhotoLibrary::keyAsset(const AssetCollection& collection) const {
    FetchOptions options;
    options.fetchLimit = 1;
    auto first = fetchAssetsInCollection(collection, options);
    if (first.empty()) return std::nullopt;
    return first.front();
}

std::vector<std::string> PhotoLibrary::verifyIntegrity() const {
    std::vector<std::string> broken;
    std::lock_guard lock(dbMutex_);
    Statement st(db_, "SELECT local_id, file, file_size, poster, media_type FROM assets ORDER BY id");
    std::error_code ec;
    while (st.step()) {
        const fs::path file = folder_ / st.text(1);
        const bool fileOk = fs::is_regular_file(file, ec) && fs::file_size(file, ec) == uint64_t(st.integer(2));
        const bool posterOk = st.integer(4) != int64_t(MediaType::Video) ||
                              (!st.text(3).empty() && fs::is_regular_file(folder_ / st.text(3), ec));
        if (!fileOk || !posterOk) broken.push_back(st.text(0));
    }
    return broken;
}

// ---------------------------------------------------------------------------------------------
// Changes

bool PhotoLibrary::performChangesAndWait(const std::function<void(ChangeRequest&)>& changes, Error* error) {
    ChangeRequest request;
    if (changes) changes(request);
    return apply(request, true, error);
}

bool PhotoLibrary::confirmDeletion(size_t count, bool videosOnly, bool picturesOnly) {
    std::string app = "this application";
    if (auto name = Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName").stringValue(); name && !name->empty())
        app = "\u201C" + *name + "\u201D";
    const char* noun = videosOnly ? (count == 1 ? "video" : "videos")
                       : picturesOnly ? (count == 1 ? "photo" : "photos")
                                      : (count == 1 ? "item" : "items");
    const std::string what = count == 1 ? std::string("this ") + noun : std::to_string(count) + " " + noun;
    auto alert = ui::AlertController::create(ui::AlertStyle::Alert, "Allow " + app + " to delete " + what + "?",
                                             std::nullopt);
    alert->setTag(kDeleteConfirmationTag);

    // The answer: a press of "Delete" confirms; "Don't Allow" or any dismissal refuses.
    struct Answer : ui::AlertViewDelegate {
        std::mutex m;
        std::condition_variable cv;
        std::optional<bool> confirmed;
        int64_t deleteIndex = -1;
        void alertViewDidDismissWithButtonIndex(ui::AlertController&, int64_t index) override {
            std::lock_guard lock(m);
            confirmed = index == deleteIndex;
            cv.notify_all();
        }
    };
    auto answer = std::make_shared<Answer>();
    alert->addButton("Don't Allow", ui::AlertActionStyle::Cancel);
    answer->deleteIndex = alert->addButton("Delete", ui::AlertActionStyle::Destructive);
    alert->setDelegate(answer);
    alert->show();

    if (RunLoop::isMainThread()) {
        // The main thread keeps serving the screen (and the console) while it waits.
        auto answered = [&] {
            std::lock_guard lock(answer->m);
            return answer->confirmed.has_value();
        };
        while (!RunLoop::main().runUntil(answered, 3600)) {
        }
    } else {
        std::unique_lock lock(answer->m);
        answer->cv.wait(lock, [&] { return answer->confirmed.has_value(); });
    }
    std::lock_guard lock(answer->m);
    return *answer->confirmed;
}

bool PhotoLibrary::apply(ChangeRequest& request, bool checkAuthorization, Error* error) {
    auto fail = [&](int64_t code, const std::string& why) {
        PZ_LOG_WARN("PhotoLibrary", "performChanges", "failed: {}", why);
        if (error) *error = makeError(code, why);
        return false;
    };
    if (checkAuthorization && !isAuthorized()) return fail(kErrorAccessDenied, "not authorized");
    if (request.isEmpty()) return true;
    std::lock_guard changeLock(changeMutex_);

    // Checks that need the index: the albums and assets named must exist (or be made here).
    std::set<std::string> newAssetIds, newAlbumIds, newFolderIds;
    for (auto& a : request.newAssets_) newAssetIds.insert(a.identifier);
    for (auto& c : request.newCollections_)
        (c.type == CollectionType::Folder ? newFolderIds : newAlbumIds).insert(c.identifier);
    std::vector<Asset> doomed;
    {
        std::lock_guard lock(dbMutex_);
        for (auto& c : request.newCollections_) {
            if (c.folderIdentifier.empty() || newFolderIds.count(c.folderIdentifier)) continue;
            auto row = collectionRow(db_, c.folderIdentifier);
            if (!row || row->type != CollectionType::Folder) return fail(kErrorNotAllowed, "no such folder");
        }
        for (auto& ins : request.insertions_) {
            if (!newAlbumIds.count(ins.albumIdentifier)) {
                auto row = collectionRow(db_, ins.albumIdentifier);
                if (!row || row->type != CollectionType::Album || !row->canAdd)
                    return fail(kErrorNotAllowed, "the album does not accept content");
            }
            for (auto& id : ins.assetIdentifiers) {
                if (newAssetIds.count(id)) continue;
                Statement st(db_, "SELECT 1 FROM assets WHERE local_id = ?");
                st.bind(1, id);
                if (!st.step()) return fail(kErrorNotAllowed, "no such asset");
            }
        }
        for (auto& id : request.deletions_) {
            Statement st(db_, (std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.local_id = ?").c_str());
            st.bind(1, id);
            if (st.step()) doomed.push_back(readAsset(st, folder_));
        }
    }
    if (!doomed.empty()) {
        const bool videos = std::all_of(doomed.begin(), doomed.end(), [](auto& a) { return a.isVideo(); });
        const bool pictures = std::none_of(doomed.begin(), doomed.end(), [](auto& a) { return a.isVideo(); });
        if (!confirmDeletion(doomed.size(), videos, pictures))
            return fail(kErrorUserCancelled, "the user refused the deletion");
    }

    // New assets: their files are stored completely before the index learns of them.
    std::vector<StagedAsset> staged;
    std::error_code ec;
    auto unstage = [&] {
        for (auto& s : staged) {
            fs::remove_all(folder_ / kAssetsFolder / s.identifier, ec);
            if (!s.poster.empty()) fs::remove(folder_ / s.poster, ec);
        }
    };
    for (auto& a : request.newAssets_) {
        StagedAsset s;
        s.identifier = a.identifier;
        s.mediaType = a.mediaType;
        std::vector<uint8_t> encoded;
        Image poster;
        if (a.sourcePath.empty()) {
            encoded = a.image ? a.image.jpegData(0.9) : std::vector<uint8_t>();
            if (encoded.empty()) return unstage(), fail(kErrorInvalidResource, "the picture cannot be encoded");
            const Size size{double(a.image.upright().pixelWidth()), double(a.image.upright().pixelHeight())};
            s.width = int(size.width);
            s.height = int(size.height);
            s.creationDate = Date::now().timeIntervalSince1970();
            s.filename = "IMG_" + a.identifier.substr(0, 4) + ".JPG";
            s.fileSize = encoded.size();
        } else {
            if (!fs::is_regular_file(a.sourcePath, ec))
                return unstage(), fail(kErrorInvalidResource, "no file at " + a.sourcePath);
            if (a.mediaType == MediaType::Video) {
                auto frame = VideoAsset::firstFrameAndDuration(a.sourcePath);
                if (!frame.image) return unstage(), fail(kErrorInvalidResource, "not a video: " + a.sourcePath);
                poster = frame.image.upright();
                s.width = poster.pixelWidth();
                s.height = poster.pixelHeight();
                s.duration = frame.duration;
            } else {
                auto size = Image::pixelSizeOfFile(a.sourcePath);
                if (!size) return unstage(), fail(kErrorInvalidResource, "not a picture: " + a.sourcePath);
                s.width = int(size->width);
                s.height = int(size->height);
            }
            s.creationDate = fileModificationDate(a.sourcePath);
            s.filename = sanitizedFileName(fs::path(a.sourcePath).filename().string());
            s.fileSize = fs::file_size(a.sourcePath, ec);
        }
        const fs::path dir = folder_ / kAssetsFolder / s.identifier;
        s.file = std::string(kAssetsFolder) + "/" + s.identifier + "/" + s.filename;
        staged.push_back(s);  // from here on unstage() removes its folder
        if (!fs::create_directories(dir, ec) ||
            !writeFileDurably(folder_ / s.file, a.sourcePath.empty() ? &encoded : nullptr, a.sourcePath))
            return unstage(), fail(kErrorInvalidResource, "cannot store " + s.filename);
        if (a.sourcePath.size()) staged.back().fileSize = fs::file_size(folder_ / s.file, ec);
        if (poster) {
            staged.back().poster = std::string(kPostersFolder) + "/" + s.identifier + ".jpg";
            auto jpeg = poster.jpegData(0.8);
            if (jpeg.empty() || !writeFileDurably(folder_ / staged.back().poster, &jpeg, {}))
                return unstage(), fail(kErrorInvalidResource, "cannot store the poster of " + s.filename);
        }
    }
    if (!staged.empty()) {
        AtomicFile::syncDirectory(folder_ / kAssetsFolder);
        AtomicFile::syncDirectory(folder_ / kPostersFolder);
    }

    // One transaction for the whole change.
    bool ok;
    {
        std::lock_guard lock(dbMutex_);
        ok = exec(db_, "BEGIN IMMEDIATE;");
        for (auto& c : request.newCollections_) {
            Statement st(db_,
                         "INSERT INTO collections(local_id, title, type, subtype, can_add, parent) "
                         "VALUES(?, ?, ?, ?, ?, (SELECT id FROM collections WHERE local_id = ?))");
            st.bind(1, c.identifier).bind(2, c.title).bind(3, int64_t(c.type));
            st.bind(4, int64_t(c.type == CollectionType::Folder ? 0 : int(CollectionSubtype::AlbumRegular)));
            st.bind(5, int64_t(c.type == CollectionType::Album ? 1 : 0));
            if (c.folderIdentifier.empty()) st.bindNull(6);
            else st.bind(6, c.folderIdentifier);
            ok = ok && st.run();
        }
        for (auto& s : staged) {
            Statement st(db_,
                         "INSERT INTO assets(local_id, media_type, width, height, creation_date, duration, filename, "
                         "file_size, file, poster) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            st.bind(1, s.identifier).bind(2, int64_t(s.mediaType)).bind(3, int64_t(s.width)).bind(4, int64_t(s.height));
            st.bind(5, s.creationDate).bind(6, s.duration).bind(7, s.filename).bind(8, int64_t(s.fileSize));
            st.bind(9, s.file).bind(10, s.poster);
            ok = ok && st.run();
        }
        for (auto& ins : request.insertions_) {
            // Inserted at the front in the order given: the last one first.
            for (auto it = ins.assetIdentifiers.rbegin(); ok && it != ins.assetIdentifiers.rend(); ++it) {
                Statement st(db_,
                             "INSERT OR REPLACE INTO members(collection, asset, position) "
                             "SELECT c.id, a.id, (SELECT COALESCE(MIN(position), 0) - 1 FROM members WHERE collection = c.id) "
                             "FROM collections c, assets a WHERE c.local_id = ? AND a.local_id = ?");
                st.bind(1, ins.albumIdentifier).bind(2, *it);
                ok = st.run() && sqlite3_changes(db_) > 0;
            }
        }
        for (auto& a : doomed) {
            Statement st(db_, "DELETE FROM assets WHERE local_id = ?");
            ok = ok && st.bind(1, a.localIdentifier).run();
        }
        if (ok) ok = exec(db_, "COMMIT;");
        if (!ok) exec(db_, "ROLLBACK;");
    }
    if (!ok) return unstage(), fail(kErrorIndex, "the index could not be written");

    // Files of deleted assets go only now that no row refers to them.
    for (auto& a : doomed) {
        fs::remove_all(fs::path(a.filePath).parent_path(), ec);
        if (!a.posterPath.empty()) fs::remove(a.posterPath, ec);
    }
    PZ_LOG("PhotoLibrary", "performChanges", "created {} assets, {} collections, inserted {}, deleted {}",
           staged.size(), request.newCollections_.size(), request.insertions_.size(), doomed.size());
    NotificationCenter::defaultCenter().postNotification(kDidChangeNotification);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Import and helpers

const std::set<std::string>& PhotoLibrary::imageExtensions() { return Image::pictureExtensions(); }

const std::set<std::string>& PhotoLibrary::videoExtensions() { return VideoAsset::videoExtensions(); }

PhotoLibrary::ImportResult PhotoLibrary::importFolder(const std::string& folder, const std::string& albumName,
                                                      const std::function<void(const std::string&, bool)>& progress,
                                                      const std::function<bool()>& shouldStop) {
    ImportResult result;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string ext = extensionOf(it->path().filename().string());
        if (it->is_regular_file(ec) && (imageExtensions().count(ext) || videoExtensions().count(ext)))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    result.total = files.size();

    if (!albumName.empty()) {
        std::optional<AssetCollection> album;
        {
            std::lock_guard lock(dbMutex_);
            Statement st(db_, (std::string("SELECT ") + kCollectionColumns +
                               " FROM collections c WHERE c.type = ? AND c.title = ? COLLATE NOCASE ORDER BY c.id LIMIT 1")
                                  .c_str());
            st.bind(1, int64_t(CollectionType::Album)).bind(2, albumName);
            if (st.step()) album = readCollection(st);
        }
        if (album && !album->canAddContent) album.reset();
        if (album) {
            result.albumIdentifier = album->localIdentifier;
        } else {
            ChangeRequest make;
            const std::string id = make.creationRequestForAssetCollectionWithTitle(albumName);
            if (!apply(make, false, nullptr)) {
                result.failed = files.size();
                return result;
            }
            result.albumIdentifier = id;
        }
    }
    for (const auto& file : files) {
        if (shouldStop && shouldStop()) {
            result.stopped = true;
            break;
        }
        ChangeRequest one;
        const bool video = videoExtensions().count(extensionOf(file.filename().string())) > 0;
        const std::string id = video ? one.creationRequestForAssetFromVideoAtFileURL(file.string())
                                     : one.creationRequestForAssetFromImageAtFileURL(file.string());
        if (!result.albumIdentifier.empty()) one.insertAssets(result.albumIdentifier, {id});
        const bool ok = apply(one, false, nullptr);
        ++(ok ? result.imported : result.failed);
        if (progress) progress(file.string(), ok);
    }
    return result;
}

PhotoLibrary::ImportResult PhotoLibrary::importFolderToShared(const std::string& folder, const std::string& albumName,
                                                              const std::function<void(const std::string&, bool)>& progress,
                                                              const std::function<bool()>& shouldStop) {
    auto lib = shared();
    if (!lib) return {};
    return lib->importFolder(folder, albumName, progress, shouldStop);
}

std::string PhotoLibrary::sanitizedFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) out += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : char(c);
    out = Utf::truncateUtf8(out, 255);  // the file system's limit, never cutting a character
    if (out.empty()) return "Untitled";
    if (out == "." || out == "..") return std::string(out.size(), '_');
    return out;
}

}  // namespace platform::photos
