#include "archive/screens/ArchiveBrowserService.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <set>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/LockCarryingMove.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NamesText.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/ArchiveReaders.h"
#include "archive/core/UZipArchive.h"
#include "archive/core/ZipBase.h"
#include "archive/screens/ViewArchiveController.h"
#include "browser/FileManagerController.h"
#include "browser/engine/FilePropertyOptions.h"
#include "browser/engine/FilePropertyTotalSize.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace {

constexpr const char* kLogClass = "ArchiveBrowserService";

// The reader's error as the user sees it; none for success and cancel.
std::optional<std::string> shownError(const IArchive& reader) {
    const platform::Error* e = reader.archiveError();
    if (!e || e->code == archive_error::kCancelled) return std::nullopt;
    return e->localizedDescription();
}

void alert(const std::string& text) { MessageUtil::alertMsg(text); }

// Free bytes for an unprivileged writer on the file system of `folder`; none when unknown.
std::optional<uint64_t> freeBytes(const std::string& folder) {
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) return std::nullopt;
    return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// The top-level items below `scratch` that the reader reports it wrote, in the order written.
std::vector<std::string> writtenTopItems(const IArchive& reader, const std::string& scratch) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    const std::string prefix = scratch + "/";
    for (const std::string& p : reader.extractedPaths()) {
        if (p.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = p.substr(prefix.size());
        std::string top = rest.substr(0, rest.find('/'));
        if (top.empty() || !seen.insert(top).second) continue;
        if (platform::FileStatus::exists(prefix + top)) out.push_back(top);
    }
    return out;
}

}  // namespace

std::optional<std::string> ArchiveBrowserService::extractionReport(const IArchive& reader, const NotPlaced& notPlaced) {
    const platform::Error* e = reader.archiveError();
    if (e && e->code == archive_error::kCancelled) return std::nullopt;
    const IArchive::LeftOut& left = reader.leftOut();
    std::string report;
    if (e && !(left.count > 0 && left.errorOnlyNamesOne)) report = e->localizedDescription();
    // Ten names in all, each group with its reason: what the reader left out first, then what the
    // placing kept back (one name of it at least).
    const size_t kept = notPlaced.names.empty() ? 0 : 1;
    const size_t readerNamed = std::min(left.names.size(), NamesText::kNamed - kept);
    if (left.count > 0)
        report += (report.empty() ? "" : "\n") +
                  NamesText::filled("ArchiveItemsLeftOut", {NamesText::quoted(left.names, left.count, readerNamed)});
    if (!notPlaced.names.empty())
        report += (report.empty() ? "" : "\n") +
                  NamesText::filled(notPlaced.textKey, {NamesText::quoted(notPlaced.names, notPlaced.names.size(),
                                                                          NamesText::kNamed - readerNamed),
                                                        notPlaced.why});
    if (report.empty()) return std::nullopt;
    return report;
}

ArchiveScreenState* ArchiveBrowserService::stateOf(IArchiveScreen& screen) {
    return dynamic_cast<ArchiveScreenState*>(screen.archiveState().get());
}

std::shared_ptr<FileManagerController> ArchiveBrowserService::createArchiveController() {
    return ViewArchiveController::create();
}

void ArchiveBrowserService::unzipFinished(IArchiveScreen& screen, bool wholeArchive) {
    (void)wholeArchive;
    if (auto* st = stateOf(screen)) {
        st->setRoot(ZipEntry::rootEntry());
        st->setReader(nullptr);
    }
    FileUtil::removeScratch(ArchiveBase::tempRootDirectory());
}

std::string ArchiveBrowserService::getZipEntryName(const ZipEntry& entry, const std::string& archivePath) {
    if (!entry.isRootEntry()) return entry.name();
    const std::string name = FileUtil::getFileNameNoExtension(archivePath);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return name;
    const std::string inner = name.substr(dot + 1);
    const bool rar = USupportFile::isRar(archivePath);
    const char* want = rar ? "part" : "tar";
    if (::strncasecmp(inner.c_str(), want, std::strlen(want)) == 0) return name.substr(0, dot);
    return name;
}

