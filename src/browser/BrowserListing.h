// BrowserListing.h — the rows of a browser listing: the items of one folder, or of a list of
// paths, read once and put in one of the four orders (name, date, type, size), ascending or
// descending, grouped into sections with their titles; and the item at an index path. It reads
// the disk and draws nothing: the screen shows what it holds.
//
// The orders are strict and stable, so a listing never depends on the order the folder was read
// in; each item's attributes are read once per listing. Not thread-safe: the screen reads and
// replaces it on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "platform/ui/views/IndexPath.h"

class BrowserListing {
public:
    // The orders, as the sort segment numbers them; any other number is the name order.
    static constexpr int kName = 0, kDate = 1, kType = 2, kSize = 3;

    // What a folder's reading leaves out, besides "." and "..", ".DS_Store" and "__MACOSX".
    struct Filter {
        // The root of Documents: Open-in's drop folder "Inbox" is not an item of it.
        bool atRoot = false;
        bool withoutFolders = false;
        // The extensions (lower-case) of the files listed, which are then only what can be read as
        // a file (a regular file, or a link to one): a pipe, socket or device named like one of
        // them is left out, as nothing opened by its type could read it. None lists every item.
        std::optional<std::set<std::string>> extensions;
        // Whether the one listing may see the item at this path (the access gate's answer for
        // them): one it refuses is not listed, nor counted. None lists whatever the rest lets through.
        std::function<bool(const std::string& path)> listable;
    };

    // How the items are put in order.
    struct Arrangement {
        int order = kName;
        bool ascending = true;
        // Tiles of a grid: the name order is one section by full path, without the index.
        bool grid = false;
    };

    // The extensions (lower-case) of the type order's sections, after the folders' and before
    // the rest's: documents, media, pictures.
    struct TypeSections {
        std::set<std::string> documents, media, pictures;
    };

    BrowserListing() = default;
    explicit BrowserListing(TypeSections types) : types_(std::move(types)) {}

    // Lists the items of `folder` (an unreadable folder lists as empty); the number listed.
    size_t readFolder(const std::string& folder, const Filter& filter, const Arrangement& arrangement);
    // Lists these paths (the hits of a search), whatever they are, less those `listable` refuses
    // (Filter::listable); the number listed.
    size_t readPaths(const std::vector<std::string>& paths, const Arrangement& arrangement,
                     const std::function<bool(const std::string& path)>& listable = {});
    // Lists exactly these rows (a screen that lists something else than a folder).
    void setSections(std::vector<std::vector<std::string>> sections, std::optional<std::vector<std::string>> titles);

    const std::vector<std::vector<std::string>>& sections() const { return sections_; }
    // Section titles aligned with sections(); none: no headers and no index.
    const std::optional<std::vector<std::string>>& titles() const { return titles_; }
    // What the listing read the item at `path` as (a link as a link), for an item it lists; none
    // for rows given whole (setSections), which it never read.
    std::optional<FileUtil::ItemKind> kindOf(const std::string& path) const;
    // The path at the index path; "" when out of range.
    std::string item(const platform::ui::IndexPath& ip) const;
    std::optional<platform::ui::IndexPath> find(const std::string& path) const;

private:
    // The item's attributes as the orders need them.
    struct Item {
        std::string path;
        std::string name;
        bool isFolder = false;
        bool isLink = false;
        bool hasDate = false;
        int64_t modified = 0;  // nanoseconds since the epoch
        uint64_t size = 0;
    };
    static bool needsAttributes(const Arrangement& arrangement);
    void arrange(std::vector<Item> items, const Arrangement& arrangement);

    TypeSections types_;
    // The folders and links read (most items are files): what kindOf answers, for the items it
    // finds among the rows (the hashes of their paths, taken when first asked and dropped with the
    // rows).
    std::unordered_set<std::string> folders_, links_;
    bool kindsRead_ = false;
    mutable std::optional<std::unordered_set<size_t>> rowIndex_;
    std::vector<std::vector<std::string>> sections_;
    std::optional<std::vector<std::string>> titles_;
};
