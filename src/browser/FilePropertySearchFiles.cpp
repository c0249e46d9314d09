/*
 * Finds the files and folders whose names contain a search text, without regard to case. Each item
 * in the list is tested by name first, then, if it is a real directory that may be entered, handed
 * to startURL so that the walk goes on below it. Matches collect in files_ under mutex_; once the
 * limit is reached the search cancels itself.
 */
#include "browser/FilePropertySearchFiles.h"

#include <unicode/unistr.h>

#include <algorithm>

#include "Common/Utils/files/FileManagerUtil.h"
#include "Common/Utils/files/FileUtil.h"

namespace {

// Full case folding rather than lowercasing, so "STRASSE" and "Straße" both become "strasse" and
// match each other.
std::string folded(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(out);
    return out;
}

}  // namespace

FilePropertySearchFiles::FilePropertySearchFiles(std::vector<std::string> paths, bool containsSelf,
                                                 std::string searchText)
    : FilePropertyTotalFiles(std::move(paths), containsSelf),
      searchText_(std::move(searchText)),
      foldedText_(folded(searchText_)) {
    // The keys are copied once, here; a lock set later is not seen by this search.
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

FilePropertyFiles FilePropertySearchFiles::searchWithURLs(const std::vector<std::string>& paths,
                                                          const std::string& searchText) {
    return instanceWithURLs(paths, searchText)->execute();
}

bool FilePropertySearchFiles::isDirectoryAndExecute(const std::string& path) const {
    if (!FilePropertyTotalFiles::isDirectoryAndExecute(path)) return false;
    const std::string key = FileUtil::getDocumentRelativePath(path);
    // An item without a Documents-relative path has no key to look up and is not held back.
    return key.empty() || lockedKeys_.count(key) == 0;
}

bool FilePropertySearchFiles::isCollected(const std::string& name) const {
    // find() of an empty text succeeds at 0, so without this test an empty search would match
    // every name.
    if (foldedText_.empty()) return false;
    return folded(name).find(foldedText_) != std::string::npos;
}

bool FilePropertySearchFiles::addFiles(std::vector<std::string> paths) {
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        files_.insert(files_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
        // A batch is kept whole: one short of the limit, a batch of three leaves files_ two above
        // it.
        if (files_.size() >= kSearchLimit) full = truncated_ = true;
    }
    if (full) cancel();  // no more work: enough results for one screen
    return !full;
}

void FilePropertySearchFiles::loadURLS() {
    for (const auto& item : urls_) {
        if (shouldStop()) return;
        // The name is tested before the lock, so a locked folder can itself be a result although
        // nothing below it is searched.
        if (isCollected(FileUtil::getFileName(item)) && !addFiles({item})) return;
        if (isRealDirectory(item) && isDirectoryAndExecute(item)) startURL(item, false);
    }
}

void FilePropertySearchFiles::orderFiles(std::vector<std::string>& files) const {
    // Compares whole paths byte by byte: in one folder "Zoo" comes before "apple".
    std::sort(files.begin(), files.end());
}
