/*
 * Does the format-independent work of zip writing: naming entries, keeping the first failure,
 * batching progress, and the two class-level operations that build a whole zip. Those create a
 * UZipFileArchive, feed it path after path and end in finish(), which turns the writer's state
 * into the answer. For each item placeItem comes first: it settles the name from which entryName
 * derives those below it, checking the set that takeName fills. Specific failures call keepError
 * before fail(), so their reason outlives the general one.
 */
#include "archive/core/ZipBase.h"
#include "platform/foundation/Ascii.h"

#include <cctype>
#include <cerrno>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NamesText.h"
#include "Common/Utils/text/PathText.h"
#include "archive/core/UZipFileArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "ZipBase";
}  // namespace

ZipBase::ZipBase(std::string zipPath, const FilePropertyOptions* options, IActionProgress* delegate)
    : filePath_(std::move(zipPath)), delegate_(delegate) {
    // The options are copied, so the caller's object need not outlive the writer; without any,
    // password_ stays empty.
    if (options) {
        options_ = *options;
        password_ = options->password();
    }
}

namespace {

// Closes `writer` and answers how it went: a zip that nothing went into is no zip.
bool finish(UZipFileArchive& writer, platform::Error* error) {
    // Asked only of a writer that has not failed: otherwise "Nothing went in" would replace the
    // log message of the real failure.
    if (!writer.failed() && writer.entriesWritten() == 0) writer.failNothingIn({});
    if (writer.close()) return true;
    return platform::setError(error, writer.error());
}

}  // namespace

bool ZipBase::zipFilesWithParentRelative(const std::vector<std::string>& paths, IActionProgress* delegate,
                                         const std::string& desPath, const FilePropertyOptions* options,
                                         platform::Error* error) {
    UZipFileArchive writer(desPath, options, delegate);
    for (const std::string& path : paths) {
        if (platform::Thread::current()->isCancelled()) {
            writer.failCancelled();
            break;
        }
        // The prefix changes with every path, but the names taken stay: "/a/x.jpg" and "/b/x.jpg"
        // both come out as "x.jpg", and placeItem has to number the second.
        writer.setRelative_const(FileUtil::getFileDirectory(path));
        if (!writer.zip(path)) break;
    }
    return finish(writer, error);
}

bool ZipBase::zipFiles(const std::vector<std::string>& paths, IActionProgress* delegate, const std::string& desPath,
                       const std::string& relative_const, const FilePropertyOptions* options, platform::Error* error) {
    UZipFileArchive writer(desPath, options, delegate);
    writer.setRelative_const(relative_const);
    for (const std::string& path : paths) {
        // Looked at before each item; marking the writer failed here is what makes finish() answer
        // with the cancellation instead of keeping the items written so far.
        if (platform::Thread::current()->isCancelled()) {
            writer.failCancelled();
            break;
        }
        if (!writer.zip(path)) break;
    }
    return finish(writer, error);
}

bool ZipBase::zipFolders(const std::vector<std::string>& paths) {
    bool ok = true;
    // zip() stands left of the && so that it runs for every path, even after one failed.
    for (const std::string& path : paths) ok = zip(path) && ok;
    return ok;
}

std::string ZipBase::getRelativePath(const std::string& path) const {
    // Both sides are lowered for the search only; the part returned is cut from `path` itself and
    // keeps its case. An empty prefix is found at 0 and gives the whole path, trimmed.
    size_t at = platform::Ascii::lowered(path).find(platform::Ascii::lowered(relative_const_));
    if (at == std::string::npos) return {};
    return PathText::trimmedSlashes(path.substr(at + relative_const_.size()));
}

std::string ZipBase::entryName(const std::string& path) const {
    if (!placedPath_.empty() && path.starts_with(placedPath_)) {
        if (path.size() == placedPath_.size()) return placedName_;
        // The slash is needed, as a shared beginning is not enough: with "/d/Trip" placed as "Trip
        // 2", "/d/Trip/a.jpg" becomes "Trip 2/a.jpg", while "/d/Trip10/a.jpg" does not lie below
        // it.
        if (path[placedPath_.size()] == '/') return placedName_ + path.substr(placedPath_.size());
    }
    return getRelativePath(path);
}

// For "a/b/c.txt" the set gains "a", "a/b" and "a/b/c.txt"; names already in it are left as they
// are.
void ZipBase::takeName(const std::string& name) {
    // Its folders too: a later item of such a name would stand where readers make that folder.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        names_.insert(name.substr(0, slash));
    names_.insert(name);
}

