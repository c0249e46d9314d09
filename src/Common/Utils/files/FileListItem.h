// FileListItem.h — one node of a tree of files: an item's path, its own type and size when the
// node was made, and its children. FileUtil::recuriseFileModelList fills a folder's tree.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"

class FileListItem : public std::enable_shared_from_this<FileListItem> {
public:
    // A node for the item at `path`, its attributes read without following a link.
    static std::shared_ptr<FileListItem> instanceWithPath(const std::string& path);

    const std::string& path() const { return path_; }
    // The item's own type is folder (a link to a folder is not one).
    bool isDirectory() const { return isDirectory_; }
    uint64_t totalBytes() const { return totalBytes_; }
    // The children in the order they were added; empty before the first addChild.
    const std::vector<std::shared_ptr<FileListItem>>& childrens() const { return childrens_; }
    // The node this one was added to; null for a root (not owned).
    std::shared_ptr<FileListItem> parent() const { return parent_.lock(); }
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    std::string filename() const;
    std::optional<platform::Date> lastModifiedDate() const;
    const std::string& fullpath() const { return path_; }
    platform::URL URL() const;
    bool isShared() const { return false; }
    std::string accessUsers() const { return {}; }

    // The same path, exactly.
    bool isEqual(const FileListItem& other) const { return path_ == other.path_; }
    // -1, 0 or 1 as the file names compare.
    int compare(const FileListItem& other) const;
    // Appends `child` and makes this node its parent.
    void addChild(const std::shared_ptr<FileListItem>& child);
    void removeAllChildrens() { childrens_.clear(); }

private:
    struct Tag {};

public:
    FileListItem(Tag, std::string path);

private:
    std::string path_;
    bool isDirectory_ = false;
    uint64_t totalBytes_ = 0;
    std::vector<std::shared_ptr<FileListItem>> childrens_;
    std::weak_ptr<FileListItem> parent_;
    std::string identifier_;
};
