#include "Common/Utils/files/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Common/Utils/files/FileListItem.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;

namespace {
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

bool cancelled() { return platform::Thread::current()->isCancelled(); }

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return {};
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool lexists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string containerFolder(fs::path (*folder)()) {
    if (!platform::Container::isOpen()) return {};
    return folder().string();
}

platform::Date toDate(const struct timespec& ts) {
    return platform::Date(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

using Fd = platform::FileDescriptor;

// One entry of a folder with its own type (DT_DIR, DT_REG, DT_LNK, ...).
struct Entry {
    std::string name;
    unsigned char type;
};

// The entries of one folder in the file system's order, without "." and ".."; false when the folder
// cannot be read. The folder is closed before the caller descends, so deep trees hold no descriptors.
bool readFolder(const std::string& dir, std::vector<Entry>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) type = static_cast<unsigned char>(IFTODT(st.st_mode));
        }
        out.push_back({n, type});
    }
    ::closedir(d);
    return true;
}

// Visits every entry below `dir` depth first, each folder before its contents and its subtree
// complete before its next sibling. `visit(relative, full, type)` answers false to stop the walk;
// with `honourCancel` the walk also stops when the thread is cancelled. Answers false when stopped.
template <typename Visit>
bool walk(const std::string& dir, const std::string& rel, bool honourCancel, Visit& visit) {
    std::vector<Entry> entries;
    if (!readFolder(dir, entries)) return true;
    for (auto& e : entries) {
        if (honourCancel && cancelled()) return false;
        std::string full = join(dir, e.name);
        std::string relative = rel.empty() ? e.name : rel + "/" + e.name;
        if (!visit(relative, full, e.type)) return false;
        if (e.type == DT_DIR && !walk(full, relative, honourCancel, visit)) return false;
    }
    return true;
}

bool isFolderFollowing(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with the folder mode; true when a folder stands there afterwards.
bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (isFolderFollowing(path)) return true;
    std::string parent = FileUtil::getFileDirectory(path);
    if (!parent.empty() && parent != path && !isFolderFollowing(parent)) makeFolders(parent);
    return ::mkdir(path.c_str(), kFolderMode) == 0 || isFolderFollowing(path);
}

bool passes(const std::string& name, const FileUtil::ExtensionFilter* filters) {
    if (!filters) return true;
    return filters->count(platform::Ascii::lowered(FileUtil::getFileExtension(name))) > 0;
}

// Folder components for the relative-path rules: "/" + the path trimmed of "/" at both ends, split
// at "/"; "/" alone gives one empty component.
std::vector<std::string> components(const std::string& path) {
    std::string t = NSStringCategory::trim(path, "/");
    std::vector<std::string> parts{""};
    if (t.empty()) return parts;
    size_t pos = 0;
    for (size_t hit; (hit = t.find('/', pos)) != std::string::npos; pos = hit + 1) parts.push_back(t.substr(pos, hit - pos));
    parts.push_back(t.substr(pos));
    return parts;
}

std::string stripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Copies up to `want` bytes from the current offset of `in` to that of `out`, in the kernel where it
// can. Answers the bytes copied (fewer only at the source's end) or -1 on an I/O error.
int64_t copyChunk(int in, int out, uint64_t want, bool& useKernelCopy, std::vector<char>& buffer) {
    uint64_t got = 0;
    while (got < want) {
        if (useKernelCopy) {
            ssize_t r = ::copy_file_range(in, nullptr, out, nullptr, want - got, 0);
            if (r < 0) {
                if (errno == EINTR) continue;
                if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
                    useKernelCopy = false;
                    continue;
                }
                return -1;
            }
            if (r == 0) break;
            got += static_cast<uint64_t>(r);
            continue;
        }
        if (buffer.empty()) buffer.resize(FileUtil::kCopyChunkSize);
        ssize_t r = ::read(in, buffer.data(), std::min<uint64_t>(want - got, buffer.size()));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        for (ssize_t written = 0; written < r;) {
            ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(r - written));
            if (w < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            written += w;
        }
        got += static_cast<uint64_t>(r);
    }
    return static_cast<int64_t>(got);
}

