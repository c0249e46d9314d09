// The browser core's side of its name search (BrowserSearch: the screen as it sees it is in
// FileManagerControllerWiring.cpp): the bar's answers and the searching look; and the refresh of
// the listing.
#include "browser/FileManagerController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/SearchBar.h"

namespace ui = platform::ui;

void FileManagerController::searchBarTextDidChange(ui::SearchBar&, const std::string& text) {
    search_->textChanged(text);
}

void FileManagerController::restoreSearchState(bool done) {
    if (hopToMainAsReport([this, done] { restoreSearchState(done); })) return;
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
    search_->cancel();
    bar.setText("");
    const bool wasShowingHits = isSearchResult();
    setIsSearchResult(false);
    search_->showLook(false);
    FileManagerBaseController::searchBarCancelButtonClicked(bar);
    if (wasShowingHits) reloadData();
}

void FileManagerController::scrollViewWillBeginDragging(ui::ScrollView&) {
    auto header = searchSegmentView();
    if (header && header->searchBar() && header->searchBar()->isFirstResponder())
        header->searchBar()->resignFirstResponder();
}
