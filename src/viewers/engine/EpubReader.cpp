/*
 * Loads the package description of an unpacked EPUB book in two steps and maps the book's links to
 * files. The constructor reads the container and keeps the package path it names; parser() then
 * follows that path and fills metadata, manifest, spine and guide, returning at once if no path
 * was found. Both steps load their XML through one size-limited helper, which reports an oversized
 * file into refused_. packageFolder() and resolveHref() need only the container's path, so they
 * give the same answers before and after parser().
 */
#include "viewers/engine/EpubReader.h"

#include <pugixml.hpp>

#include <filesystem>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/SafePath.h"

namespace fs = std::filesystem;
using platform::SafePath;

namespace {
constexpr const char* kLogClass = "EpubReader";

// A document read from `path` below `root` (never through a link out of it); none when missing,
// not well-formed, or past kMaxPackageBytes (then `tooLarge` says so).
std::unique_ptr<pugi::xml_document> loadBeneath(const std::string& root, const std::string& relative,
                                                bool* tooLarge = nullptr) {
    auto path = SafePath::resolveBeneath(root, relative);
    if (!path) return nullptr;
    const platform::FileDescriptor fd = platform::FileDescriptor::openFile(*path);
    if (!fd) return nullptr;
    std::string bytes;
    // One byte more than the limit is requested so that a file of exactly 8388608 bytes passes,
    // while a longer one shows itself by the extra byte without being read whole.
    if (!fd.readUpTo(bytes, EpubReader::kMaxPackageBytes + 1)) return nullptr;
    if (bytes.size() > EpubReader::kMaxPackageBytes) {
        PZ_LOG_WARN(kLogClass, "load", "{}: past {} bytes, not read", relative, EpubReader::kMaxPackageBytes);
        if (tooLarge) *tooLarge = true;
        return nullptr;
    }
    auto doc = std::make_unique<pugi::xml_document>();
    // load_buffer() keeps its own copy of the data, so the document stays valid after `bytes` is
    // gone.
    const pugi::xml_parse_result result = doc->load_buffer(bytes.data(), bytes.size());
    if (!result) {
        PZ_LOG_WARN(kLogClass, "load", "{}: {}", relative, result.description());
        return nullptr;
    }
    return doc;
}

// A missing attribute and an empty one both come back as "", so callers can't tell them apart.
std::string attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_string(""); }
}  // namespace

const std::vector<std::string>& EpubReader::metadataNames() {
    static const std::vector<std::string> names{"dc:title",     "dc:creator",    "dc:description",
                                                "dc:language",  "dc:date",       "dc:contributor",
                                                "dc:publisher", "dc:identifier", "dc:subject"};
    return names;
}

EpubReader::EpubReader(std::string folder) : folder_(std::move(folder)) { parserContain(); }

std::string EpubReader::getMetaInfPath() const { return folder_ + "/META-INF"; }

void EpubReader::parserContain() {
    auto doc = loadBeneath(folder_, "META-INF/container.xml", &refused_);
    if (!doc) return;
    // Only the first rootfile is taken. pugixml returns a null node for a missing child, so the
    // chain needs a single check at its end.
    const pugi::xml_node rootfile = doc->document_element().child("rootfiles").child("rootfile");
    if (!rootfile) return;
    if (auto a = rootfile.attribute("full-path")) containFullPath_ = a.as_string("");
    if (auto a = rootfile.attribute("media-type")) containMediaType_ = a.as_string("");
}