std::string readSymlink(const std::string& path) {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    return n < 0 ? std::string() : std::string(buf.data(), static_cast<size_t>(n));
}

// The path of a file URL; "" for anything else.
std::string pathFromFileURL(const platform::URL& url) { return url.filePath().value_or(std::string()); }
}  // namespace

// ---- The application's folders ----

std::string FileUtil::documentDirectory() { return containerFolder(&platform::Container::documents); }
std::string FileUtil::appliationSupportDirectory() { return containerFolder(&platform::Container::applicationSupport); }
std::string FileUtil::cachePath() { return containerFolder(&platform::Container::caches); }
std::string FileUtil::tempDirectory() { return containerFolder(&platform::Container::temporary); }

std::string FileUtil::tempBundleIdDirectory() {
    std::string id = platform::Bundle::main().bundleIdentifier();
    if (!isSafeComponent(id)) return {};
    return join(tempDirectory(), id);
}

std::string FileUtil::systemPath() { return join(appliationSupportDirectory(), "System"); }

std::string FileUtil::getUITempDirectory() {
    std::string path = join(systemPath(), "Tmp");
    if (!path.empty()) createFolder(path);
    return path;
}

void FileUtil::removeUITempDirectory() { deleteFile(getUITempDirectory()); }

void FileUtil::removeSystemThumbnailDirectory() { deleteFile(systemPath()); }

void FileUtil::removeSystemTempDirectory() {
    const std::string tmp = tempDirectory();
    if (tmp.empty()) return;
    deleteFiles(getCurrentFilesAndFoldersFullPath(tmp));
}

void FileUtil::removeCacheFiles() {
    const std::string caches = cachePath();
    if (caches.empty()) return;
    deleteFiles(getCurrentFilesAndFoldersFullPath(caches));
}

// ---- Names and extensions ----

std::string FileUtil::getFileName(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    p = stripTrailingSlashes(p);
    if (p == "/") return {};
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string FileUtil::getFileExtension(const std::string& path) {
    std::string name = getFileName(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string FileUtil::getFileNameNoExtension(const std::string& path) {
    std::string name = getFileName(path);
    std::string ext = getFileExtension(name);
    if (ext.empty()) return name;
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string FileUtil::getFileDirectory(const std::string& path) {
    if (path.empty()) return {};
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    p = stripTrailingSlashes(p);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return stripTrailingSlashes(p.substr(0, slash));
}

std::string FileUtil::getUrlExtension(const std::string& urlText) {
    std::string s = urlText.substr(0, urlText.find('?'));
    size_t slash = s.rfind('/');
    if (slash != std::string::npos && slash + 1 < s.size()) s = s.substr(slash + 1);
    if (s.find('.') == std::string::npos) return {};
    return getFileExtension(s);
}

std::string FileUtil::getMimeType(const std::string& path) { return URLUtil::mimeTypeOfFile(path).value_or(""); }

const std::set<std::string>& FileUtil::ignoreFileNames() {
    static const std::set<std::string> names{".DS_Store", "__MACOSX", "Thumbs.db"};
    return names;
}

// ---- Relative paths ----

std::string FileUtil::getRelativePath(const std::string& path, const std::string& base) {
    if (path.empty()) return {};
    auto p = components(path), b = components(base);
    if (b.size() >= p.size()) return {};
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] != p[i]) return {};
    std::string out;
    for (size_t i = b.size(); i < p.size(); ++i) out += "/" + p[i];
    return out;
}

std::string FileUtil::getDocumentRelativePath(const std::string& path) {
    std::string docs = documentDirectory();
    return docs.empty() ? std::string() : getRelativePath(path, docs);
}

std::string FileUtil::getApplicationSupportRelativePath(const std::string& path) {
    std::string support = appliationSupportDirectory();
    return support.empty() ? std::string() : getRelativePath(path, support);
}

bool FileUtil::hasPrefix(const std::string& path, const std::string& prefix) {
    // Anchored and by whole components: deciding "already inside the extraction folder" must not
    // accept a sibling whose name merely starts with the folder's name.
    std::string p = NSStringCategory::trimRight(path, "/") + "/";
    std::string q = NSStringCategory::trimRight(prefix, "/") + "/";
    return p.compare(0, q.size(), q) == 0;
}

// ---- Unique new names ----

std::string FileUtil::getCreateFileName(const std::string& folder, const std::string& filename,
                                        const std::string& extension) {
    if (folder.empty() || !isSafeComponent(filename) || extension.find('/') != std::string::npos ||
        extension.find('\0') != std::string::npos)
        return {};
    const std::string tail = extension.empty() ? std::string() : "." + extension;
    std::string candidate = join(folder, filename + tail);
    if (!lexists(candidate)) return candidate;
    std::string stem = filename, own;
    const std::string ownExt = getFileExtension(filename);
    if (!tail.empty() && !ownExt.empty() && filename.size() > ownExt.size() + 1) {
        stem = filename.substr(0, filename.size() - ownExt.size() - 1);
        own = "." + ownExt;
    }
    for (uint64_t n = 2;; ++n) {
        candidate = join(folder, stem + " " + std::to_string(n) + own + tail);
        if (!lexists(candidate)) return candidate;
    }
}

std::string FileUtil::createFreeFile(const std::string& folder, const std::string& filename,
                                     const std::string& extension) {
    // A name taken between the test and the creation is found taken by O_EXCL: try the next.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate = getCreateFileName(folder, filename, extension);
        if (candidate.empty()) return {};
        Fd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode));
        if (fd) return candidate;
        if (errno != EEXIST) {
            PZ_LOG_WARN("FileUtil", __func__, "cannot create {}: {}", candidate, std::strerror(errno));
            return {};
        }
    }
    return {};
}

