/*
 * Turns the records of the 7z driver into tree entries when listing, and hands the driver a writer
 * when extracting. Both callbacks answer 0 to go on and 1 once the operation is cancelled. The two
 * unArchivePath() forms clear the error, the extracted paths and the left-out names, then meet in
 * extract(), which runs the driver once and turns its result into the recorded error. A chosen
 * subtree reaches the driver as a map from item name to target path.
 */
#include "archive/core/U7ZArchive.h"

#include <optional>

#include "Common/Utils/text/DateUtil.h"
#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/EntrySelection.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "U7ZArchive";
}  // namespace

U7ZArchive::U7ZArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                       std::optional<std::string> password, uint64_t fileEncoding)
    : ArchiveBase(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password), fileEncoding) {}

// An empty, unreadable or unlistable name answers 0, so that one bad record does not end the
// listing.
int U7ZArchive::listed(const LV_LZMAUtil::ListRecord& r) {
    if (isCancelled()) return 1;
    auto text = charToNSString(r.name.data(), r.name.size());
    if (!text || text->empty()) return 0;
    auto name = ArchiveEntryWriter::listedName(*text, r.isFolder);
    if (!name) {
        PZ_LOG(kLogClass, "listFiles", "name not listed: {}", *text);
        return 0;
    }
    ZipEntry::Info info;
    info.crc = r.crc;
    info.uncompressedSize = r.size;
    if (!r.dateText.empty()) info.date = DateUtil::stringToDateGMT(r.dateText);
    if (!r.linkTarget.empty()) info.aliasTargetPath = r.linkTarget;
    // An entry the tree does not take ends the listing, just as a cancel does.
    return placeEntry(ZipEntry::create(*name, info)) ? 0 : 1;
}

void U7ZArchive::listFiles() {
    clearError();
    bool ok = LV_LZMAUtil::listFiles(filePath_, [this](const LV_LZMAUtil::ListRecord& r) { return listed(r); });
    if (!ok) errorArchive();
}

int U7ZArchive::progressed(const LV_LZMAUtil::ProgressRecord& r) {
    // A record without bytes adds no progress but still gives the cancel a chance to be heeded.
    if (r.bytes > 0) addProgress(r.bytes);
    return isCancelled() ? 1 : 0;
}

void U7ZArchive::unArchivePath(const std::string& destination) {
    clearError();
    mutableExtractedPaths().clear();
    clearLeftOut();
    // A null map stands for the whole archive; the subtree form passes a map even when it is
    // empty.
    extract(destination, nullptr, {}, std::nullopt);
}

void U7ZArchive::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    if (!entry || entry->isRootEntry()) {
        unArchivePath(destination);
        return;
    }
    clearError();
    mutableExtractedPaths().clear();
    clearLeftOut();
    auto selection = EntrySelection::forEntry(*entry);
    if (!selection) {
        refuseEntry(entry->name());
        return;
    }
    // Every listed item below the chosen entry, by its cleaned name: one walk decodes them all.
    // One whose name is not clean is listed, never written.
    std::map<std::string, std::string> items;
    std::vector<std::shared_ptr<ZipEntry>> stack{entry};
    while (!stack.empty()) {
        auto e = stack.back();
        stack.pop_back();
        // The chosen entry itself goes into the map only when it is a leaf. A chosen folder with
        // children is made by extract() as the top folder, with its own date.
        if (e != entry || e->isLeaf())
            if (auto s = EntrySelection::forEntry(*e)) {
                // Two items with the same path share one map slot, and the first one met keeps it.
                if (ArchiveEntryWriter::isCleanName(s->path)) items.emplace(s->path, selection->target(s->path));
                else if (e->isLeaf()) refuseEntry(s->path);
            }
        for (auto& c : e->children()) stack.push_back(c);
    }
    extract(destination, &items, selection->topFolder(), entry->date());
}

void U7ZArchive::extract(const std::string& destination, const std::map<std::string, std::string>* items,
                         const std::string& topFolder, std::optional<platform::Date> topDate) {
    resetProgress();
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (!writer.open()) {
        errorFailedToCreateFile(destination);
        return;
    }
    if (!topFolder.empty()) {
        // Made before the driver runs, so the chosen folder exists even if no item lands in it; if
        // it cannot be made, the archive is not read.
        if (auto st = writer.makeFolder(topFolder, 0, topDate); st != ArchiveEntryWriter::Status::Ok) {
            errorFromWriter(st, topFolder);
            return;
        }
    }
    LV_LZMAUtil::Failure failure;
    auto result = LV_LZMAUtil::extract7zArchive(
        filePath_, writer, [this](const std::string& raw) { return charToNSString(raw.data(), raw.size()); },
        [this](const LV_LZMAUtil::ProgressRecord& r) { return progressed(r); }, items,
        [this](const std::string& name) {
            refuseEntry(ArchiveEntryWriter::listedName(name).value_or(reportedName(name)));
        },
        &failure);
    switch (result) {
        case LV_LZMAUtil::Result::Ok:
            break;
        case LV_LZMAUtil::Result::OpenFailed:
            errorArchive();
            break;
        case LV_LZMAUtil::Result::Damaged: {
            // The item it stopped at, when there is one, is left out.
            std::optional<EntryScope> left;
            // Held in an optional outside the `if`, so that the scope is still alive when
            // errorArchive() records the failure.
            if (!failure.name.empty()) left.emplace(*this, failure.name);
            errorArchive();
            break;
        }
        case LV_LZMAUtil::Result::WriteFailed: {
            EntryScope left(*this, failure.name);
            errorFromWriter(static_cast<ArchiveEntryWriter::Status>(failure.writerStatus), failure.name);
            break;
        }
        case LV_LZMAUtil::Result::Stopped:
            errorCancelOpertion();
            break;
        case LV_LZMAUtil::Result::NotFound: {
            // Items listed before are no longer in the archive under their names.
            EntryScope left(*this, failure.name);
            errorFailedToCreateFile(failure.name);
            break;
        }
    }
    // Reached after every driver result, so a damaged or stopped extraction still publishes the
    // paths that were written. The early returns above leave the list empty, as the callers
    // cleared it.
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}
