// PhotoLibrary's changes: a request staged on disk, then applied in one transaction, and the
// deletion's confirmation.
#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <system_error>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/video/VideoAsset.h"

namespace {
constexpr const char* kLogClass = "PhotoLibrary";
}  // namespace

namespace fs = std::filesystem;

namespace platform::photos {

using namespace index;

namespace {

Error makeError(int64_t code, const std::string& description) {
    return Error{PhotoLibrary::kErrorDomain, code, Value(Value::Dictionary{{"NSLocalizedDescription", description}})};
}

// Writes `data` (or copies `source`) to `path` atomically, so the final name only ever holds a
// complete file.
bool writeFileDurably(const fs::path& path, const std::vector<uint8_t>* data, const std::string& source) {
    AtomicFile file(path);
    if (!file.open()) return false;
    if (data) return file.write(data->data(), data->size()) && file.commit();
    FileDescriptor in = FileDescriptor::openFile(source);
    return in && file.writeFrom(in) && file.commit();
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

}  // namespace

bool PhotoLibrary::performChangesAndWait(const std::function<void(ChangeRequest&)>& changes, Error* error) {
    ChangeRequest request;
    if (changes) changes(request);
    return apply(request, true, error);
}

namespace {
std::atomic<bool> gToldNobodyAsked{false};
}  // namespace

bool PhotoLibrary::confirmDeletion(size_t count, bool videosOnly, bool picturesOnly) {
    auto asker = questions();
    if (!asker) {
        // Nobody could ever answer: a question left open would hold its caller for good.
        if (!gToldNobodyAsked.exchange(true))
            PZ_LOG_WARN(kLogClass, __func__,
                        "deletions from the photo library are refused (\"Don't Allow\"): "
                        "nobody to ask");
        return false;
    }
    const std::string app = applicationName("this application");
    const char* noun = videosOnly     ? (count == 1 ? "video" : "videos")
                       : picturesOnly ? (count == 1 ? "photo" : "photos")
                                      : (count == 1 ? "item" : "items");
    const std::string what = count == 1 ? std::string("this ") + noun : std::to_string(count) + " " + noun;

    // The answer: "Delete" confirms, "Don't Allow" refuses.
    struct Answer {
        Mutex m;
        std::condition_variable cv;
        std::optional<bool> confirmed PZ_GUARDED_BY(m);
    };
    auto answer = std::make_shared<Answer>();
    const auto withdraw = asker->ask({PhotoLibraryQuestion::Kind::Deletion, "Allow " + app + " to delete " + what + "?",
                                      "Don't Allow", "Delete", kDeleteConfirmationTag},
                                     [answer](bool allowed) {
                                         MutexLock lock(answer->m);
                                         answer->confirmed = allowed;
                                         answer->cv.notify_all();
                                     });

    if (RunLoop::isMainThread()) {
        // The main thread keeps serving the screen (and the console) while it waits.
        auto answered = [&] {
            MutexLock lock(answer->m);
            return answer->confirmed.has_value();
        };
        auto& loop = RunLoop::main();
        while (!loop.runUntil(answered, 3600)) {
            // The program is ending (a stop signal, the console's quit): nobody answers any more,
            // so nothing is deleted, and the question goes.
            if (loop.isStopping()) {
                if (withdraw) withdraw();
                return false;
            }
        }
    } else {
        MutexLock lock(answer->m);
        // A job whose owner ends it (its screen went, the program ends) stops waiting for a person:
        // nothing is deleted, and the question goes.
        if (!Thread::waitUnlessAbandoned(answer->cv, lock,
                                         [&]() PZ_REQUIRES(answer->m) { return answer->confirmed.has_value(); })) {
            lock.unlock();
            if (withdraw) withdraw();
            return false;
        }
    }
    MutexLock lock(answer->m);
    return *answer->confirmed;
}

bool PhotoLibrary::apply(ChangeRequest& request, bool checkAuthorization, Error* error) {
    auto fail = [&](int64_t code, const std::string& why) {
        PZ_LOG_WARN(kLogClass, "performChanges", "failed: {}", why);
        if (error) *error = makeError(code, why);
        return false;
    };
    if (checkAuthorization && !isAuthorized()) return fail(kErrorAccessDenied, "not authorized");
    if (request.isEmpty()) return true;
    // The person decides before the change begins, without the change lock: while they do, the
    // library's other changes (an import, another deletion asked elsewhere) go on. The change then
    // deletes what is still there of what they allowed; nothing else can have come to be doomed.
    if (!request.deletions_.empty()) {
        std::vector<Asset> asked;
        {
            MutexLock lock(dbMutex_);
            for (auto& id : request.deletions_) {
                SqliteStatement st(
                    db_, (std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.local_id = ?").c_str());
                st.bind(1, id);
                if (st.step()) asked.push_back(readAsset(st, folder_));
            }
        }
        if (!asked.empty()) {
            const bool videos = std::all_of(asked.begin(), asked.end(), [](auto& a) { return a.isVideo(); });
            const bool pictures = std::none_of(asked.begin(), asked.end(), [](auto& a) { return a.isVideo(); });
            if (!confirmDeletion(asked.size(), videos, pictures))
                return fail(kErrorUserCancelled, "the user refused the deletion");
        }
    }
    MutexLock changeLock(changeMutex_);

    // Checks that need the index: the albums and assets named must exist (or be made here).
    std::set<std::string> newAssetIds, newAlbumIds, newFolderIds;
    for (auto& a : request.newAssets_) newAssetIds.insert(a.identifier);
    for (auto& c : request.newCollections_)
        (c.type == CollectionType::Folder ? newFolderIds : newAlbumIds).insert(c.identifier);
    std::vector<Asset> doomed;
    PhotoLibraryChange report;
    auto touched = [&report](const std::string& collection) {
        auto& all = report.changedCollections;
        if (!collection.empty() && std::find(all.begin(), all.end(), collection) == all.end())
            all.push_back(collection);
    };
    {
        MutexLock lock(dbMutex_);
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
                SqliteStatement st(db_, "SELECT 1 FROM assets WHERE local_id = ?");
                st.bind(1, id);
                if (!st.step()) return fail(kErrorNotAllowed, "no such asset");
            }
        }
        for (auto& id : request.deletions_) {
            SqliteStatement st(
                db_, (std::string("SELECT ") + kAssetColumns + " FROM assets a WHERE a.local_id = ?").c_str());
            st.bind(1, id);
            if (st.step()) doomed.push_back(readAsset(st, folder_));
        }
        // The albums a deleted asset leaves, read while it is still in them.
        for (auto& a : doomed) {
            SqliteStatement st(db_,
                               "SELECT c.local_id FROM members m JOIN collections c ON c.id = m.collection "
                               "JOIN assets a ON a.id = m.asset WHERE a.local_id = ?");
            st.bind(1, a.localIdentifier);
            while (st.step()) touched(st.text(0));
        }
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
            if (!FileStatus::leadsToFile(a.sourcePath))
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
            s.creationDate = sourceDate(a.sourcePath);
            s.filename = sanitizedFileName(fs::path(a.sourcePath).filename().string());
            s.fileSize = FileStatus::fileSize(a.sourcePath).value_or(0);
        }
        const fs::path dir = folder_ / kAssetsFolder / s.identifier;
        s.file = std::string(kAssetsFolder) + "/" + s.identifier + "/" + s.filename;
        staged.push_back(s);  // from here on unstage() removes its folder
        if (!fs::create_directories(dir, ec) ||
            !writeFileDurably(folder_ / s.file, a.sourcePath.empty() ? &encoded : nullptr, a.sourcePath))
            return unstage(), fail(kErrorInvalidResource, "cannot store " + s.filename);
        if (a.sourcePath.size()) staged.back().fileSize = FileStatus::fileSize((folder_ / s.file).string()).value_or(0);
        if (poster) {
            staged.back().poster = std::string(kPostersFolder) + "/" + s.identifier + ".jpg";
            auto jpeg = poster.jpegData(0.8);
            if (jpeg.empty() || !writeFileDurably(folder_ / staged.back().poster, &jpeg, {}))
                return unstage(), fail(kErrorInvalidResource, "cannot store the poster of " + s.filename);
        }
    }
    if (!staged.empty()) {
        // Each file is on disk already; a folder that cannot be flushed only risks its new names at
        // a crash, which the index then no longer finds: worth a line in the log, not a refusal.
        for (const char* sub : {kAssetsFolder, kPostersFolder}) {
            Error syncError;
            if (!AtomicFile::syncDirectory(folder_ / sub, &syncError))
                PZ_LOG_WARN(kLogClass, "performChanges", "cannot flush {}: {}", sub, syncError.localizedDescription());
        }
    }

