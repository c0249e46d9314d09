// Name search and list refresh of the browser core: the search runs as the screen's job and its
// hits are assigned on the main thread; changes made by actions patch the shown hits.
#include "Common/Utils/files/FileUtil.h"
#include "browser/FileManagerController.h"
#include "browser/engine/FilePropertySearchFiles.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/SearchBar.h"

namespace {
constexpr const char* kLogClass = "FileManagerController";
}  // namespace

namespace ui = platform::ui;

bool FileManagerController::isMatchName(const std::string& name, const std::string& text) {
    return FilePropertySearchFiles::isNameMatch(name, text);
}

void FileManagerController::searchBarTextDidChange(ui::SearchBar&, const std::string& text) { searchChange(text); }

void FileManagerController::searchChange(const std::string& text) {
    cancelSearch();
    restoreSearchState(false);
    const std::string folder = fullFolderPath();
    startThread([text, folder](FileManagerJob& job) { job.screen().searchThread(job, text, folder); }, false, "search");
}

void FileManagerController::cancelSearch() {
    if (!isExecuting()) return;
    platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
    replaceThread(true);
}

void FileManagerController::searchThread(FileManagerJob& job, const std::string& text, const std::string& folder) {
    std::vector<std::string> hits;
    const bool isResult = !text.empty();
    if (isResult) hits = FilePropertySearchFiles::searchWithURL(folder, text).files;
    // Cancelled: a newer search is in charge of the look, or whoever cancelled restored it.
    if (job.isCancelled()) {
        PZ_LOG(kLogClass, __func__, "search for \"{}\" cancelled", text);
        return;
    }
    job.onMain([hits = std::move(hits), isResult](FileManagerController& s) mutable {
        s.setIsSearchResult(isResult);
        s.setSearchArray(isResult ? std::optional<std::vector<std::string>>(std::move(hits)) : std::nullopt);
        s.reloadData();
        s.restoreSearchState(true);
    });
}

void FileManagerController::restoreSearchState(bool done) {
    if (hopToMainAsReport([this, done] { restoreSearchState(done); })) return;
    searchLookActive_ = !done;
    if (auto right = navigationItem().rightBarButtonItem(); right && right->isEnabled() != done)
        right->setEnabled(done);
    auto& app = ui::Application::shared();
    if (app.isNetworkActivityIndicatorVisible() == done) app.setNetworkActivityIndicatorVisible(!done);
    if (auto header = searchSegmentView()) {
        auto segment = header->segment();
        if (segment && segment->isUserInteractionEnabled() != done) segment->setUserInteractionEnabled(done);
    }
    if (!done && isEditing()) setEditing(false, false);
}

bool FileManagerController::isCurrentSearching() const {
    auto header = searchSegmentView();
    return header && header->segment() && !header->segment()->isUserInteractionEnabled();
}

bool FileManagerController::isCurrentSearchResult() const {
    auto header = searchSegmentView();
    return header && header->searchBar() && !header->searchBar()->text().empty();
}

void FileManagerController::searchOrReload() {
    runReport([this] {
        auto header = searchSegmentView();
        if (header && header->searchBar() && !header->searchBar()->text().empty())
            searchChange(header->searchBar()->text());
        else reloadData();
    });
}

void FileManagerController::addToSearchResultOrReload(const std::vector<std::string>& items,
                                                      const std::vector<std::string>& removeItems) {
    runReport([&] {
        auto header = searchSegmentView();
        const std::string text = header && header->searchBar() ? header->searchBar()->text() : std::string();
        if (text.empty()) {
            reloadData();
            return;
        }
        if (isCurrentSearching()) return;  // the running search's own result will show the disk
        std::vector<std::string> hits = searchArray().value_or(std::vector<std::string>{});
        bool changed = !removeItems.empty();
        for (const auto& gone : removeItems) hits.erase(std::remove(hits.begin(), hits.end(), gone), hits.end());
        for (const auto& added : items) {
            if (!isMatchName(FileUtil::getFileName(added), text)) continue;
            if (std::find(hits.begin(), hits.end(), added) == hits.end()) hits.push_back(added);
            changed = true;
        }
        if (!changed) return;
        setSearchArray(std::move(hits));
        reloadData();
    });
}

void FileManagerController::reloadData() {
    if (hopToMainAsReport([this] { reloadData(); })) return;
    if (isSearching()) return;  // a job runs under the overlay; it reloads when it ends
    if (isSearchResult() && searchArray()) {
        auto hits = *searchArray();
        checkFilesExistsAndRemove(hits);  // removed meanwhile, by this screen or anything else
        setSearchArray(std::move(hits));
    }
    isReloadData_ = true;
    FileManagerBaseController::reloadData();
    startTimer();
    isReloadData_ = false;
}

void FileManagerController::searchBarCancelButtonClicked(ui::SearchBar& bar) {
    cancelSearch();
    bar.setText("");
    const bool wasShowingHits = isSearchResult();
    setIsSearchResult(false);
    restoreSearchState(true);
    FileManagerBaseController::searchBarCancelButtonClicked(bar);
    if (wasShowingHits) reloadData();
}

void FileManagerController::scrollViewWillBeginDragging(ui::ScrollView&) {
    auto header = searchSegmentView();
    if (header && header->searchBar() && header->searchBar()->isFirstResponder())
        header->searchBar()->resignFirstResponder();
}
