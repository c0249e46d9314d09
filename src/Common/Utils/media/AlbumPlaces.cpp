/*
 * Judges, from a place and a file name, whether some listing would show the file there, and
 * searches folders for what an album would leave out. The placing rules and the refusal text work
 * on the path relative to Documents, where a leading "." marks an album; the searches walk the
 * disk anew at each call and share one test for album files. No state is kept, so an answer holds
 * only until the folder changes.
 */
#include "Common/Utils/media/AlbumPlaces.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/resources/NamesText.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"

namespace fs = std::filesystem;

namespace {

// The Documents-relative path of `path` without its leading "/" ("" for Documents itself); false
// for a path outside Documents.
bool relativeToDocuments(const std::string& path, std::string& relative) {
    const std::string docs = FileUtil::documentDirectory();
    if (docs.empty() || !FileUtil::hasPrefix(path, docs)) return false;
    relative = path.size() > docs.size() ? path.substr(docs.size()) : std::string();
    // "/.Trip/a" becomes ".Trip/a". When nothing but slashes is left, the search gives npos and
    // the erase empties the string, so Documents with a trailing slash still counts as the root.
    relative.erase(0, relative.find_first_not_of('/'));
    return true;
}

bool isAlbumFile(const fs::path& path) { return UAudioCommonUtil::isSupportPhotoOrVideo(path.string()); }

// Every file (or link) below `folder` that an album would not show, in path order.
std::vector<fs::path> filesAlbumsHide(const std::string& folder, bool firstOnly) {
    std::vector<fs::path> found;
    std::error_code ec;
    // Links to folders are not entered, and an error ends the walk quietly with what was found so
    // far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!(it->is_regular_file(ec) || it->is_symlink(ec)) || isAlbumFile(it->path())) continue;
        found.push_back(it->path());
        // Enough for a yes or no; this hit is the first in directory order, not in path order.
        if (firstOnly) break;
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string joined(const std::set<std::string>& types) {
    std::string text;
    for (const auto& t : types) text += (text.empty() ? "" : ", ") + t;
    return text;
}

}  // namespace

AlbumPlaces::Place AlbumPlaces::placeFor(const std::string& folder, const std::string& name, bool isFolder) {
    std::string relative;
    if (!relativeToDocuments(folder, relative) || isFolder) return Place::Here;
    const bool media = UAudioCommonUtil::isSupportPhotoOrVideo(name);
    if (relative.empty()) {
        // Asked before the media answer is used, so a name that counts as both stays in the root.
        if (ArchiveTypesOnOffer::isArchive(name)) return Place::Here;
        return media ? Place::DefaultAlbum : Place::Nowhere;
    }
    // Reads as (not in an album, or media) ? Here : Nowhere: a plain folder takes any file, an
    // album only pictures and videos.
    return !isInAlbum(folder) || media ? Place::Here : Place::Nowhere;
}

std::string AlbumPlaces::defaultAlbum(bool create) {
    const std::string documents = FileUtil::documentDirectory();
    if (documents.empty()) return {};
    const std::string path = documents + "/.Default Album";
    // A folder that cannot be made fails whatever is then put there, which tells.
    if (create) (void)FileUtil::createFolder(path);
    return path;
}

bool AlbumPlaces::isInAlbum(const std::string& path) {
    std::string relative;
    // Only the first component decides: ".Trip/x/y" is in an album, "Trip/.x" is not.
    return relativeToDocuments(path, relative) && !relative.empty() && relative.front() == '.';
}

bool AlbumPlaces::holdsFilesAlbumsHide(const std::string& folder) { return !filesAlbumsHide(folder, true).empty(); }

std::vector<std::string> AlbumPlaces::dropFilesAlbumsHide(const std::string& folder) {
    std::vector<std::string> dropped;
    std::error_code ec;
    // The list is complete before the first removal, so deleting never disturbs the walk. Names
    // come back without their folders, so equal names may repeat, and emptied folders stay.
    for (const auto& f : filesAlbumsHide(folder, false)) {
        fs::remove(f, ec);
        dropped.push_back(f.filename().string());
    }
    return dropped;
}

// Empty folders, however nested, do not count; a link does, even one to a folder, which
// is_directory alone would follow.
bool AlbumPlaces::holdsAnyFile(const std::string& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory(ec) || it->is_symlink(ec)) return true;
    return false;
}

std::string AlbumPlaces::firstItemAlbumsHide(const std::string& folder) {
    // Each level in name order, a folder's contents where its name comes: the first hit in path
    // order without listing what lies after it.
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& e : entries) {
        const std::string name = e.path().filename().string();
        std::error_code sec;
        // Tested before is_directory, which would follow the link and descend outside the folder;
        // an entry whose type cannot be read is reported too.
        if (e.is_symlink(sec) || sec) return name;  // an album lists no link
        if (e.is_directory(sec)) {
            // The path grows on the way back up: "b.txt" inside "sub" returns as "sub/b.txt". An
            // empty answer means the subfolder hides nothing, and the search goes on.
            if (std::string inside = firstItemAlbumsHide(e.path().string()); !inside.empty())
                return name + "/" + inside;
            continue;
        }
        if (!e.is_regular_file(sec) || !isAlbumFile(e.path())) return name;
    }
    return {};
}

std::string AlbumPlaces::albumTypesText() {
    return joined(UAudioCommonUtil::supportImagesTypes()) + ", " + joined(UAudioCommonUtil::supportAudioTypes());
}

std::string AlbumPlaces::whyNotShown(const std::string& folder) {
    std::string relative;
    // The result must be tested as well, since a path outside Documents also leaves `relative`
    // empty; it gets the album text.
    if (relativeToDocuments(folder, relative) && relative.empty())
        return format("DocumentsShowOnly", {joined(ArchiveTypesOnOffer::archiveExtension())});
    return format("AlbumsShowOnly", {albumTypesText()});
}

std::string AlbumPlaces::format(const std::string& key, const std::vector<std::string>& values) {
    return NamesText::filled(key, values);
}