// Only chooses the name and does not reserve it: it counts as taken once takeName was called for
// the entry.
std::string ZipBase::placeItem(const std::string& path) {
    std::string item = path;
    while (item.size() > 1 && item.back() == '/') item.pop_back();
    // The last item's place is forgotten first, so that when no name is found entryName falls back
    // to getRelativePath rather than using a stale one.
    placedPath_.clear();
    placedName_.clear();
    std::string name = getRelativePath(item);
    // Outside the prefix, or a name that would climb out of wherever the zip is extracted: the
    // item stands at the top under its own name.
    if (!platform::SafePath::isSafeRelativePath(name)) name = FileUtil::getFileName(item);
    if (!platform::SafePath::isSafeName(FileUtil::getFileName(name))) return {};
    // Only the last part is numbered, the folder stays: with "Trip/a.jpg" taken, folder is
    // "Trip/", own is "a.jpg", and the first candidate is "Trip/a 2.jpg".
    if (names_.count(name)) {
        const size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        const std::string own = name.substr(folder.size());
        // A name keeps its extension after the number, whether it is a file's or a folder's, as
        // the free names of the folder tree do ("photos 2.2020").
        for (uint64_t n = 2;; ++n) {
            const std::string candidate = folder + PathText::numberedItemName(own, n);
            if (!names_.count(candidate)) {
                PZ_LOG(kLogClass, "placeItem", "{} taken: {} goes in as {}", name, item, candidate);
                name = candidate;
                break;
            }
        }
    }
    placedPath_ = item;
    placedName_ = name;
    return name;
}

// The log message is replaced by each later failure, while the user's error stays the first.
void ZipBase::fail(std::string message) {
    PZ_LOG(kLogClass, "fail", "{}: {}", filePath_, message);
    zipMsg_ = std::move(message);
    failed_ = true;
    // A failure that gives no reason of its own is one of writing the zip.
    keepError(zipError(kNotWritten, NamesText::filled("ZipNotWritten", {""})));
}

void ZipBase::keepError(platform::Error error) {
    // Code 0 means no error is kept yet, so every failure code has to be nonzero.
    if (error_.code == 0) error_ = std::move(error);
}

// For a full disk and a cancellation the text is complete in itself and `reason` is ignored.
platform::Error ZipBase::zipError(int64_t code, const std::string& reason) {
    std::string text;
    if (code == kNoSpace) text = FileBundleLocalizedString("ZipNoSpace");
    else if (code == kCancelled) text = FileBundleLocalizedString("UserCancelAction");
    else text = NamesText::filled("ZipFailedBecause", {reason});
    return platform::Error::withDescription(kErrorDomain, code, text);
}

namespace {

// The system's text for an errno value, in parentheses after a blank; "" for none.
std::string systemReason(int code) {
    if (code == 0) return {};
    const std::string text = platform::Error::posix(code).localizedDescription();
    return text.empty() ? std::string() : " (" + text + ")";
}

}  // namespace

void ZipBase::failReading(const std::string& path, int code, std::string message) {
    // Named as the zip would have named it, else by its own name.
    std::string name = entryName(path);
    // entryName gives "" when the prefix does not occur in the path, or when nothing follows it.
    if (name.empty()) name = FileUtil::getFileName(path);
    keepError(zipError(kUnreadable, NamesText::filled("ZipItemUnreadable", {name, systemReason(code)})));
    fail(std::move(message));
}

platform::Error ZipBase::writingError(int code) {
    if (code == ENOSPC || code == EDQUOT) return zipError(kNoSpace, {});
    return zipError(kNotWritten, NamesText::filled("ZipNotWritten", {systemReason(code)}));
}

platform::Error ZipBase::locksNotCarriedError(const platform::Error& why) {
    return zipError(kLocksNotCarried, why.localizedDescription() + ".");
}

void ZipBase::failWriting(int code, std::string message) {
    keepError(writingError(code));
    fail(std::move(message));
}

void ZipBase::failCancelled() {
    keepError(zipError(kCancelled, {}));
    fail("Cancelled");
}

void ZipBase::failNothingIn(const std::vector<std::string>& leftOut) {
    if (leftOut.empty()) keepError(zipError(kNothingIn, FileBundleLocalizedString("ZipNothingToAdd")));
    else keepError(zipError(kNothingIn, NamesText::filled("ZipNothingRead", {NamesText::quoted(leftOut)})));
    fail("Nothing went in");
}

void ZipBase::addProgress(uint64_t bytes) {
    progress_ += bytes;
    // Strictly more than the step: exactly 2048000 bytes still wait, one more byte sends them all.
    if (progress_ > kProgressStep) reportProgress();
}

void ZipBase::reportProgress() {
    if (progress_ == 0) return;
    // The receiver gets the bytes since the last report, not a running total; the count starts
    // again at 0 even without a receiver.
    if (delegate_) delegate_->progressFinished(progress_);
    progress_ = 0;
}
