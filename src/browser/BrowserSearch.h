// BrowserSearch.h — the name search of a browser screen: each typed text replaces the running
// search (whose hits are then dropped) and searches the listed folder and below on the screen's
// job, without its busy overlay; only the last search's hits are shown, and the searching look
// (no edit mode, the activity indicator, the order segment locked) comes back once it is over,
// however it ended. What actions add or remove patches the shown hits by the same name rule, or
// reloads the folder when nothing is searched.
//
// It holds no screen and no job of its own: it runs its search through its Screen, which shows
// the hits and draws the look. Main thread only, except searchOrReload and itemsChanged, which a
// job may call (they reach the main thread as the screen's reports do).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/CollaboratorJob.h"

class BrowserSearch {
public:
    // What the search asks of the screen it serves.
    class Screen : public CollaboratorScreen {
    public:
        // The text in the search bar ("" when there is none).
        virtual std::string searchText() const = 0;
        // The hits shown (none: the listed folder is shown).
        virtual std::optional<std::vector<std::string>> shownHits() const = 0;
        // A search's result: shows `hits` (none: the listed folder) and reloads the listing.
        virtual void showHits(std::optional<std::vector<std::string>> hits) = 0;
        // A patch: the hits kept become `hits` and the listing is reloaded.
        virtual void patchHits(std::vector<std::string> hits) = 0;
        virtual void reload() = 0;
        // Draws the searching look (`searching`) or takes it back.
        virtual void drawSearchLook(bool searching) = 0;
        // Whether the look is drawn (the order segment ignores touches).
        virtual bool isSearchLookDrawn() const = 0;
        // Whether the screen's job runs; replaces it (its later steps are dropped) keeping the look.
        virtual bool isJobRunning() const = 0;
        virtual void replaceJob() = 0;
        // Runs `body` as the screen's current job named "search", without the busy overlay.
        virtual void runSearchJob(std::function<void(CollaboratorJob&)> body) = 0;
        // Runs `step` on the main thread, from any thread, as a report of the screen (a stale job's
        // never runs).
        virtual void report(const std::function<void()>& step) = 0;
    };

    explicit BrowserSearch(Screen& screen) : screen_(screen) {}
    BrowserSearch(const BrowserSearch&) = delete;
    BrowserSearch& operator=(const BrowserSearch&) = delete;

    // The one rule of the search and the patch: `name` contains `text`, case and diacritics
    // ignored.
    static bool isMatchName(const std::string& name, const std::string& text);

    // A new text in the bar: the running search is replaced and the folder searched for `text`
    // ("" shows the folder again).
    void textChanged(const std::string& text);
    // Stops the running search; its hits never show.
    void cancel();
    // A search is running (its look is drawn).
    bool isRunning() const { return screen_.isSearchLookDrawn(); }
    // The bar holds text.
    bool hasText() const { return !screen_.searchText().empty(); }
    // Searches again when the bar holds text, else reloads.
    void searchOrReload();
    // After items were added or removed: patches the shown hits (or reloads the folder). A patch
    // while a search runs is dropped (the search's own result shows the disk).
    void itemsChanged(const std::vector<std::string>& added, const std::vector<std::string>& removed);

    // The look of a search: shown as one starts, taken back as it ends.
    void showLook(bool searching);
    // Takes the look back if a search left it drawn (the job that drew it ended or was stopped).
    void takeLookBack() {
        if (lookShown_) showLook(false);
    }
    bool isLookShown() const { return lookShown_; }

private:
    Screen& screen_;
    bool lookShown_ = false;
};
