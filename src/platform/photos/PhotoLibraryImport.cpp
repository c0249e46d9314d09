// PhotoLibrary's import of the device owner's files (the --import-photos command's work) and its
// name helpers.
#include "platform/photos/PhotoLibrary.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Utf.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/video/VideoAsset.h"

namespace fs = std::filesystem;

namespace platform::photos {

using namespace index;

// The import loop looks extensions up in this set and the video one in the form extensionOf gives,
// lower-case and without the dot, so entries must be spelled that way to match.
const std::set<std::string>& PhotoLibrary::imageExtensions() { return Image::pictureExtensions(); }

const std::set<std::string>& PhotoLibrary::videoExtensions() { return VideoAsset::videoExtensions(); }

// Seconds with the nanoseconds as a fraction: 100 s and 500000000 ns give 100.5. importFolder
// compares this number with a stored creation_date, so a change to the rounding or the unit would
// make files imported earlier look new. A file whose status cannot be read gives 0.
double PhotoLibrary::sourceDate(const std::string& path) {
    const auto st = FileStatus::target(path);
    if (!st) return 0;
    return double(st->st_mtim.tv_sec) + double(st->st_mtim.tv_nsec) / 1e9;
}

// Groups the index's assets by name, size and date, since several assets may share all three, and
// notes for each whether it is in the given album. It takes dbMutex_ itself, so a caller must not
// hold that lock. The result is a snapshot: assets added later do not appear in it.
std::map<PhotoLibrary::Source, std::vector<PhotoLibrary::HeldAsset>> PhotoLibrary::importedSources(
    const std::string& albumIdentifier) const {
    std::map<Source, std::vector<HeldAsset>> sources;
    MutexLock lock(dbMutex_);
    // Declared after the lock, so the statement is finalized before the mutex is released.
    SqliteStatement st(db_,
                       "SELECT a.filename, a.file_size, a.creation_date, a.local_id, EXISTS(SELECT 1 FROM members m "
                       "JOIN collections c ON c.id = m.collection WHERE m.asset = a.id AND c.local_id = ?) "
                       "FROM assets a ORDER BY a.id");
    st.bind(1, albumIdentifier);
    while (st.step())
        sources[Source{st.text(0), uint64_t(st.integer(1)), st.real(2)}].push_back({st.text(3), st.integer(4) != 0});
    // Taken from the back: a file alike to an asset already in the album takes that one first.
    for (auto& [source, assets] : sources)
        std::stable_partition(assets.begin(), assets.end(), [](const HeldAsset& a) { return !a.inAlbum; });
    return sources;
}

// Finds or makes the album, then takes the files one by one, each in a change request of its own,
// so a stop or a refusal leaves the earlier files imported. Each file handled raises exactly one
// of imported, skipped and failed; the three add up to total unless the run was stopped. With 10
// files and a stop seen before the fifth, four are counted.
PhotoLibrary::ImportResult PhotoLibrary::importFolder(const std::string& folder, const std::string& albumName,
                                                      const ImportProgress& progress,
                                                      const std::function<bool()>& shouldStop) {
    ImportResult result;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code overloads keep the walk from throwing: an error in opening or advancing ends
    // it with the files found so far. Linked folders are not entered, but a link to a regular file
    // counts as one.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string ext = extensionOf(it->path().filename().string());
        if (it->is_regular_file(ec) && (imageExtensions().count(ext) || videoExtensions().count(ext)))
            files.push_back(it->path());
    }
    // The walk's order is unspecified; sorting makes the order of import and of progress reports
    // repeatable.
    std::sort(files.begin(), files.end());
    result.total = files.size();

