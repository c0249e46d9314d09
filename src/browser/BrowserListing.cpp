// Reading the items of a listing and the four orders.
#include "browser/BrowserListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/FileStatus.h"
#include "platform/ui/IndexedCollation.h"

namespace ui = platform::ui;

namespace {

// Case-insensitive order of texts, ties by their bytes: a strict order whatever the input order.
int compareIgnoringCase(const std::string& a, const std::string& b) {
    // Names that differ in nothing but case fall through to the byte comparison, so "A.txt" comes
    // before "a.txt" on every run and equal means identical.
    if (int c = ::strcasecmp(a.c_str(), b.c_str())) return c;
    return a.compare(b);
}

// readPaths passes this for a path that has no status. fillAttributes is then told ok is false and
// reads none of its fields.
const struct stat noStat {};

// Whether the entry `name` of the folder `dirFd`, of the type the folder read gave, reads as a
// file: a regular file, or a link to one.
bool readsAsFile(int dirFd, const char* name, unsigned char type) {
    // The folder read already settles a regular file, so the extra status call is spent on links
    // alone.
    if (type == DT_REG) return true;
    if (type != DT_LNK) return false;
    struct stat target;
    // Flags of 0 make fstatat follow the link. A dangling link fails the call and a link to a
    // folder fails S_ISREG, so both answer false.
    return ::fstatat(dirFd, name, &target, 0) == 0 && S_ISREG(target.st_mode);
}

// `st` may be uninitialised when `ok` is false, so no field is read without checking it first. The
// date joins seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
void fillAttributes(const struct stat& st, bool ok, bool& hasDate, int64_t& modified, uint64_t& size) {
    hasDate = ok;
    modified = ok ? int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : 0;
    size = ok ? uint64_t(st.st_size) : 0;
}

// The range test relies on kDate, kType and kSize being consecutive (1 to 3). An order of -1 or 7
// becomes kName, so callers can pass the segment's number unchecked.
int orderOf(const BrowserListing::Arrangement& a) {
    return (a.order >= BrowserListing::kDate && a.order <= BrowserListing::kSize) ? a.order : BrowserListing::kName;
}

}  // namespace

// The name and type orders work from the name and the entry's kind, so a listing in those orders
// can skip the status call for most entries.
bool BrowserListing::needsAttributes(const Arrangement& arrangement) {
    const int order = orderOf(arrangement);
    return order == kDate || order == kSize;
}

// ---- Reading ----

size_t BrowserListing::readFolder(const std::string& folder, const Filter& filter, const Arrangement& arrangement) {
    const bool needStat = needsAttributes(arrangement);
    std::vector<Item> items;
    if (DIR* d = folder.empty() ? nullptr : ::opendir(folder.c_str())) {  // an unreadable folder lists as empty
        // Both "/a" and "/a/" give "/a/x" for the entry x. `folder` can't be empty here, since an
        // empty one never gets a directory handle, so back() is valid.
        const std::string base = folder.back() == '/' ? folder : folder + "/";
        while (auto* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
            if (filter.atRoot && std::strcmp(n, FileUtil::kInboxName) == 0) continue;
            if (std::strcmp(n, ".DS_Store") == 0 || std::strcmp(n, "__MACOSX") == 0) continue;
            Item item;
            item.name = n;
            unsigned char type = e->d_type;
            struct stat st;
            bool statOk = false;
            // Some file systems report DT_UNKNOWN for their entries; the status call then supplies
            // the kind even when the order needs no attributes.
            if (needStat || type == DT_UNKNOWN) {
                // The entry itself: a link is an item of its own, never what it points to.
                statOk = ::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0;
                // If the status call failed, the type stays as the folder read gave it. An entry
                // still unknown counts as neither folder nor link.
                if (statOk) type = IFTODT(st.st_mode);
            }
            item.isFolder = type == DT_DIR;
            item.isLink = type == DT_LNK;
            // Folders are tested against withoutFolders alone, never against the extensions. For
            // the rest the extension is checked first, so a link's target is looked up only when
            // its name already matches.
            if (item.isFolder ? filter.withoutFolders
                              : (filter.extensions && (!filter.extensions->count(PathText::lowerExtension(item.name)) ||
                                                       !readsAsFile(::dirfd(d), n, type))))
                continue;
            item.path = base + item.name;
            if (filter.listable && !filter.listable(item.path)) continue;
            if (needStat) fillAttributes(st, statOk, item.hasDate, item.modified, item.size);
            items.push_back(std::move(item));
        }
        ::closedir(d);
    }
    // Counted before the items are moved into arrange, which leaves nothing here to count.
    const size_t count = items.size();
    arrange(std::move(items), arrangement);
    return count;
}