    // One transaction for the whole change.
    bool ok;
    {
        MutexLock lock(dbMutex_);
        ok = SqliteStatement::exec(db_, "BEGIN IMMEDIATE;");
        for (auto& c : request.newCollections_) {
            SqliteStatement st(db_,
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
            SqliteStatement st(
                db_,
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
                SqliteStatement st(
                    db_,
                    "INSERT OR REPLACE INTO members(collection, asset, position) "
                    "SELECT c.id, a.id, (SELECT COALESCE(MIN(position), 0) - 1 FROM members WHERE collection = c.id) "
                    "FROM collections c, assets a WHERE c.local_id = ? AND a.local_id = ?");
                st.bind(1, ins.albumIdentifier).bind(2, *it);
                ok = st.run() && sqlite3_changes(db_) > 0;
            }
        }
        for (auto& a : doomed) {
            SqliteStatement st(db_, "DELETE FROM assets WHERE local_id = ?");
            ok = ok && st.bind(1, a.localIdentifier).run();
        }
        if (ok) ok = SqliteStatement::exec(db_, "COMMIT;");
        // The change is refused either way; a failed rollback is logged by exec.
        if (!ok) (void)SqliteStatement::exec(db_, "ROLLBACK;");
    }
    if (!ok) return unstage(), fail(kErrorIndex, "the index could not be written");

    // Files of deleted assets go only now that no row refers to them.
    for (auto& a : doomed) {
        fs::remove_all(fs::path(a.filePath).parent_path(), ec);
        if (!a.posterPath.empty()) fs::remove(a.posterPath, ec);
    }
    PZ_LOG(kLogClass, "performChanges", "created {} assets, {} collections, inserted {}, deleted {}", staged.size(),
           request.newCollections_.size(), request.insertions_.size(), doomed.size());

    // The report of what changed, for those that follow the library.
    bool videos = false;
    for (auto& s : staged) {
        report.insertedAssets.push_back(s.identifier);
        videos = videos || s.mediaType == MediaType::Video;
    }
    for (auto& a : doomed) {
        report.removedAssets.push_back(a.localIdentifier);
        videos = videos || a.isVideo();
    }
    for (auto& c : request.newCollections_) {
        touched(c.identifier);
        touched(c.folderIdentifier);
    }
    for (auto& ins : request.insertions_) touched(ins.albumIdentifier);
    if (!report.insertedAssets.empty() || !report.removedAssets.empty()) {
        // The smart albums take assets by their rule: every asset, or every video.
        MutexLock lock(dbMutex_);
        SqliteStatement st(db_, "SELECT local_id, subtype FROM collections WHERE type = ?");
        st.bind(1, int64_t(CollectionType::SmartAlbum));
        while (st.step()) {
            const auto subtype = static_cast<CollectionSubtype>(st.integer(1));
            if (subtype == CollectionSubtype::SmartAlbumUserLibrary ||
                (subtype == CollectionSubtype::SmartAlbumVideos && videos))
                touched(st.text(0));
        }
    }
    NotificationCenter::defaultCenter().postNotification(kDidChangeNotification, report);
    return true;
}

}  // namespace platform::photos
