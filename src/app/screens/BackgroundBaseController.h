// BackgroundBaseController.h — the base of the background-picture choosers: a list of the stored
// pictures of a folder (row 0 is the transparency row, row n the entry n - 1) whose rows can be
// deleted; a subclass supplies the folder, the list, and the storing and deleting of a picture
// through the hooks. Main thread only.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "platform/graphics/Image.h"

class BackgroundBaseController : public AppTableViewController {
public:
    // ---- Hooks ----
    // The folder of the stored pictures (the player backgrounds' folder unless overridden).
    virtual std::string directoryPath();
    // Fills contentArray.
    virtual void getPictures() {}
    // Stores a picked picture.
    virtual void saveImage(const platform::Image& picture) { (void)picture; }
    // Deletes the row's picture; the base re-reads the list, re-applies the background and
    // reloads the table (a subclass deletes its files first, then calls the base).
    virtual void deleteFileWithIndexPath(const platform::ui::IndexPath& indexPath);

    // The folder joined with `name`.
    std::string backgroundFullPath(const std::string& name);
    // The main screen's size, portrait, and turned.
    static platform::Size getDefault1PictureSize();
    static platform::Size getDefaultLandscapePictureSize();
    // The entry of a row (row 1 is the first entry); "" for row 0 or a row past the list.
    std::string getItem(int64_t row) const;
    std::vector<std::string>& contentArray() { return contentArray_; }
    const std::vector<std::string>& contentArray() const { return contentArray_; }
    void setContentArray(std::vector<std::string> entries) { contentArray_ = std::move(entries); }

    void viewDidLoad() override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    bool canEditRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override { return ip.row > 0; }
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath& ip) override;
    void commitEditingStyle(platform::ui::TableView&, platform::ui::CellEditingStyle style,
                            const platform::ui::IndexPath& ip) override;
    bool commitsEditingStyle(platform::ui::TableView&) override { return true; }
    std::string className() const override { return "BackgroundBaseController"; }

protected:
    // Saving and deleting run under the screen's lock.
    std::recursive_mutex& screenLock() { return lock_; }

private:
    std::vector<std::string> contentArray_;
    std::recursive_mutex lock_;
};
