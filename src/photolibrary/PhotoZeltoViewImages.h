// PhotoZeltoViewImages.h — one local album (a hidden folder of Documents). For now it lists the
// album's items by name; the photo grid with thumbnails comes with the photo library.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "app/shell/IFileExplorer.h"

class PhotoZeltoViewImages : public AppTableViewController, public IFileExplorer {
public:
    // The album `name` (".Default Album") in the root of Documents.
    static std::shared_ptr<PhotoZeltoViewImages> instance(const std::string& name);
    PhotoZeltoViewImages() = default;

    std::string parentpath() const override { return "/"; }
    std::string folderpath() const override { return name_; }
    const std::vector<std::string>& items() const { return items_; }
    // Reads the album's items again and redraws.
    void reloadItems();

    void viewDidLoad() override;
    std::string className() const override { return "PhotoZeltoViewImages"; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
        return static_cast<int64_t>(items_.size());
    }
    std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;

private:
    std::string name_;
    std::vector<std::string> items_;
};