std::string FileUtil::getCreateFolderName(const std::string& folder, const std::string& filename) {
    if (folder.empty() || !isSafeComponent(filename)) return {};
    std::string candidate = join(folder, filename);
    if (!lexists(candidate)) return candidate;
    const std::string ext = getFileExtension(filename);
    const std::string stem = ext.empty() ? filename : getFileNameNoExtension(filename);
    const std::string tail = ext.empty() ? std::string() : "." + ext;
    for (uint64_t n = 2;; ++n) {
        candidate = join(folder, stem + " " + std::to_string(n) + tail);
        if (!lexists(candidate)) return candidate;
    }
}

std::string FileUtil::getCreateName(const std::string& folder, const std::string& filename) {
    if (folder.empty() || !isSafeComponent(filename)) return {};
    std::string candidate = join(folder, filename);
    if (!lexists(candidate)) return candidate;
    if (isFolderFollowing(candidate)) return getCreateFolderName(folder, filename);
    const std::string ext = getFileExtension(filename);
    return getCreateFileName(folder, ext.empty() ? filename : getFileNameNoExtension(filename), ext);
}

std::string FileUtil::getNewNameNotInNames(const std::vector<std::string>& names, const std::string& filename,
                                           const std::string& flag) {
    std::set<std::string> taken(names.begin(), names.end());
    if (!taken.count(filename)) return filename;
    for (uint64_t n = 2;; ++n) {
        std::string candidate = filename + "_" + flag + std::to_string(n);
        if (!taken.count(candidate)) return candidate;
    }
}

// ---- Sizes ----

uint64_t FileUtil::getFileSize(const std::string& path) { return fileSizeAtPath(path); }