namespace {
// A listing made on the job's thread, apart from the screen.
struct Listing {
    std::shared_ptr<ZipEntry> root = ZipEntry::rootEntry();
    std::shared_ptr<ArchiveBase> reader;
    std::optional<std::string> proven;  // a password the names needed, proven by the listing
};

// Lists the archive at `path` into a new tree with a new reader; asks for the password of names
// that need it, until something lists or the user gives none. None when no reader takes the file
// or the user gave no password.
std::optional<Listing> listArchive(IArchiveScreen& screen, FileManagerJob& job, const std::string& path,
                                   const std::optional<std::string>& password,
                                   const std::shared_ptr<IActionProgress>& progress) {
    Listing listing;
    listing.reader = ArchiveReaders::readerFor(path, listing.root, progress, std::nullopt,
                                               EncodingUtil::getCurrentFileEncoding(path));
    if (!listing.reader) return std::nullopt;
    if (password && !password->empty()) listing.reader->setPassword(*password);
    if (listing.reader->isProgressListFiles()) {
        if (const auto sb = platform::FileStatus::target(path))
            screen.setTotalSizeWithNum(static_cast<uint64_t>(sb->st_size));
    }
    listing.reader->listFiles();
    // Names that need the password to be read: ask, and list again with it. (The rar reader
    // reports such archives as unreadable instead.)
    while (!job.isCancelled() && listing.root->children().empty() && listing.reader->isEncryptedFileName()) {
        auto answer = screen.askArchivePassword();
        if (!answer || answer->empty()) return std::nullopt;
        listing.reader->setPassword(*answer);
        listing.root->clear();
        listing.reader->listFiles();
        if (!listing.root->children().empty()) listing.proven = answer;
    }
    return listing;
}

// What the new reader reports to: the receiver the screen's state names, else the screen itself
// (which it does not own; the screen reports through the main thread).
std::shared_ptr<IActionProgress> progressOf(IArchiveScreen& screen, const ArchiveScreenState& st) {
    if (auto progress = st.progress()) return progress;
    return std::shared_ptr<IActionProgress>(screen.progressDelegate(), [](IActionProgress*) {});
}
}  // namespace

bool ArchiveBrowserService::readArchive(IArchiveScreen& screen, FileManagerJob& job, const std::string& path) {
    auto* st = stateOf(screen);
    if (!st) return false;
    platform::MutexLock op(st->operationLock());
    const auto progress = progressOf(screen, *st);
    auto listing = listArchive(screen, job, path, std::nullopt, progress);
    if (!listing || job.isCancelled()) return false;
    // The screen's state changes on the main thread only, where it is read and drawn.
    const bool handed = job.onMain([&] {
        screen.setFilePath(path);
        screen.forgetArchivePassword();
        if (listing->proven) screen.setCorrectPwd(listing->proven);
        if (!st->progress()) st->setProgress(progress);
        // The reader reports to the receiver the state keeps: the one it was made with is only
        // this job's while the screen appeared meanwhile with its own (the reader holds it weakly,
        // and would report to nothing).
        listing->reader->setActionDelegate(st->progress());
        st->setRoot(listing->root);
        st->setReader(listing->reader);
    });
    if (!handed) return false;
    screen.setActionObject(FileUtil::getFileName(path));
    if (auto text = shownError(*listing->reader)) {
        alert(*text);
        return false;
    }
    return true;
}

bool ArchiveBrowserService::reListArchive(IArchiveScreen& screen, FileManagerJob& job, const std::string& path,
                                          const std::optional<std::string>& password) {
    auto* st = stateOf(screen);
    if (!st) return false;
    platform::MutexLock op(st->operationLock());
    const auto progress = progressOf(screen, *st);
    auto listing = listArchive(screen, job, path, password, progress);
    if (!listing || job.isCancelled()) return false;
    const bool handed = job.onMain([&] {
        if (listing->proven) screen.setCorrectPwd(listing->proven);
        if (!st->progress()) st->setProgress(progress);
        listing->reader->setActionDelegate(st->progress());
        st->setRoot(listing->root);
        st->setReader(listing->reader);
    });
    if (!handed) return false;
    if (auto text = shownError(*listing->reader)) {
        alert(*text);
        return false;
    }
    return true;
}

