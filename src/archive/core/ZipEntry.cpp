/*
 * Builds the folder tree of an archive from its flat list of entries and answers questions about
 * names, sizes and order in it. addToRootEntry takes an entry's path apart, walks down the folders
 * already there, makes the missing ones and hangs the entry at the end. Every node keeps running
 * totals of what lies below it, so each insertion also credits the folders above. Parents own
 * their children, and children point back weakly. Folders made on the way have no listed path of
 * their own; path() puts it together from their parents.
 */
#include "archive/core/ZipEntry.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "archive/core/DeclaredSize.h"
#include "platform/foundation/Device.h"

namespace {

// "a/b/" -> "b", "a/b/c.txt" -> "c.txt", "/" -> "/".
std::string lastComponent(const std::string& path) {
    // "/" is kept whole, since stripping its slash would leave the root without a name.
    if (path == "/") return path;
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    // The search starts before the trailing slashes: for "a/b/" end is 3, the slash found is at 1,
    // and "b" is cut from 2. A path of several slashes only gives "".
    size_t start = path.rfind('/', end == 0 ? 0 : end - 1);
    start = (start == std::string::npos || end == 0) ? 0 : start + 1;
    return path.substr(start, end - start);
}

// The path without its last component: "a/b/c.txt" -> "a/b", "a/" -> "", "/a/b/" -> "/a".
std::string leadingOf(const std::string& path) {
    if (path == "/") return {};
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    // Nothing but slashes is left: there is no component to take off, and end - 1 would wrap
    // around.
    if (end == 0) return {};
    size_t slash = path.rfind('/', end - 1);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string sizeText(uint64_t bytes) {
    return FileUtil::formatSize(bytes) + "/" + std::to_string(bytes) + " " + BasicLocalizedString("Bytes");
}

}  // namespace

ZipEntry::ZipEntry(std::string path, Info info, bool isLeaf)
    : path_(std::move(path)), info_(std::move(info)), isLeaf_(isLeaf) {
    name_ = lastComponent(path_);
    // A file's totals are its own sizes. A folder starts at zero and grows only by what is added
    // below it, whatever sizes its own info gives.
    if (isLeaf_) {
        totalSize_ = info_.uncompressedSize;
        compressTotalSize_ = info_.compressedSize;
    }
}

// path_ stays empty here: each made folder stores just its own name, so a deep chain does not hold
// its leading path again at every level.
ZipEntry::ZipEntry(std::string name) : name_(std::move(name)), isLeaf_(false), madeOnTheWay_(true) {}

ZipEntry::~ZipEntry() {
    index_.reset();
    // Children whose last owner is this node are taken apart here, level by level, instead of by
    // their own destructors calling each other down the whole depth.
    std::vector<std::shared_ptr<ZipEntry>> pending = std::move(children_);
    while (!pending.empty()) {
        std::shared_ptr<ZipEntry> node = std::move(pending.back());
        pending.pop_back();
        // A node still owned elsewhere keeps its subtree. One owned only here gives its children
        // to the list first, so its own destructor finds nothing to descend into.
        if (node && node.use_count() == 1) {
            node->index_.reset();
            for (auto& c : node->children_) pending.push_back(std::move(c));
            node->children_.clear();
        }
    }
}

std::shared_ptr<ZipEntry> ZipEntry::rootEntry() { return std::shared_ptr<ZipEntry>(new ZipEntry("/", Info{}, false)); }

std::shared_ptr<ZipEntry> ZipEntry::create(const std::string& path, const Info& info, std::optional<bool> isLeaf) {
    // Without an explicit answer the trailing slash decides: "a/" is a folder, "a" and the empty
    // path are leaves.
    bool leaf = isLeaf ? *isLeaf : (path.empty() || path.back() != '/');
    return std::shared_ptr<ZipEntry>(new ZipEntry(path, info, leaf));
}

std::string ZipEntry::path() const {
    if (!madeOnTheWay_) return path_;
    // The folders made on the way up to the first listed entry (or the root), whose path leads.
    std::vector<const ZipEntry*> made;
    std::shared_ptr<const ZipEntry> listed;
    for (std::shared_ptr<const ZipEntry> node = shared_from_this(); node; node = node->parent_.lock()) {
        if (!node->madeOnTheWay_) {
            listed = node;
            break;
        }
        made.push_back(node.get());
    }
    // Trailing slashes go because each made name brings its own in front: under the listed "docs/"
    // a made "x" gives "docs/x/", directly under the root it gives "/x/".
    std::string out = listed ? listed->path_ : std::string();
    while (!out.empty() && out.back() == '/') out.pop_back();
    for (auto it = made.rbegin(); it != made.rend(); ++it) out += "/" + (*it)->name_;
    return out + "/";
}

std::string ZipEntry::leadingPath() const { return leadingOf(path()); }

std::shared_ptr<ZipEntry> ZipEntry::firstChildNamed(std::string_view name) const {
    // Both ways give the earliest child of that name; the index only saves the look through the
    // list.
    if (index_) {
        const auto found = index_->firstNamed.find(name);
        return found == index_->firstNamed.end() ? nullptr : children_[found->second];
    }
    for (const auto& c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Needs an index of its own: when a file "a" came before a folder "a", firstChildNamed gives the
// file, while the walk down a path needs the folder.
std::shared_ptr<ZipEntry> ZipEntry::firstFolderNamed(std::string_view name) const {
    if (index_) {
        const auto found = index_->firstFolderNamed.find(name);
        return found == index_->firstFolderNamed.end() ? nullptr : children_[found->second];
    }
    for (const auto& c : children_)
        if (!c->isLeaf_ && c->name_ == name) return c;
    return nullptr;
}

// Touches neither parent_ nor any totals; the caller sets the one and credits the other.
void ZipEntry::appendChild(const std::shared_ptr<ZipEntry>& child) {
    children_.push_back(child);
    if (!index_ && children_.size() >= kIndexedFrom) {
        // Past a handful of children a look through them all would make a large folder's filling
        // quadratic: from here on they are found by name.
        index_ = std::make_unique<ChildIndex>();
        // Stops one short of the end: the child just appended is entered by the block below, as
        // every later one is.
        for (size_t i = 0; i + 1 < children_.size(); ++i) {
            index_->firstNamed.try_emplace(children_[i]->name_, i);
            if (!children_[i]->isLeaf_) index_->firstFolderNamed.try_emplace(children_[i]->name_, i);
        }
    }
    if (index_) {
        // Only a first of its name is found: a later one of the same name stays behind it.
        index_->firstNamed.try_emplace(child->name_, children_.size() - 1);
        if (!child->isLeaf_) index_->firstFolderNamed.try_emplace(child->name_, children_.size() - 1);
    }
}

// Starts at `from` itself and goes up to the root. A folder adds to the count only, a leaf also
// its sizes.
void ZipEntry::creditAncestors(ZipEntry* from, int64_t count) const {
    std::shared_ptr<ZipEntry> up = from ? from->shared_from_this() : nullptr;
    while (up) {
        up->totalNumber_ += count;
        if (isLeaf_) {
            up->totalSize_ = DeclaredSize::add(up->totalSize_, info_.uncompressedSize);
            up->compressTotalSize_ = DeclaredSize::add(up->compressTotalSize_, info_.compressedSize);
        }
        up = up->parent_.lock();
    }
}

bool ZipEntry::addToRootEntry(const std::shared_ptr<ZipEntry>& root) {
    if (!root) return false;
    if (!root->growth_) root->growth_ = std::make_unique<Growth>();
    Growth& growth = *root->growth_;
    // Counted before anything can be refused, so the names of entries that do not get in raise the
    // allowance too.
    growth.nameBytes = DeclaredSize::add(growth.nameBytes, path_.size());
    // The folders of the leading path that are there already, then the names of those to make.
    const std::string lead = leadingOf(path_);
    ZipEntry* node = root.get();
    std::vector<std::string_view> missing;
    size_t pos = 0;
    // For "a/b/c.txt" lead is "a/b"; with "a" there already, node ends at "a" and missing holds
    // "b". Empty parts are skipped, so "a//b" leads to the same folder as "a/b".
    while (pos <= lead.size()) {
        size_t slash = lead.find('/', pos);
        if (slash == std::string::npos) slash = lead.size();
        const std::string_view component(lead.data() + pos, slash - pos);
        pos = slash + 1;
        if (component.empty()) continue;
        // After the first missing folder no more are looked up, as nothing can lie below a folder
        // not yet made.
        if (missing.empty()) {
            if (node->isLeaf_) return false;
            if (auto found = node->firstFolderNamed(component)) {
                node = found.get();
                continue;
            }
        }
        missing.push_back(component);
    }
    if (node->isLeaf_) return false;
    if (missing.empty()) {
        // Set before the call, because addChildEntry credits the totals through parent_.
        parent_ = node->weak_from_this();
        return node->addChildEntry(shared_from_this(), true);
    }
    // The folders that may be made without being listed grow with the bytes of the names read, up
    // to a fixed ceiling. One path of one-letter parts names a folder every two bytes, so depth
    // alone could otherwise make far more nodes than there are entries.
    const uint64_t allowed =
        std::min(kMaxMadeFolders, DeclaredSize::add(kFoldersMadeFreely, growth.nameBytes / kNameBytesPerMadeFolder));
    // Checked before the first folder is made, so a refusal leaves the tree as it was;
    // root->growth_ remembers that it happened.
    if (growth.madeFolders + missing.size() > allowed) {
        growth.refused = true;
        return false;
    }
    growth.madeFolders += missing.size();
    // A new chain of folders, this entry at its end: each folder counts what lies below it in the
    // chain, and the folders above the chain count the whole chain, each walked once.
    ZipEntry* above = node;
    std::vector<ZipEntry*> chain;
    chain.reserve(missing.size());
    // appendChild rather than addChildEntry, which would walk up and credit all ancestors for
    // every link of the chain.
    for (const std::string_view component : missing) {
        auto folder = std::shared_ptr<ZipEntry>(new ZipEntry(std::string(component)));
        folder->parent_ = above->weak_from_this();
        above->appendChild(folder);
        chain.push_back(folder.get());
        above = folder.get();
    }
    parent_ = above->weak_from_this();
    above->appendChild(shared_from_this());
    // Counts the nodes from the entry upwards. For new folders x/y with a file f in y: y gets 1, x
    // gets 2, and count ends at 3, which node and all above it are credited with.
    int64_t count = 1;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it, ++count) {
        (*it)->totalNumber_ += count;
        if (isLeaf_) {
            (*it)->totalSize_ = DeclaredSize::add((*it)->totalSize_, info_.uncompressedSize);
            (*it)->compressTotalSize_ = DeclaredSize::add((*it)->compressTotalSize_, info_.compressedSize);
        }
    }
    creditAncestors(node, count);
    return true;
}

bool ZipEntry::addChildEntry(const std::shared_ptr<ZipEntry>& child, bool checkIfExists) {
    if (isLeaf_ || !child) return false;
    // Any child of that name, file or folder, keeps the new one out. A listed "a/" that comes
    // after "a/x.txt" is therefore not added, but its date still reaches the folder made for it.
    if (checkIfExists && findDirEntry(*child)) return false;
    appendChild(child);
    // A child whose parent_ is not set yet is appended without being counted anywhere.
    if (auto parent = child->parent_.lock()) child->creditAncestors(parent.get(), 1);
    return true;
}

std::shared_ptr<ZipEntry> ZipEntry::findDirEntry(const ZipEntry& entry) {
    auto c = firstChildNamed(entry.name_);
    // More than a lookup: an entry found without a date takes the one of the entry asked about; a
    // date already there is never replaced.
    if (c && !c->info_.date && entry.info_.date) c->info_.date = entry.info_.date;
    return c;
}

std::shared_ptr<ZipEntry> ZipEntry::findDirEntryCheckLeaf(const std::string& name) const {
    return firstFolderNamed(name);
}

std::shared_ptr<ZipEntry> ZipEntry::childDirectoryEntryWithName(const std::string& name) {
    if (isLeaf_) return nullptr;
    if (auto found = firstFolderNamed(name)) return found;
    auto folder = std::shared_ptr<ZipEntry>(new ZipEntry(name));
    folder->parent_ = weak_from_this();
    // Added without the check for existing names, since a file of the same name would otherwise
    // keep the folder out. Folders made here do not count toward the limit of addToRootEntry.
    addChildEntry(folder, false);
    return folder;
}

void ZipEntry::clear() {
    totalSize_ = 0;
    compressTotalSize_ = 0;
    totalNumber_ = 0;
    // The allowance for made folders starts afresh together with the tree.
    growth_.reset();
    index_.reset();
    std::vector<std::shared_ptr<ZipEntry>> old = std::move(children_);
    children_.clear();
    // `old` goes out of scope: each child's destructor dismantles its own subtree without recursion.
}

int ZipEntry::compare(const ZipEntry& other) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(
        icu::Collator::createInstance(icu::Locale(platform::Device::localeIdentifier().c_str()), status));
    // Without a collator for the locale the names are compared byte by byte, so there is an order
    // in any case.
    if (U_FAILURE(status) || !coll) return name_.compare(other.name_);
    // Secondary strength tells accents apart but not case: "a.txt" and "A.TXT" compare as 0.
    coll->setStrength(icu::Collator::SECONDARY);
    UCollationResult r = coll->compareUTF8(name_, other.name_, status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Folders count with everything below them, so an entry passed together with a folder above it is
// summed twice. Null entries are skipped.
uint64_t ZipEntry::totalSizes(const std::vector<std::shared_ptr<ZipEntry>>& entries) {
    uint64_t sum = 0;
    for (auto& e : entries)
        if (e) sum = DeclaredSize::add(sum, e->totalSize_);
    return sum;
}

// Shows the size in the entry's own info, not the running total: for a folder this is not the sum
// of its contents.
std::string ZipEntry::filesizeString() const { return sizeText(info_.uncompressedSize); }
std::string ZipEntry::compressedString() const { return sizeText(info_.compressedSize); }

std::string ZipEntry::modifiedString() const { return info_.date ? DateUtil::dateToString(info_.date) : std::string(); }

std::string ZipEntry::description() const {
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(this));
    return "<ZipEntry:" + std::string(identity) + ">" + path();
}
