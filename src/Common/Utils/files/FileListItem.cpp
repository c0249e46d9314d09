/*
 * Takes type and size from disk once, at construction, while name, date and URL are worked out
 * from the stored path at each call.
 */
#include "Common/Utils/files/FileListItem.h"

#include <sys/stat.h>

#include "Common/Utils/files/FileUtil.h"

FileListItem::FileListItem(Tag, std::string path) : path_(std::move(path)) {
    struct stat st;
    // When this fails, as for a missing path, the node still exists, as a non-folder of 0 bytes.
    if (::lstat(path_.c_str(), &st) == 0) {
        isDirectory_ = S_ISDIR(st.st_mode);
        totalBytes_ = static_cast<uint64_t>(st.st_size);
    }
}

std::shared_ptr<FileListItem> FileListItem::instanceWithPath(const std::string& path) {
    // make_shared needs a public constructor; the private Tag keeps other callers out.
    return std::make_shared<FileListItem>(Tag{}, path);
}

std::string FileListItem::filename() const { return FileUtil::getFileName(path_); }

std::optional<platform::Date> FileListItem::lastModifiedDate() const { return FileUtil::getFileMidified(path_); }

platform::URL FileListItem::URL() const { return platform::URL::fileURLWithPath(path_); }

int FileListItem::compare(const FileListItem& other) const {
    int c = filename().compare(other.filename());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void FileListItem::addChild(const std::shared_ptr<FileListItem>& child) {
    if (!child) return;
    // Weak, since a strong pointer back would form a cycle with childrens_ and keep both nodes
    // alive.
    child->parent_ = weak_from_this();
    childrens_.push_back(child);
}
