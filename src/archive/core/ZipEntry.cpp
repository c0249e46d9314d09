#include "archive/core/ZipEntry.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "archive/core/DeclaredSize.h"
#include "platform/foundation/Device.h"

namespace {

// "a/b/" -> "b", "a/b/c.txt" -> "c.txt", "/" -> "/".
std::string lastComponent(const std::string& path) {
    if (path == "/") return path;
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    size_t start = path.rfind('/', end == 0 ? 0 : end - 1);
    start = (start == std::string::npos || end == 0) ? 0 : start + 1;
    return path.substr(start, end - start);
}

// The path without its last component: "a/b/c.txt" -> "a/b", "a/" -> "", "/a/b/" -> "/a".
std::string leadingOf(const std::string& path) {
    if (path == "/") return {};
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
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
    leadingPath_ = leadingOf(path_);
    if (isLeaf_) {
        totalSize_ = info_.uncompressedSize;
        compressTotalSize_ = info_.compressedSize;
    }
}

ZipEntry::~ZipEntry() {
    firstChildNamed_.clear();
    firstFolderNamed_.clear();
    // Children whose last owner is this node are taken apart here, level by level, instead of by
    // their own destructors calling each other down the whole depth.
    std::vector<std::shared_ptr<ZipEntry>> pending = std::move(children_);
    while (!pending.empty()) {
        std::shared_ptr<ZipEntry> node = std::move(pending.back());
        pending.pop_back();
        if (node && node.use_count() == 1) {
            node->firstChildNamed_.clear();
            node->firstFolderNamed_.clear();
            for (auto& c : node->children_) pending.push_back(std::move(c));
            node->children_.clear();
        }
    }
}

std::shared_ptr<ZipEntry> ZipEntry::rootEntry() { return std::shared_ptr<ZipEntry>(new ZipEntry("/", Info{}, false)); }

std::shared_ptr<ZipEntry> ZipEntry::create(const std::string& path, const Info& info, std::optional<bool> isLeaf) {
    bool leaf = isLeaf ? *isLeaf : (path.empty() || path.back() != '/');
    return std::shared_ptr<ZipEntry>(new ZipEntry(path, info, leaf));
}

bool ZipEntry::addToRootEntry(const std::shared_ptr<ZipEntry>& root) {
    if (!root) return false;
    std::shared_ptr<ZipEntry> node = root;
    size_t pos = 0;
    const std::string& lead = leadingPath_;
    while (pos <= lead.size()) {
        size_t slash = lead.find('/', pos);
        if (slash == std::string::npos) slash = lead.size();
        std::string component = lead.substr(pos, slash - pos);
        pos = slash + 1;
        if (component.empty()) continue;
        node = node->childDirectoryEntryWithName(component);
        if (!node) return false;
    }
    parent_ = node;
    return node->addChildEntry(shared_from_this(), true);
}

bool ZipEntry::addChildEntry(const std::shared_ptr<ZipEntry>& child, bool checkIfExists) {
    if (isLeaf_ || !child) return false;
    if (checkIfExists && findDirEntry(*child)) return false;
    children_.push_back(child);
    // Only a first of its name is found: a later one of the same name stays behind it.
    firstChildNamed_.try_emplace(child->name_, children_.size() - 1);
    if (!child->isLeaf_) firstFolderNamed_.try_emplace(child->name_, children_.size() - 1);
    std::shared_ptr<ZipEntry> up = child->parent_.lock();
    while (up) {
        up->totalNumber_ += 1;
        if (child->isLeaf_) {
            up->totalSize_ = DeclaredSize::add(up->totalSize_, child->info_.uncompressedSize);
            up->compressTotalSize_ = DeclaredSize::add(up->compressTotalSize_, child->info_.compressedSize);
        }
        up = up->parent_.lock();
    }
    return true;
}

std::shared_ptr<ZipEntry> ZipEntry::findDirEntry(const ZipEntry& entry) {
    const auto found = firstChildNamed_.find(entry.name_);
    if (found == firstChildNamed_.end()) return nullptr;
    const std::shared_ptr<ZipEntry>& c = children_[found->second];
    if (!c->info_.date && entry.info_.date) c->info_.date = entry.info_.date;
    return c;
}

std::shared_ptr<ZipEntry> ZipEntry::findDirEntryCheckLeaf(const std::string& name) const {
    const auto found = firstFolderNamed_.find(name);
    return found == firstFolderNamed_.end() ? nullptr : children_[found->second];
}

std::shared_ptr<ZipEntry> ZipEntry::childDirectoryEntryWithName(const std::string& name) {
    if (isLeaf_) return nullptr;
    if (auto found = findDirEntryCheckLeaf(name)) return found;
    std::string base = path_;
    while (!base.empty() && base.back() == '/') base.pop_back();
    auto folder = std::shared_ptr<ZipEntry>(new ZipEntry(base + "/" + name + "/", Info{}, false));
    folder->parent_ = weak_from_this();
    addChildEntry(folder, false);
    return folder;
}

void ZipEntry::clear() {
    totalSize_ = 0;
    compressTotalSize_ = 0;
    totalNumber_ = 0;
    firstChildNamed_.clear();
    firstFolderNamed_.clear();
    std::vector<std::shared_ptr<ZipEntry>> old = std::move(children_);
    children_.clear();
    // `old` goes out of scope: each child's destructor dismantles its own subtree without recursion.
}

int ZipEntry::compare(const ZipEntry& other) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(
        icu::Collator::createInstance(icu::Locale(platform::Device::localeIdentifier().c_str()), status));
    if (U_FAILURE(status) || !coll) return name_.compare(other.name_);
    coll->setStrength(icu::Collator::SECONDARY);
    UCollationResult r = coll->compareUTF8(name_, other.name_, status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

uint64_t ZipEntry::totalSizes(const std::vector<std::shared_ptr<ZipEntry>>& entries) {
    uint64_t sum = 0;
    for (auto& e : entries)
        if (e) sum = DeclaredSize::add(sum, e->totalSize_);
    return sum;
}

std::string ZipEntry::filesizeString() const { return sizeText(info_.uncompressedSize); }
std::string ZipEntry::compressedString() const { return sizeText(info_.compressedSize); }

std::string ZipEntry::modifiedString() const { return info_.date ? DateUtil::dateToString(info_.date) : std::string(); }

std::string ZipEntry::description() const {
    char identity[32];
    std::snprintf(identity, sizeof identity, "%p", static_cast<const void*>(this));
    return "<ZipEntry:" + std::string(identity) + ">" + path_;
}
