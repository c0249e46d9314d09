// BookMarkController.h — the bookmark list: every bookmarked item (its Documents-relative path),
// opened at its place with its bookmark restored; deleting a row removes the bookmark, not the
// item. A bookmark inside locked folders first asks the password of each of them that the user
// is not already inside (the folder the list was opened from and those above it). Presented
// modally from a browser screen, whose folder it copies. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browser/FileManagerController.h"

class BookMarkController : public FileManagerController {
public:
    static std::shared_ptr<BookMarkController> instance() { return std::make_shared<BookMarkController>(); }

    // The bookmark keys, in the store's order.
    void loadSectionArray();
    // The locked items at or above the bookmark `key` (where it really lies) that are not the
    // folder the list was opened from nor above it, outermost first (full paths).
    std::vector<std::string> lockedFoldersOf(const std::string& key) const;

    void configureSections() override { loadSectionArray(); }
    void loadTitleView() override {}
    void loadSegment() override {}
    bool isSupportSearch() override { return false; }
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>&) override {}
    void setToolbarItems() override {}
    using FileManagerController::setToolbarItems;
    std::shared_ptr<FileManagerController> createFileManager() override { return FileManagerController::instance(); }

    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return std::nullopt;
    }
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t) override {
        return std::nullopt;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(platform::ui::TableView&) override { return {}; }
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath&) override {
        return platform::ui::CellEditingStyle::Delete;
    }
    void commitEditingStyle(platform::ui::TableView&, platform::ui::CellEditingStyle,
                            const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void didDeselectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {}
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {}
    void handleLongPress(platform::ui::LongPressGestureRecognizer&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::string className() const override { return "BookMarkController"; }
};
