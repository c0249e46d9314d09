#include "Common/Utils/items/ThumbnailCacheFiles.h"

#include <openssl/evp.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "platform/foundation/FileStatus.h"

namespace fs = std::filesystem;

namespace {

const char* kThumbSuffix = "_thumb";
const char* kThumbFileSuffix = "_75_75";
const char* kScreenFileSuffix = "_screen";
// After a folder's thumbnail file's name: the record of what its cover was drawn from.
const char* kCoverSourceSuffix = ".from";
// Items whose relative path cannot name a cache folder share this folder, keyed by a hash.
const char* kOutsideFolder = "_thumb";

// The Documents-relative path split into components, when every one is a plain name; none for
// items outside Documents (and for Documents itself).
std::optional<std::vector<std::string>> relativeComponents(const std::string& path) {
    const std::string rel = FileUtil::getDocumentRelativePath(path);
    if (rel.empty()) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string part = rel.substr(start, end - start);
        if (!FileUtil::isSafeComponent(part)) return std::nullopt;
        parts.push_back(std::move(part));
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

std::string pathHash(const std::string& path) {
    const std::string normal = fs::path(path).lexically_normal().string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(normal.data(), normal.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < 16 && i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The cache's root; made only for a caller that writes (`isCreate`), which makes the folders below
// it as well: one that looks for a cached picture asks nothing of the file system here.
std::string cacheRoot(bool isSystem, bool isCreate = true) {
    if (FileUtil::documentDirectory().empty()) return {};
    if (!isCreate) return FileOpertion::thumbnailDirectoryPath(isSystem);
    return isSystem ? FileOpertion::getSysThumbnailDirectory() : FileOpertion::getLocalThumbnailDirectory();
}

std::string joined(std::string base, const std::vector<std::string>& parts) {
    for (const auto& p : parts) base += "/" + p;
    return base;
}

void removeAll(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
}

void createParent(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
}

// Copies or moves a cache folder; errors are ignored (a missing cache file is made again).
void carry(const std::string& from, const std::string& to, bool isCopy) {
    removeAll(to);
    createParent(to);
    std::error_code ec;
    if (isCopy) {
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    } else {
        fs::rename(from, to, ec);
        if (ec) {
            fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
            if (!ec) removeAll(from);
        }
    }
}
// The cache folder of `path` under the cache root `root` (not empty).
std::string thumbDirectoryUnder(const std::string& root, const std::string& path) {
    if (auto parts = relativeComponents(path)) return joined(root, *parts) + kThumbSuffix;
    return root + "/" + kOutsideFolder + "/" + pathHash(path.empty() ? "/" : path);
}

}  // namespace

std::string ThumbnailCacheFiles::getThumbFileDirectory(const std::string& path, bool isSystem, bool isCreate) {
    const std::string root = cacheRoot(isSystem, isCreate);
    if (root.empty()) return {};
    std::string dir = thumbDirectoryUnder(root, path);
    // A cache file that cannot be written in it is made again the next time it is asked for.
    if (isCreate) (void)FileUtil::createFolder(dir);
    return dir;
}

std::string ThumbnailCacheFiles::getThumbFileForPath(const std::string& path, bool isSystem, bool isCreate) {
    const std::string dir = getThumbFileDirectory(path, isSystem, isCreate);
    if (dir.empty()) return {};
    return dir + "/" + FileUtil::getFileNameNoExtension(path) + kThumbFileSuffix + ".jpg";
}

std::vector<std::string> ThumbnailCacheFiles::getThumbFilesForPaths(const std::vector<std::string>& paths) {
    // The cache root is looked up (and made) once for all of them, not once per item.
    const std::string root = cacheRoot(false);
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const auto& path : paths)
        out.push_back(root.empty() ? std::string()
                                   : thumbDirectoryUnder(root, path) + "/" + FileUtil::getFileNameNoExtension(path) +
                                         kThumbFileSuffix + ".jpg");
    return out;
}

std::string ThumbnailCacheFiles::getCoverSourceFile(const std::string& folder) {
    const std::string thumb = getThumbFileForPath(folder, false, false);
    return thumb.empty() ? std::string() : thumb + kCoverSourceSuffix;
}

std::string ThumbnailCacheFiles::getScreenFilePath(const std::string& path, bool isCreate) {
    const std::string dir = getThumbFileDirectory(path, false, isCreate);
    if (dir.empty()) return {};
    return dir + "/" + FileUtil::getFileNameNoExtension(path) + kScreenFileSuffix + ".jpg";
}

bool ThumbnailCacheFiles::isHadScreenFilePath(const std::string& path) {
    return platform::FileStatus::exists(getScreenFilePath(path, false));
}

std::string ThumbnailCacheFiles::getThumbMirrorDirectory(const std::string& path, bool isSystem) {
    auto parts = relativeComponents(path);
    const std::string root = parts ? cacheRoot(isSystem) : std::string();
    return root.empty() ? std::string() : joined(root, *parts);
}

// ---- Keeping the cache in step ----

void ThumbnailCacheFiles::removeThumbAndScreenImage(const std::string& path) {
    removeAll(getThumbFileDirectory(path, false, false));
    if (FileUtil::isDirectoryFilePath(path)) removeAll(getThumbMirrorDirectory(path));
}

void ThumbnailCacheFiles::removeDirectoryThumbAndScreenImage(const std::string& folder) {
    removeAll(getThumbMirrorDirectory(folder));
}

void ThumbnailCacheFiles::dealwithThumbnailAndScreenImage(const std::string& path, const std::string& desPath,
                                                          bool isCopy) {
    const bool isFolder = FileUtil::isDirectoryFilePath(path);
    if (isFolder) {
        const std::string from = getThumbMirrorDirectory(path), to = getThumbMirrorDirectory(desPath);
        if (!from.empty() && !to.empty() && from != to && platform::FileStatus::exists(from)) carry(from, to, isCopy);
    }
    const std::string from = getThumbFileDirectory(path, false, false);
    const std::string to = getThumbFileDirectory(desPath, false, false);
    if (from.empty() || to.empty() || from == to || !platform::FileStatus::exists(from)) return;
    carry(from, to, isCopy);
    const std::string oldName = FileUtil::getFileNameNoExtension(path),
                      newName = FileUtil::getFileNameNoExtension(desPath);
    if (oldName == newName) return;
    std::error_code ec;
    fs::rename(to + "/" + oldName + kThumbFileSuffix + ".jpg", to + "/" + newName + kThumbFileSuffix + ".jpg", ec);
    if (!isFolder)
        fs::rename(to + "/" + oldName + kScreenFileSuffix + ".jpg", to + "/" + newName + kScreenFileSuffix + ".jpg",
                   ec);
    else
        fs::rename(to + "/" + oldName + kThumbFileSuffix + ".jpg" + kCoverSourceSuffix,
                   to + "/" + newName + kThumbFileSuffix + ".jpg" + kCoverSourceSuffix, ec);
}

void ThumbnailCacheFiles::removeFileImageLocalCache() {
    if (FileUtil::systemPath().empty()) return;
    removeAll(FileUtil::systemPath() + "/LocalThumbnail");
}