uint64_t FileUtil::fileSizeAtPath(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t FileUtil::folderSize(const std::string& path) {
    uint64_t ignored = 0;
    return folderSize(path, ignored);
}

uint64_t FileUtil::folderSize(const std::string& path, uint64_t& itemNumber) {
    if (path.empty()) return 0;
    uint64_t total = 0;
    auto visit = [&](const std::string&, const std::string& full, unsigned char) {
        struct stat st;
        if (::lstat(full.c_str(), &st) == 0) {
            total += static_cast<uint64_t>(st.st_size);
            ++itemNumber;
        }
        return true;
    };
    walk(path, {}, false, visit);
    return total;
}

uint64_t FileUtil::getFileSizeFiles(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& p : paths) {
        if (cancelled()) break;
        total += isDirectoryFilePath(p) ? folderSize(p) : getFileSize(p);
    }
    return total;
}

std::optional<uint64_t> FileUtil::getFreeSpace(const std::string& path) {
    std::string place = path;
    struct statvfs vfs {};
    while (::statvfs(place.c_str(), &vfs) != 0) {
        if (errno != ENOENT) return std::nullopt;
        std::string parent = getFileDirectory(place);
        if (parent.empty() || parent == place) return std::nullopt;
        place = std::move(parent);
    }
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

uint64_t FileUtil::getHandleFileSize(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return 0;
    off_t end = ::lseek(fd.get(), 0, SEEK_END);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

std::string FileUtil::formatSize(uint64_t bytes) {
    char buf[64];
    const double b = static_cast<double>(bytes);
    if (bytes == 0) return "0";
    if (bytes <= 1023) std::snprintf(buf, sizeof buf, "%lluB", static_cast<unsigned long long>(bytes));
    else if (bytes < 1048576ULL) std::snprintf(buf, sizeof buf, "%.1fK", b / 1024.0);
    else if (bytes < 1073741824ULL) std::snprintf(buf, sizeof buf, "%.2fM", b / 1048576.0);
    else std::snprintf(buf, sizeof buf, "%.3fG", b / 1073741824.0);
    return buf;
}

// ---- Listings and walks ----

std::vector<std::string> FileUtil::getCurrentFilesFullPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries) {
        std::string full = join(path, e.name);
        bool folder = e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(full));
        if (!folder) out.push_back(std::move(full));
    }
    return out;
}

std::vector<std::string> FileUtil::getCurrentFilesAndFoldersFullPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries) out.push_back(join(path, e.name));
    return out;
}

std::vector<std::string> FileUtil::getCurrentFilesAndFoldersFullPath(
    const std::string& path, const std::function<bool(const std::string&, const std::string&)>& checkFile) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries) {
        std::string full = join(path, e.name);
        if (!checkFile || checkFile(full, e.name)) out.push_back(std::move(full));
    }
    return out;
}

std::vector<std::string> FileUtil::getCurrentFoldersFullPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return out;
    for (auto& e : entries)
        if (e.type == DT_DIR) out.push_back(join(path, e.name));
    return out;
}

void FileUtil::foldersnameOfCurrentDirectory(const std::string& path, std::vector<std::string>& pfiles) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return;
    for (auto& e : entries)
        if (e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(join(path, e.name)))) pfiles.push_back(e.name);
}

void FileUtil::contentsOfFolder(const std::string& path, std::vector<std::string>& tFiles,
                                const ExtensionFilter* filters) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return;
    for (auto& e : entries) {
        if (!filters) {
            tFiles.push_back(e.name);
            continue;
        }
        bool folder = e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(join(path, e.name)));
        if (!folder && passes(e.name, filters)) tFiles.push_back(e.name);
    }
}

uint64_t FileUtil::getFileCountInDirectory(const std::string& path) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return 0;
    return entries.size();
}

uint64_t FileUtil::getFilesNumberInFolder(const std::string& path, bool containsFolder,
                                          const ExtensionFilter* filters) {
    std::vector<Entry> entries;
    if (path.empty() || !readFolder(path, entries)) return 0;
    uint64_t count = 0;
    for (auto& e : entries) {
        bool folder = e.type == DT_DIR || (e.type == DT_LNK && isFolderFollowing(join(path, e.name)));
        if (folder) count += containsFolder ? 1 : 0;
        else if (passes(e.name, filters)) ++count;
    }
    return count;
}

