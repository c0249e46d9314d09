// PickFileBaseDirectory.h — the base of the screens that let the user choose files or folders for
// another screen: a browser screen reduced to a picker. It lists folders like the browser, with no
// search, no sheets and no long-press menu, marks items with check-box accessories, asks the
// password of a locked folder before it enters it and of every locked item before it marks it,
// and reports the choice to its delegate (the opener). Every level pushed below shares the
// delegate, the tag and the extension filter of the first.
//
// The concrete pickers (PickDirectoryController, PickFileOnlyController,
// PickFileAndDirectoryController) fill the hooks.
//
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/FileManagerController.h"
#include "browser/pickers/PickDirectoryDelegate.h"

class PickFileBaseDirectory : public FileManagerController {
public:
    static constexpr int64_t kCheckLockedTag = 3023;  // marking an item with locked items at or below it
    static constexpr int64_t kEnterLockedTag = 3024;  // entering a locked folder

    // The opener (not owned); passed on to every level.
    void setDelegate(std::weak_ptr<PickDirectoryDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PickDirectoryDelegate> delegate() const { return delegate_.lock(); }
    // Single or multiple choice, set by the opener; every picker of this product allows several.
    int singleOrMultiple() const { return singleOrMultiple_; }
    void setSingleOrMultiple(int v) { singleOrMultiple_ = v; }
    // The opener's tag, handed back with the choice.
    int64_t tag() const { return tag_; }
    void setTag(int64_t t) { tag_ = t; }

    // ---- Overrides of the browser screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void setToolbarItems() override;
    using FileManagerController::setToolbarItems;
    bool isSupportSearch() override { return false; }
    bool isAddWifiBarItem() override { return false; }
    bool isPickDirectory() const override { return true; }
    void handleLongPress(platform::ui::LongPressGestureRecognizer&) override;
    // A Done item on the right that runs saveCategory.
    void createDone() override;
    // The select-all button (8765 marks every item of the level, 8766 unmarks them).
    void allSelectFile();
    void didSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& ip) override;
    void didDeselectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {}
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {}
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath&) override {
        return platform::ui::CellEditingStyle::None;
    }
    void isSelectedTableViewCell(platform::ui::TableViewCell&, const platform::ui::IndexPath&,
                                 const std::string&) override {}
    void checkAlertView(platform::ui::AlertController& alert, int64_t index) override;
    std::shared_ptr<FileManagerController> createFileManager() override;
    // The row's check box, the cell's accessory.
    void handleCell(platform::ui::TableViewCell& cell, bool isDir, const std::string& path) override;

    // ---- Its own operations ----
    // The check-box accessories of the row showing `path` (marked, unmarked); a tap runs
    // checkButtonTapped for it.
    std::shared_ptr<platform::ui::Button> checkButton(const std::string& path);
    std::shared_ptr<platform::ui::Button> uncheckButton(const std::string& path);
    // A tap on the check box of the row showing `path`.
    void checkButtonTapped(const std::string& path);
    // The delegate's selection holds `path`.
    bool isFileSelected(const std::string& path) const;
    // Opens `folderPath` (full path) one level down: a new screen of the same class with this
    // level's delegate, tag and filter.
    void pushSelfController(const std::string& folderPath);
    // The check box's action once every password was given; default: the row's tap.
    virtual void checkButtonTouch(const std::string& path, const platform::ui::IndexPath& ip) { tableSelect(path, ip); }

    // ---- Hooks of the pickers ----
    virtual void saveCategory() {}
    virtual void selectAll() {}
    virtual void deSelectAll() {}
    // A row's tap, after any folder password was given.
    virtual void tableSelect(const std::string& path, const platform::ui::IndexPath& ip) { (void)path, (void)ip; }
    virtual void selectFile(const std::string& path, const platform::ui::IndexPath& ip, bool isDir) {
        (void)path, (void)ip, (void)isDir;
    }
    // The right item of the level (Done or none).
    virtual void isCreateRightButton() {}
    // A new level of the picker's own class.
    virtual std::shared_ptr<PickFileBaseDirectory> createPicker() = 0;
    // The items select-all would mark on this level (the file picker leaves folders out).
    virtual std::vector<std::string> selectableItems() const;

    std::string className() const override { return "PickFileBaseDirectory"; }

protected:
    // The delegate's selection; an empty scratch list when it keeps none.
    std::vector<std::string>& rows();
    // Asks the password of every locked item of `items` (and below), one prompt at a time, and
    // runs `then` after the last right one; at once when none is locked. Cancel or a wrong
    // password runs nothing.
    void askThenRun(const std::vector<std::string>& items, std::function<void()> then);
    // Redraws the accessory of the row showing `path`, when it is on screen.
    void redrawRow(const std::string& path);
    // The level's folder relative to Documents, without a leading "/".
    std::string pickedRelativeFolder() const;
    // The level's toolbar: order, space, new folder, space, and with `selectAll` the select-all
    // button (tag 8766 "SelectAll.png" until everything is marked).
    void makePickerItems(bool selectAll);
    ToolItems pickerItems_;
    std::shared_ptr<platform::ui::BarButtonItem> selectAllItem_;

private:
    std::weak_ptr<PickDirectoryDelegate> delegate_;
    int singleOrMultiple_ = 0;
    int64_t tag_ = 0;
    std::vector<std::string> scratchRows_;
    std::string enterPath_;                 // the locked folder whose password 3024 asks
    std::function<void()> afterPasswords_;  // what 3023 runs after the last right password
};
