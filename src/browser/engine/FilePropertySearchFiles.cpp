/*
 * Finds names by their folded text on top of the inherited walk. The constructor folds the search
 * text once and copies the keys of the password table; the base's execute() then runs loadURLS(),
 * whose queued walks consult isCollected() and isDirectoryAndExecute() and hand batches to
 * addFiles(). Pool tasks read the folded text and the keys without a lock, as nothing changes them
 * after construction, while the hits and truncated_ are guarded by mutex_.
 */
#include "browser/engine/FilePropertySearchFiles.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "platform/foundation/Mutex.h"

// Decomposing splits a letter from its accent so that the accent can be dropped: "É" folds to "é",
// decomposes to "e" plus U+0301 and comes out as "e". If the normalizer fails, the case-folded
// text is used and precomposed accents stay.
std::string FilePropertySearchFiles::foldForMatch(const std::string& text) {
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(text).foldCase();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(folded, status) : folded;
    if (U_FAILURE(status)) decomposed = folded;
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    bare.toUTF8String(out);
    return out;
}

bool FilePropertySearchFiles::isNameMatch(const std::string& name, const std::string& text) {
    const std::string needle = foldForMatch(text);
    // An empty needle would be found at 0 in every name; a text of combining marks alone also
    // folds to empty.
    return !needle.empty() && foldForMatch(name).find(needle) != std::string::npos;
}

// foldedText_ is made from the member, as the parameter is already moved from; searchText_ must
// stay declared before it.
FilePropertySearchFiles::FilePropertySearchFiles(std::vector<std::string> paths, bool containsSelf,
                                                 std::string searchText)
    : FilePropertyTotalFiles(std::move(paths), containsSelf),
      searchText_(std::move(searchText)),
      foldedText_(foldForMatch(searchText_)) {
    if (auto table = FileManagerUtil::getPasswordHashTable())
        for (const auto& [key, value] : *table) lockedKeys_.insert(key);
}

std::shared_ptr<FilePropertySearchFiles> FilePropertySearchFiles::instanceWithFileURL(const std::string& path,
                                                                                      const std::string& searchText) {
    return make<FilePropertySearchFiles>(std::vector<std::string>{path}, true, searchText);
}

std::shared_ptr<FilePropertySearchFiles> FilePropertySearchFiles::instanceWithURLs(
    const std::vector<std::string>& paths, const std::string& searchText) {
    return make<FilePropertySearchFiles>(paths, false, searchText);
}

FilePropertyFiles FilePropertySearchFiles::searchWithURL(const std::string& path, const std::string& searchText) {
    return instanceWithFileURL(path, searchText)->execute();
}

// execute() replaces a list of one folder by its contents, so that folder's own name is not
// tested; with two or more items loadURLS() tests each item's name too.
FilePropertyFiles FilePropertySearchFiles::searchWithURLs(const std::vector<std::string>& paths,
                                                          const std::string& searchText) {
    return instanceWithURLs(paths, searchText)->execute();
}

bool FilePropertySearchFiles::isDirectoryAndExecute(const std::string& path) const {
    if (!FilePropertyTotalFiles::isDirectoryAndExecute(path)) return false;
    const std::string key = FileUtil::getDocumentRelativePath(path);
    return key.empty() || lockedKeys_.count(key) == 0;
}

bool FilePropertySearchFiles::isCollected(const std::string& name) const {
    if (foldedText_.empty()) return false;
    return foldForMatch(name).find(foldedText_) != std::string::npos;
}

// The limit is tested after the whole batch is in, so the list can pass it: 998 held plus 10 gives
// 1008. truncated_ makes execute() report this stop as truncated, not cancelled.
bool FilePropertySearchFiles::addFiles(std::vector<std::string> paths) {
    bool full = false;
    {
        platform::MutexLock lock(mutex_);
        files_.insert(files_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
        if (files_.size() >= kSearchLimit) full = truncated_ = true;
    }
    if (full) cancel();  // no more work: enough results for one screen
    return !full;
}

void FilePropertySearchFiles::loadURLS() {
    for (const auto& item : urls_) {
        if (shouldStop()) return;
        if (isCollected(FileUtil::getFileName(item)) && !addFiles({item})) return;
        if (isRealDirectory(item) && isDirectoryAndExecute(item)) startURL(item, false);
    }
}

// Tasks finish in varying order, so sorting makes the answer repeatable; "a" comes before "a/x",
// unlike in the base's post-order.
void FilePropertySearchFiles::orderFiles(std::vector<std::string>& files) const {
    std::sort(files.begin(), files.end());
}