// A path without a status is still listed, as a file with no date and size 0. Repeated paths stay
// repeated, and the order they came in gives way to the arrangement.
size_t BrowserListing::readPaths(const std::vector<std::string>& paths, const Arrangement& arrangement,
                                 const std::function<bool(const std::string& path)>& listable) {
    const bool needStat = needsAttributes(arrangement);
    std::vector<Item> items;
    items.reserve(paths.size());
    for (const auto& p : paths) {
        if (listable && !listable(p)) continue;
        Item item;
        item.path = p;
        item.name = FileUtil::getFileName(p);
        const std::optional<struct stat> st = platform::FileStatus::entry(p);
        item.isFolder = st && S_ISDIR(st->st_mode);
        item.isLink = st && S_ISLNK(st->st_mode);
        if (needStat) fillAttributes(st ? *st : noStat, st.has_value(), item.hasDate, item.modified, item.size);
        items.push_back(std::move(item));
    }
    const size_t count = items.size();
    arrange(std::move(items), arrangement);
    return count;
}

void BrowserListing::setSections(std::vector<std::vector<std::string>> sections,
                                 std::optional<std::vector<std::string>> titles) {
    folders_.clear();
    links_.clear();
    // Makes kindOf answer none for these rows. The hash index goes too, because it describes the
    // rows being replaced.
    kindsRead_ = false;
    rowIndex_.reset();
    sections_ = std::move(sections);
    titles_ = std::move(titles);
}

// ---- The orders ----