bool ArchiveBrowserService::checkPassword(IArchiveScreen& screen, FileManagerJob& job) {
    auto* st = stateOf(screen);
    if (!st) return false;
    auto reader = st->reader();
    if (!reader) return false;
    platform::MutexLock op(st->operationLock());
    if (!screen.isCheckExistsPwd()) {
        screen.setIsNeedPassword(reader->isEncrypted());
        screen.setIsCheckExistsPwd(true);
    }
    if (!screen.isNeedPassword()) return true;
    if (auto p = screen.correctPwd(); p && !p->empty()) {
        reader->setPassword(*p);
        return true;
    }
    for (;;) {
        if (job.isCancelled()) return false;
        auto answer = screen.askArchivePassword();
        if (!answer || answer->empty()) return false;
        reader->setPassword(*answer);
        // A zip's password is proven by decoding its first enciphered entry to its check, before
        // anything is written; the check byte of the header alone lets wrong ones through.
        auto* zip = dynamic_cast<UZipArchive*>(reader.get());
        if (!zip || zip->checkPassword()) {
            screen.setCorrectPwd(answer);
            return true;
        }
        screen.showJobFailure(FileBundleLocalizedString("PasswordIsError"));
    }
}

std::string ArchiveBrowserService::unArchive(IArchiveScreen& screen, FileManagerJob& job,
                                             const std::vector<std::shared_ptr<ZipEntry>>& entries) {
    auto* st = stateOf(screen);
    if (!st) return {};
    auto reader = st->reader();
    if (!reader) return {};
    const bool whole = entries.empty();
    const std::string name = FileUtil::getFileName(screen.filePath());
    screen.archiveJobBusy(FileBundleLocalizedString("Extracting") + " " + name, true);
    const uint64_t total = whole ? st->root()->totalSize() : ZipEntry::totalSizes(entries);
    // A fresh scratch folder of the temporary "archive" folder, and a hidden one inside it that
    // receives the entries.
    const std::string scratchParent =
        job.destination().empty() ? FileManagerController::tempArchiveDirectory() : job.destination();
    const std::string scratch = scratchParent + "/." + StringUtil::stringWithUUID();
    std::error_code ec;
    std::filesystem::create_directories(scratch, ec);
    if (ec) {
        alert(BasicLocalizedString("Failed to create file") + " " + scratch);
        FileUtil::removeScratch(scratchParent);
        return {};
    }
    if (auto room = freeBytes(scratch); room && *room < total) {
        FileUtil::removeScratch(scratchParent);
        alert(BasicLocalizedString("Not enough free space to extract"));
        return {};
    }
    screen.setTotalSizeWithNum(total);
    {
        platform::MutexLock op(st->operationLock());
        if (!job.isCancelled()) {
            if (auto p = screen.correctPwd(); p && !p->empty()) reader->setPassword(*p);
            if (whole) reader->unArchivePath(scratch);
            else reader->unArchivePaths(entries, scratch);
        }
    }
    if (job.isCancelled()) {
        // Nothing half-written stays: the scratch folder goes with whatever it holds.
        screen.showCleanUp(FileBundleLocalizedString("UserCancelAction"),
                           FileBundleLocalizedString("Deleting the temporary files"));
        FileUtil::removeScratch(scratchParent);
        return {};
    }
    // Only what the writer reports it wrote is placed (partial extraction collects per entry).
    std::vector<std::string> items;
    if (whole) {
        items = writtenTopItems(*reader, scratch);
    } else {
        std::error_code dec;
        for (const auto& d : std::filesystem::directory_iterator(scratch, dec)) items.push_back(d.path().filename());
        std::sort(items.begin(), items.end());
    }
    std::string placed;
    NotPlaced notPlaced;
    std::string placeFailure;
    const std::string target =
        !job.unzipDestination().empty() ? job.unzipDestination() : FileUtil::getFileDirectory(screen.filePath());
    if (!items.empty()) {
        std::string source, desPath;
        if (items.size() == 1) {
            source = scratch + "/" + items.front();
            const bool folder = FileUtil::isDirectoryFileType(source);
            desPath = folder ? FileUtil::getCreateFolderName(target, items.front())
                             : FileUtil::getCreateFileName(target, FileUtil::getFileNameNoExtension(items.front()),
                                                           FileUtil::getFileExtension(items.front()));
        } else {
            // Several items go together in a folder named after what was extracted.
            std::shared_ptr<ZipEntry> folder = st->root();
            if (!whole)
                if (auto parent = entries.back()->parent()) folder = parent;
            // Leave only the written items in the scratch folder, which moves as a whole.
            source = scratch;
            desPath = FileUtil::getCreateFolderName(target, getZipEntryName(*folder, screen.filePath()));
        }
        if (!desPath.empty()) {
            // What moves is placed apart from its siblings: a link in it may lead nowhere else.
            ArchiveEntryWriter::containLinks(source);
            const std::string went = screen.moveSoureToDestination(source, desPath, &notPlaced);
            // Placed once it has left the scratch folder: at `went`, or handed on elsewhere (the
            // albums hand an item to the photo library and remove the copy).
            if (!platform::FileStatus::exists(source) && (platform::FileStatus::exists(went) || went == desPath))
                placed = went;
        }
        if (placed.empty()) {
            PZ_LOG_WARN(kLogClass, __func__, "cannot place {} at {}", source, desPath);
            placeFailure = BasicLocalizedString("Failed to create file") + " " +
                           FileUtil::getFileName(desPath.empty() ? source : desPath);
        }
    }
    FileUtil::removeScratch(scratchParent);
    FileUtil::deleteSubFilesInThread(TempDirectoryUtil::archiveDirectory());
    // One alert tells all that went wrong: the placing that failed, and every entry left out.
    std::string report = placeFailure;
    if (auto left = extractionReport(*reader, notPlaced)) report += (report.empty() ? "" : "\n") + *left;
    if (!report.empty()) alert(report);
    return placed;
}