    if (!albumName.empty()) {
        std::optional<AssetCollection> album;
        {
            // The lock covers the lookup alone and is released at the end of this block, because
            // importedSources below locks the same mutex.
            MutexLock lock(dbMutex_);
            SqliteStatement st(
                db_, (std::string("SELECT ") + kCollectionColumns +
                      " FROM collections c WHERE c.type = ? AND c.title = ? COLLATE NOCASE ORDER BY c.id LIMIT 1")
                         .c_str());
            // The cast is needed: a scoped enum converts to none of the bind overloads. The title
            // is compared without regard to ASCII case, and the lowest id wins.
            st.bind(1, int64_t(CollectionType::Album)).bind(2, albumName);
            if (st.step()) album = readCollection(st);
        }
        if (album && !album->canAddContent) album.reset();
        if (album) {
            result.albumIdentifier = album->localIdentifier;
        } else {
            ChangeRequest make;
            const std::string id = make.creationRequestForAssetCollectionWithTitle(albumName);
            // Without the album nothing is imported: every file counts as failed, and progress is
            // not called.
            if (!apply(make, false, nullptr)) {
                result.failed = files.size();
                return result;
            }
            result.albumIdentifier = id;
        }
    }
    // An asset keeps its source's name (made safe), size and modification time: a file that matches
    // one was imported before, by an earlier run that ended or was stopped.
    auto held = importedSources(result.albumIdentifier);
    for (const auto& file : files) {
        if (shouldStop && shouldStop()) {
            result.stopped = true;
            break;
        }
        // An unreadable size becomes the largest uint64_t, which no real file has, so such a file
        // goes on to the import attempt instead of passing for a held one.
        const Source source{sanitizedFileName(file.filename().string()),
                            FileStatus::fileSize(file.string()).value_or(uint64_t(-1)), sourceDate(file.string())};
        if (auto it = held.find(source); it != held.end() && !it->second.empty()) {
            const HeldAsset asset = it->second.back();
            // One held asset answers for one file. If two alike files lie in different subfolders
            // and one asset is held, the first is skipped and the second imported.
            it->second.pop_back();
            // Imported before, perhaps without the album asked for now: it joins the album, once.
            bool ok = true;
            if (!result.albumIdentifier.empty() && !asset.inAlbum) {
                ChangeRequest join;
                join.insertAssets(result.albumIdentifier, {asset.identifier});
                ok = apply(join, false, nullptr);
            }
            ++(ok ? result.skipped : result.failed);
            if (progress) progress(file.string(), ok ? ImportOutcome::Skipped : ImportOutcome::Refused);
            continue;
        }
        ChangeRequest one;
        const bool video = videoExtensions().count(extensionOf(file.filename().string())) > 0;
        const std::string id = video ? one.creationRequestForAssetFromVideoAtFileURL(file.string())
                                     : one.creationRequestForAssetFromImageAtFileURL(file.string());
        // The new asset's identifier is usable before the request is applied, so creation and
        // album membership travel in the same request.
        if (!result.albumIdentifier.empty()) one.insertAssets(result.albumIdentifier, {id});
        const bool ok = apply(one, false, nullptr);
        ++(ok ? result.imported : result.failed);
        if (progress) progress(file.string(), ok ? ImportOutcome::Imported : ImportOutcome::Refused);
    }
    return result;
}

PhotoLibrary::ImportResult PhotoLibrary::importFolderToShared(const std::string& folder, const std::string& albumName,
                                                              const ImportProgress& progress,
                                                              const std::function<bool()>& shouldStop) {
    auto lib = shared();
    if (!lib) return {};
    return lib->importFolder(folder, albumName, progress, shouldStop);
}

// Replaces control characters and both slashes one byte for one, so "a/b" becomes "a_b" and ".."
// becomes "__". importFolder matches files by this result, so changed rules would import files
// again whose names now come out differently.
std::string PhotoLibrary::sanitizedFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    // The byte must be unsigned: as a signed char, the bytes of a non-ASCII UTF-8 character would
    // be negative, fall below 0x20 and turn into underscores.
    for (unsigned char c : name) out += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : char(c);
    out = Utf::truncateUtf8(out, 255);  // the file system's limit, never cutting a character
    if (out.empty()) return "Untitled";
    if (out == "." || out == "..") return std::string(out.size(), '_');
    return out;
}

}  // namespace platform::photos
