// The name search of a browser screen: the search runs as the screen's job and its hits are
// handed to the screen on the main thread; changes made by actions patch the shown hits.
#include "browser/BrowserSearch.h"

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "browser/engine/FilePropertySearchFiles.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
constexpr const char* kLogClass = "BrowserSearch";
}  // namespace

bool BrowserSearch::isMatchName(const std::string& name, const std::string& text) {
    return FilePropertySearchFiles::isNameMatch(name, text);
}

void BrowserSearch::textChanged(const std::string& text) {
    cancel();
    showLook(true);
    const std::string folder = screen_.listedFolder();
    screen_.runSearchJob([this, text, folder](CollaboratorJob& job) {
        std::vector<std::string> hits;
        const bool isResult = !text.empty();
        if (isResult) hits = FilePropertySearchFiles::searchWithURL(folder, text).files;
        // Cancelled: a newer search is in charge of the look, or whoever cancelled took it back.
        if (job.isCancelled()) {
            PZ_LOG(kLogClass, "search", "search for \"{}\" cancelled", text);
            return;
        }
        job.onMain([this, &hits, isResult] {
            screen_.showHits(isResult ? std::optional<std::vector<std::string>>(std::move(hits)) : std::nullopt);
            showLook(false);
        });
    });
}

void BrowserSearch::cancel() {
    if (!screen_.isJobRunning()) return;
    platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
    screen_.replaceJob();
}

void BrowserSearch::showLook(bool searching) {
    lookShown_ = searching;
    screen_.drawSearchLook(searching);
}

void BrowserSearch::searchOrReload() {
    screen_.report([this] {
        const std::string text = screen_.searchText();
        if (!text.empty()) textChanged(text);
        else screen_.reload();
    });
}

void BrowserSearch::itemsChanged(const std::vector<std::string>& added, const std::vector<std::string>& removed) {
    screen_.report([&] {
        const std::string text = screen_.searchText();
        if (text.empty()) {
            screen_.reload();
            return;
        }
        if (isRunning()) return;  // the running search's own result will show the disk
        std::vector<std::string> hits = screen_.shownHits().value_or(std::vector<std::string>{});
        bool changed = !removed.empty();
        for (const auto& gone : removed) hits.erase(std::remove(hits.begin(), hits.end(), gone), hits.end());
        for (const auto& item : added) {
            if (!isMatchName(FileUtil::getFileName(item), text)) continue;
            if (std::find(hits.begin(), hits.end(), item) == hits.end()) hits.push_back(item);
            changed = true;
        }
        if (!changed) return;
        screen_.patchHits(std::move(hits));
    });
}