void FileUtil::filesInFolder(const std::string& path, std::vector<std::string>& tFiles, bool containsFolder,
                             const ExtensionFilter* filters) {
    if (path.empty()) return;
    auto visit = [&](const std::string&, const std::string& full, unsigned char type) {
        if (type == DT_DIR) {
            if (containsFolder) tFiles.push_back(full);
        } else {
            std::string name = full.substr(full.rfind('/') + 1);
            if (name != ".DS_Store" && passes(name, filters)) tFiles.push_back(full);
        }
        return true;
    };
    walk(path, {}, false, visit);
}

void FileUtil::filesInFolder(const std::string& path, std::vector<std::string>& tFiles) {
    filesInFolder(path, tFiles, false, nullptr);
}

std::vector<std::string> FileUtil::getSubFilesInFolder(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    auto visit = [&](const std::string& rel, const std::string&, unsigned char) {
        out.push_back(rel);
        return true;
    };
    walk(path, {}, false, visit);
    return out;
}

std::vector<std::string> FileUtil::subpathsFullPathAtPath(const std::string& path) {
    if (!isDirectoryFilePath(path)) return {};
    return getTotalAllFilesFullPath(path);
}

std::vector<std::string> FileUtil::getTotalAllFilesFullPath(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    auto visit = [&](const std::string& rel, const std::string& full, unsigned char) {
        if (!platform::Ascii::equalsIgnoringCase(rel, ".DS_Store")) out.push_back(full);
        return true;
    };
    walk(path, {}, false, visit);
    return out;
}

std::vector<std::string> FileUtil::getTotalFoldersFullPath(const std::string& path) {
    std::vector<std::string> out;
    if (path.empty()) return out;
    auto visit = [&](const std::string&, const std::string& full, unsigned char type) {
        if (type == DT_DIR) out.push_back(full);
        return true;
    };
    walk(path, {}, false, visit);
    return out;
}

std::vector<std::string> FileUtil::subpathsAtPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    auto visit = [&](const std::string& rel, const std::string&, unsigned char) {
        out.push_back(rel);
        return true;
    };
    for (const auto& p : paths) {
        if (!isDirectoryFilePath(p)) continue;
        if (!walk(p, {}, true, visit)) break;
    }
    return out;
}

std::vector<std::string> FileUtil::subpathsFullPathAtPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    auto visit = [&](const std::string& rel, const std::string& full, unsigned char) {
        if (!platform::Ascii::equalsIgnoringCase(rel, ".DS_Store")) out.push_back(full);
        return true;
    };
    for (const auto& p : paths) {
        if (!isDirectoryFilePath(p)) continue;
        if (!walk(p, {}, true, visit)) break;
    }
    return out;
}

namespace {
bool buildTree(const std::shared_ptr<FileListItem>& node) {
    if (!node || !node->isDirectory()) return true;
    std::vector<Entry> entries;
    if (!readFolder(node->path(), entries)) return true;
    for (auto& e : entries) {
        if (e.name == ".DS_Store") continue;
        if (cancelled()) return false;
        auto child = FileListItem::instanceWithPath(join(node->path(), e.name));
        node->addChild(child);
        if (child->isDirectory() && !buildTree(child)) return false;
    }
    return true;
}
}  // namespace

void FileUtil::recuriseFileModelList(const std::shared_ptr<FileListItem>& node) { buildTree(node); }

// ---- Creating and reading ----

bool FileUtil::createFolder(const std::string& path) { return makeFolders(path); }

bool FileUtil::createFolder(const std::string& path, std::optional<platform::Date> date,
                            std::optional<platform::Date> created) {
    if (!createFolder(path)) return false;
    if (date) setFileModifiedDate(date, created, path);
    return true;
}

bool FileUtil::createFile(const std::string& path, uint32_t permissions) {
    if (path.empty()) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        ::unlink(path.c_str());
    }
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions & 07777)));
    return fd.get() >= 0;
}