void BrowserListing::arrange(std::vector<Item> items, const Arrangement& arrangement) {
    const bool asc = arrangement.ascending;
    const int type = orderOf(arrangement);
    sections_.clear();
    titles_.reset();
    folders_.clear();
    links_.clear();
    rowIndex_.reset();
    kindsRead_ = true;
    // The kinds must be recorded before any section is built, because pathsOf moves the paths out
    // of the items.
    for (const auto& item : items) {
        if (item.isFolder) folders_.insert(item.path);
        else if (item.isLink) links_.insert(item.path);
    }
    // Turns item indices into rows by moving each path, so an index may be handed over once, and
    // nothing may compare that item's path afterwards. Names stay intact for later sections.
    auto pathsOf = [&](const std::vector<size_t>& order) {
        std::vector<std::string> out;
        out.reserve(order.size());
        for (size_t i : order) out.push_back(std::move(items[i].path));
        return out;
    };
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});

    if (type == kName && !arrangement.grid) {
        auto collation = ui::IndexedCollation::current();
        std::vector<std::string> names;
        names.reserve(items.size());
        for (auto& it : items) names.push_back(it.name);
        auto sections = collation->partition(names);
        std::vector<std::string> titles = collation->sectionTitles();
        // Titles and sections are reversed together so that index s still pairs them; the rows
        // inside are reversed as well, making the whole list run backwards.
        if (!asc) {
            std::reverse(titles.begin(), titles.end());
            std::reverse(sections.begin(), sections.end());
            for (auto& s : sections) std::reverse(s.begin(), s.end());
        }
        std::vector<std::string> keptTitles;
        for (size_t s = 0; s < sections.size(); ++s) {
            // An empty section is skipped along with its title, which keeps titles_ and sections_
            // the same length.
            if (sections[s].empty()) continue;
            sections_.push_back(pathsOf(sections[s]));
            keptTitles.push_back(titles[s]);
        }
        titles_ = std::move(keptTitles);
        return;
    }
    if (type == kName) {  // the grid: one section by full path, case ignored
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return compareIgnoringCase(items[a].path, items[b].path) < 0; });
        if (!asc) std::reverse(order.begin(), order.end());
        // With no items this still adds one empty section, unlike the date and size orders, which
        // then add none.
        sections_.push_back(pathsOf(order));
        return;
    }
    if (type == kDate || type == kSize) {
        if (items.empty()) return;
        // Ties (and unreadable dates, which count as oldest) keep the name order.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].path < items[b].path; });
        // Descending flips the comparison instead of reversing the result, so ties stay in
        // ascending path order. Sizes a=5, b=9, c=5 give a, c, b ascending and b, a, c descending.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Item &x = items[a], &y = items[b];
            if (type == kSize) return asc ? x.size < y.size : x.size > y.size;
            const int64_t kx = x.hasDate ? x.modified : INT64_MIN, ky = y.hasDate ? y.modified : INT64_MIN;
            return asc ? kx < ky : kx > ky;
        });
        sections_.push_back(pathsOf(order));
        return;
    }

    // Type: folders, documents, media, pictures, the rest; each section by extension, then name.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return asc ? items[a].path < items[b].path : items[b].path < items[a].path; });
    // A title's position is its bucket number, so the two must change together. The sections keep
    // this sequence in descending order too.
    std::vector<std::string> titles{FileBundleLocalizedString("Dir"), FileBundleLocalizedString("Docs"),
                                    FileBundleLocalizedString("Media"), FileBundleLocalizedString("Img"), "#"};
    std::vector<std::vector<size_t>> buckets(titles.size());
    for (size_t i : order) {
        const Item& it = items[i];
        size_t b = 4;
        if (it.isFolder) {
            b = 0;
        } else {
            const std::string ext = PathText::lowerExtension(it.name);
            // The first matching set wins: an extension listed under both documents and media goes
            // to documents. A link is placed by its own name's extension, even when it points to a
            // folder.
            b = types_.documents.count(ext) ? 1 : types_.media.count(ext) ? 2 : types_.pictures.count(ext) ? 3 : 4;
        }
        buckets[b].push_back(i);
    }
    std::vector<std::string> keptTitles;
    for (size_t b = 0; b < buckets.size(); ++b) {
        auto& bucket = buckets[b];
        if (bucket.empty()) continue;
        // Sized for all items so that it can be indexed by item number, though just this bucket's
        // entries are filled. Extracting them beforehand spares the sort from doing it at each
        // comparison.
        std::vector<std::string> exts(items.size());
        for (size_t i : bucket) exts[i] = FileUtil::getFileExtension(items[i].name);
        std::stable_sort(bucket.begin(), bucket.end(), [&](size_t a, size_t c) {
            // Swapping the operands gives the descending order. Ascending yields a.pdf, b.pdf,
            // a.txt; descending yields a.txt, b.pdf, a.pdf. Full ties keep the path order sorted
            // above, which already runs in the wanted direction.
            size_t x = asc ? a : c, y = asc ? c : a;
            if (int e = ::strcasecmp(exts[x].c_str(), exts[y].c_str())) return e < 0;
            return ::strcasecmp(items[x].name.c_str(), items[y].name.c_str()) < 0;
        });
        sections_.push_back(pathsOf(bucket));
        keptTitles.push_back(titles[b]);
    }
    titles_ = std::move(keptTitles);
}

// ---- Items ----

std::string BrowserListing::item(const ui::IndexPath& ip) const {
    if (ip.section < 0 || size_t(ip.section) >= sections_.size()) return {};
    const auto& rows = sections_[size_t(ip.section)];
    if (ip.row < 0 || size_t(ip.row) >= rows.size()) return {};
    return rows[size_t(ip.row)];
}

std::optional<FileUtil::ItemKind> BrowserListing::kindOf(const std::string& path) const {
    if (!kindsRead_) return std::nullopt;
    if (folders_.count(path)) return FileUtil::ItemKind::Folder;
    if (links_.count(path)) return FileUtil::ItemKind::Link;
    const std::hash<std::string> hash;
    // Built at the first question that reaches it, then reused until the rows change. This const
    // method therefore writes a member, so it is bound to the main thread like the rest.
    if (!rowIndex_) {
        rowIndex_.emplace();
        for (const auto& rows : sections_)
            for (const auto& row : rows) rowIndex_->insert(hash(row));
    }
    if (!rowIndex_->count(hash(path))) return std::nullopt;
    // Whatever was read as neither folder nor link ends here, including pipes, sockets and entries
    // whose status could not be read.
    return FileUtil::ItemKind::File;
}

std::optional<ui::IndexPath> BrowserListing::find(const std::string& path) const {
    // A linear scan in display order, so a path listed twice gives its first position.
    for (size_t s = 0; s < sections_.size(); ++s)
        for (size_t r = 0; r < sections_[s].size(); ++r)
            if (sections_[s][r] == path) return ui::IndexPath{int64_t(s), int64_t(r)};
    return std::nullopt;
}