void ArchiveBrowserService::loadArchiveFileURL(IArchiveScreen& screen, FileManagerJob& job, const std::string& path) {
    if (!stateOf(screen)) return screen.notAvailable("Archives");
    job.holdIdleTimer();
    job.holdFileJobScope();
    const bool autoExtract = screen.isAutoExtract();
    if (autoExtract) screen.archiveJobBusy(BasicLocalizedString("Loading..."), false);
    const bool listed = readArchive(screen, job, path);
    if (!autoExtract) return screen.archiveListed();
    std::string placed;
    bool extracting = false;
    if (listed && !job.isCancelled() && checkPassword(screen, job)) {
        extracting = true;
        placed = unArchive(screen, job, {});
    }
    // A cancel during the listing ends there; one during the extraction ends it as an extraction
    // ends (the selection and edit mode go, the overlay stops), with nothing placed.
    if (!extracting && job.isCancelled()) return screen.archiveJobStopped();
    screen.archiveExtracted(placed);
}

void ArchiveBrowserService::zipFiles(IArchiveScreen& screen, FileManagerJob& job, const std::vector<std::string>& items,
                                     const std::optional<ZipRequest>& request) {
    job.holdIdleTimer();
    job.holdFileJobScope();
    if (items.empty()) return screen.archiveJobStopped();
    std::string name = FileUtil::getFileNameNoExtension(items.front());
    FilePropertyOptions options;
    if (request) {
        options.setPassword(request->password);
        if (!request->name.empty()) name = request->name;
    }
    const std::string title = FileBundleLocalizedString("Compressing") + " " + name;
    screen.showJobTitle(title);
    screen.setActionObject(name);
    const FilePropertySize size = FilePropertyTotalSize::filesizeWithURLs(items);
    screen.setTotalSizeWithNum(size.totalSize);
    // The zip takes the locks of what it holds that the shown folder's do not give it, claimed for
    // its name before anything is written: a zip they cannot go with is not made, and says why.
    LockCarryingMove move(items, screen.listedFolder(), name + ".zip");
    platform::Error lockError;
    if (!move.claim(&lockError))
        return screen.archiveZipped({}, false, ZipBase::locksNotCarriedError(lockError).localizedDescription());
    // The zip is written under a fixed name in a scratch folder; the user's name is used only for
    // the final, checked move into the shown folder.
    const std::string scratch = FileManagerController::tempArchiveDirectory();
    const std::string zipPath = scratch + "/archive.zip";
    platform::Error error;
    const bool written = !job.isCancelled() && ZipBase::zipFilesWithParentRelative(items, screen.progressDelegate(),
                                                                                   zipPath, &options, &error);
    std::string placed;
    platform::Error moveError;
    if (written && !job.isCancelled()) placed = move.place(zipPath, &moveError);
    FileUtil::removeScratch(scratch);
    TempDirectoryUtil::deleteArchiveDirectory();
    if (placed.empty() && written && !job.isCancelled()) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot place the zip ({} {})", moveError.domain, moveError.code);
        error = moveError.domain == AccessGate::kErrorDomain ? ZipBase::locksNotCarriedError(moveError)
                                                             : ZipBase::writingError(static_cast<int>(moveError.code));
    }
    screen.archiveZipped(placed, job.isCancelled(), error.localizedDescription());
}