bool FileUtil::createFile(const std::string& path) { return createFile(path, kFileMode); }

uint64_t FileUtil::appendDataToFile(const std::string& path, const std::vector<uint8_t>& data) {
    if (path.empty()) return 0;
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    Fd fd(exists ? ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
    if (fd.get() < 0) return 0;
    if (!fd.writeAll(data.data(), data.size())) return 0;
    if (!exists) return data.size();
    struct stat st;
    return ::fstat(fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void FileUtil::emptyFile(const std::string& path) {
    if (!path.empty() && ::access(path.c_str(), F_OK) == 0) (void)::truncate(path.c_str(), 0);
}

std::optional<std::vector<uint8_t>> FileUtil::readFileData(const std::string& path, uint64_t length) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    while (out.size() < length) {
        ssize_t r = ::read(fd.get(), buf, std::min<uint64_t>(sizeof buf, length - out.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::nullopt;  // unreadable, or a folder
        if (r == 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

std::optional<std::string> FileUtil::readFileToChar(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    auto out = fd.readToEnd();
    if (!out || out->empty()) return std::nullopt;
    return out;
}

// ---- Copying ----

bool FileUtil::copyItem(const std::string& path, const std::string& desPath, IActionProgress* delegate) {
    if (path.empty() || desPath.empty() || ::access(path.c_str(), F_OK) != 0) return false;
    if (!isDirectoryFilePath(path)) return copyFile(path, desPath, true, false, delegate);

    // A folder copied into itself would walk what it has just written.
    std::error_code ec;
    const fs::path src = fs::canonical(path, ec);
    const fs::path des = fs::weakly_canonical(desPath, ec);
    if (ec) return false;
    const std::string s = src.string(), d = des.string();
    if (d == s || d.compare(0, s.size() + 1, s + "/") == 0) {
        PZ_LOG_WARN("FileUtil", __func__, "refused: {} lies inside {}", d, s);
        return false;
    }

    // A tree that cannot be created answers false: a move built on copy-then-delete must not go on.
    if (!createFolder(desPath)) {
        PZ_LOG_WARN("FileUtil", __func__, "cannot create folder {}", desPath);
        return false;
    }
    bool ok = true;
    auto visit = [&](const std::string& rel, const std::string& full, unsigned char type) {
        if (cancelled()) {
            PZ_LOG("FileUtil", "copyItem", "Cancel");
            ok = false;
            return false;
        }
        const std::string target = join(desPath, rel);
        if (type == DT_DIR) {
            if (!createFolder(target)) {
                PZ_LOG_WARN("FileUtil", "copyItem", "cannot create folder {}", target);
                ok = false;
            }
        } else if (type == DT_LNK) {
            // A link is copied as a link: following it could copy what lies outside the folder. It
            // replaces nothing but a link or a file.
            struct stat st;
            if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                PZ_LOG_WARN("FileUtil", "copyItem", "refused: a link would replace the folder {}", target);
                ok = false;
                return true;
            }
            ::unlink(target.c_str());
            ok = createAliasPath(target, readSymlink(full)) && ok;
        } else if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) {
            // A pipe, socket or device holds no data of its own; opening one could wait forever.
            PZ_LOG_WARN("FileUtil", "copyItem", "skipped {}: not a regular file", full);
        } else {
            ok = copyFile(full, target, true, false, delegate) && ok;
        }
        return true;
    };
    walk(path, {}, false, visit);
    return ok;
}

namespace {

// Copies everything from `in` to `out` in chunks, reporting each to `delegate`; false on a cancel
// or an I/O error. A source that became shorter ends the copy early.
bool copyChunks(int in, int out, uint64_t size, IActionProgress* delegate, const std::string& path,
                const std::string& desPath) {
    uint64_t done = 0;
    bool useKernelCopy = true;
    std::vector<char> buffer;
    while (done < size) {
        if (cancelled()) {
            PZ_LOG("FileUtil", "copyFile", "Cancel");
            return false;
        }
        int64_t n = copyChunk(in, out, std::min(FileUtil::kCopyChunkSize, size - done), useKernelCopy, buffer);
        if (n < 0) {
            PZ_LOG_WARN("FileUtil", "copyFile", "I/O error copying {} to {}: {}", path, desPath, std::strerror(errno));
            return false;
        }
        if (n == 0) break;  // the source became shorter while it was copied
        done += static_cast<uint64_t>(n);
        if (delegate) delegate->progressFinished(static_cast<uint64_t>(n));
    }
    return true;
}

}  // namespace

bool FileUtil::copyFile(const std::string& path, const std::string& desPath, bool isOverWrite, bool isAppend,
                        IActionProgress* delegate) {
    (void)isAppend;  // an existing destination kept by !isOverWrite is appended to either way
    if (path.empty() || desPath.empty()) return false;
    // Without O_NONBLOCK the open of a pipe would wait for a writer that may never come; anything
    // but a regular file is refused before a byte is read.
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat sst;
    if (in.get() < 0 || ::fstat(in.get(), &sst) != 0 || !S_ISREG(sst.st_mode)) {
        PZ_LOG_WARN("FileUtil", __func__, "cannot read {}: not a readable regular file", path);
        return false;
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    // Only a regular file (or nothing) at the destination may be written: a folder, a link, a
    // device or a pipe there is refused, never deleted.
    struct stat dst;
    const bool occupied = ::lstat(desPath.c_str(), &dst) == 0;
    if (occupied && !S_ISREG(dst.st_mode)) {
        PZ_LOG_WARN("FileUtil", __func__, "refused: {} is not a regular file", desPath);
        return false;
    }
    if (occupied && dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino) {
        PZ_LOG_WARN("FileUtil", __func__, "refused: {} is the source itself", desPath);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(sst.st_size);

    if (isOverWrite) {
        // The copy goes to a new file beside the destination and replaces it only when complete:
        // a cancel or a full disk leaves the old file as it was.
        platform::AtomicFile out(desPath, kFileMode);
        platform::Error error;
        if (!out.open(&error)) {
            PZ_LOG_WARN("FileUtil", __func__, "cannot write beside {}: {}", desPath, error.localizedDescription());
            return false;
        }
        if (!copyChunks(in.get(), out.descriptor().get(), size, delegate, path, desPath)) return false;  // abandoned
        if (!out.commit(&error)) {
            PZ_LOG_WARN("FileUtil", __func__, "cannot replace {}: {}", desPath, error.localizedDescription());
            return false;
        }
        return true;
    }

    bool created = false;
    Fd out(::open(desPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (out.get() < 0 && errno == ENOENT) {
        out.reset(::open(desPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode));
        created = out.valid();
    }
    struct stat ost;
    if (out.get() < 0 || ::fstat(out.get(), &ost) != 0 || !S_ISREG(ost.st_mode)) {
        PZ_LOG_WARN("FileUtil", __func__, "cannot write {}", desPath);
        return false;
    }
    ::fcntl(out.get(), F_SETFL, ::fcntl(out.get(), F_GETFL) & ~O_NONBLOCK);
    const off_t originalSize = ::lseek(out.get(), 0, SEEK_END);
    if (originalSize < 0) return false;

    bool ok = copyChunks(in.get(), out.get(), size, delegate, path, desPath);
    if (!ok) {
        // No partial result: a new destination goes away, an appended one is cut back.
        if (created) ::unlink(desPath.c_str());
        else (void)::ftruncate(out.get(), originalSize);
    }
    if (!out.close() && ok) {
        if (created) ::unlink(desPath.c_str());
        return false;
    }
    return ok;
}

// ---- Deleting ----

bool FileUtil::deleteFile(const std::string& path, platform::Error* error) {
    if (!lexists(path)) return true;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        PZ_LOG_WARN("FileUtil", __func__, "{} {}", path, ec.message());
        return platform::setError(error, platform::Error::posix(ec.value(), path));
    }
    return true;
}

void FileUtil::deleteFiles(const std::vector<std::string>& paths) {
    for (const auto& p : paths) deleteFile(p);
}

std::shared_ptr<platform::Thread> FileUtil::deleteFileInThread(const std::string& path) {
    return platform::Thread::detachNewThread([path] { deleteFile(path); }, "FileUtil.deleteFile");
}

std::shared_ptr<platform::Thread> FileUtil::deleteSubFilesInThread(const std::string& path) {
    auto paths = subpathsFullPathAtPath(path);
    return platform::Thread::detachNewThread([paths = std::move(paths)] { deleteFiles(paths); }, "FileUtil.deleteFiles");
}

// ---- Attributes, types and links ----

std::optional<platform::Date> FileUtil::getFileMidified(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return toDate(st.st_mtim);
}

std::optional<platform::Date> FileUtil::getFileCreated(const std::string& path) {
    struct statx stx;
    if (path.empty() || ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &stx) != 0) return std::nullopt;
    if (!(stx.stx_mask & STATX_BTIME)) return std::nullopt;
    return platform::Date(static_cast<double>(stx.stx_btime.tv_sec) + stx.stx_btime.tv_nsec / 1e9);
}

bool FileUtil::setFileModifiedDate(std::optional<platform::Date> date, std::optional<platform::Date> created,
                                   const std::string& fullPath, platform::Error* error) {
    (void)created;  // Linux keeps the birth time itself; it cannot be set
    if (!date) return true;
    const double t = date->timeIntervalSince1970();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(std::floor(t));
    times[1].tv_nsec = static_cast<long>((t - std::floor(t)) * 1e9);
    if (::utimensat(AT_FDCWD, fullPath.c_str(), times, 0) != 0) {
        platform::Error e = platform::Error::posix(errno, fullPath);
        PZ_LOG_WARN("FileUtil", __func__, "{} {}", fullPath, std::strerror(static_cast<int>(e.code)));
        return platform::setError(error, e);
    }
    return true;
}

bool FileUtil::setFileModifiedDate(std::optional<platform::Date> date, const std::string& fullPath,
                                   platform::Error* error) {
    return setFileModifiedDate(date, std::nullopt, fullPath, error);
}

bool FileUtil::setfullPermission(const std::string& path, platform::Error* error) {
    const mode_t mode = isDirectoryFilePath(path) ? kFolderMode : kFileMode;
    if (::chmod(path.c_str(), mode) != 0) return platform::setError(error, platform::Error::posix(errno, path));
    return true;
}

bool FileUtil::setFilePermission(const std::string& path, uint32_t permission, platform::Error* error) {
    if (::chmod(path.c_str(), static_cast<mode_t>((permission | kFileMode) & 07777)) != 0)
        return platform::setError(error, platform::Error::posix(errno, path));
    return true;
}

bool FileUtil::isDirectoryFilePath(const std::string& path) { return isFolderFollowing(path); }

bool FileUtil::isDirectoryFileType(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtil::isReguralFilePath(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileUtil::isReguralFileURL(const platform::URL& url) { return isReguralFilePath(pathFromFileURL(url)); }

bool FileUtil::isDirectoryFileURL(const platform::URL& url) { return isDirectoryFileType(pathFromFileURL(url)); }

bool FileUtil::isSybolicLinkPath(const std::string& path, std::string* destination) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    if (destination) *destination = readSymlink(path);
    return true;
}

bool FileUtil::createAliasPath(const std::string& path, const std::string& target, platform::Error* error) {
    if (::symlink(target.c_str(), path.c_str()) == 0) return true;
    if (error) *error = platform::Error::posix(errno, path);
    return false;
}

bool FileUtil::fileIsAlias(const std::string&, std::string*) { return false; }
std::optional<std::string> FileUtil::resolvingAlias(const std::string&) { return std::nullopt; }
std::optional<std::string> FileUtil::resolvingAliasURL(const platform::URL&) { return std::nullopt; }