// Call it once per reader: the spine and guide lists are appended to, so a second run would list
// their entries twice.
void EpubReader::parser() {
    if (!containFullPath_) return;
    // The package path comes from the book: it is followed only inside the book's folder.
    if (!SafePath::components(*containFullPath_)) {
        PZ_LOG_WARN(kLogClass, __func__, "package path leaves the book: refused");
        return;
    }
    PZ_LOG_DEBUG(kLogClass, __func__, "{} {}", *containFullPath_, platform::threadPlaceText());
    auto doc = loadBeneath(folder_, *containFullPath_, &refused_);
    if (!doc) return;
    const pugi::xml_node package = doc->document_element();
    // Counted before anything is kept: a package past the bound leaves nothing behind.
    auto within = [](pugi::xml_node first, const char* name) {
        // Counting stops at the first node past the bound: 65536 items pass, 65537 fail. A missing
        // section starts with a null node, counts as zero and passes.
        size_t n = 0;
        for (pugi::xml_node node = first; node; node = node.next_sibling(name))
            if (++n > kMaxItems) return false;
        return true;
    };
    if (!within(package.child("manifest").child("item"), "item") ||
        !within(package.child("spine").child("itemref"), "itemref") ||
        !within(package.child("guide").child("reference"), "reference")) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: more than {} items, not read", *containFullPath_, kMaxItems);
        refused_ = true;
        return;
    }
    // Only the first element of each name is kept, so a second "dc:creator" is ignored. A name the
    // package lacks gets no key, while an empty element gets an empty string.
    if (const pugi::xml_node metadata = package.child("metadata"))
        for (const auto& name : metadataNames())
            if (const pugi::xml_node node = metadata.child(name.c_str()))
                metadataInfo_[name] = node.text().as_string("");
    for (pugi::xml_node item = package.child("manifest").child("item"); item; item = item.next_sibling("item")) {
        // The spine refers to items by id, so an item without one is skipped. When an id is
        // repeated, the last item wins.
        const std::string id = attr(item, "id");
        if (id.empty()) continue;
        manifestItemDict_[id] = {attr(item, "href"), id, attr(item, "media-type")};
    }
    // Order and repeats are kept, and an idref is not checked against the manifest: whoever looks
    // it up must expect a miss.
    for (pugi::xml_node ref = package.child("spine").child("itemref"); ref; ref = ref.next_sibling("itemref"))
        if (auto a = ref.attribute("idref")) spalItemList_.push_back(a.as_string(""));
    for (pugi::xml_node ref = package.child("guide").child("reference"); ref; ref = ref.next_sibling("reference"))
        guideList_.push_back({attr(ref, "href"), attr(ref, "type"), attr(ref, "title")});
}

std::string EpubReader::packageFolder() const {
    if (!containFullPath_ || !SafePath::components(*containFullPath_)) return folder_;
    // "OEBPS/content.opf" gives the "OEBPS" folder; "content.opf" has no parent, so the book's
    // folder itself is returned.
    const fs::path parent = fs::path(*containFullPath_).parent_path();
    return parent.empty() ? folder_ : (fs::path(folder_) / parent).lexically_normal().string();
}

std::optional<std::string> EpubReader::resolveHref(const std::string& href) const {
    // The cut comes before decoding, so an escaped "%23" stays part of the file name.
    // "ch1.xhtml#p2" becomes "ch1.xhtml", and a bare "#p2" becomes empty and yields none.
    std::string path = href.substr(0, href.find_first_of("#?"));
    // A scheme ("http:", "file:", "javascript:") ends before the first "/".
    if (path.empty() || path.front() == '/' || path.find(':') < path.find('/')) return std::nullopt;
    auto decoded = platform::PercentCoding::decodeComponent(path);
    if (!decoded || decoded->empty()) return std::nullopt;
    // Joining with an absolute path discards the left side, so a decoded "/etc/x" replaces the
    // package folder here and has to be caught by the check below. "../images/a.png" seen from
    // "OEBPS" becomes "images/a.png" in the book and is allowed. The normalizing is purely
    // textual; whether the file exists is not checked.
    const std::string full = (fs::path(packageFolder()) / *decoded).lexically_normal().string();
    if (full == folder_ || !SafePath::isWithin(folder_, full)) return std::nullopt;
    return full;
}
