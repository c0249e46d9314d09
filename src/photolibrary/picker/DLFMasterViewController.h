// DLFMasterViewController.h — the album side of the split-view photo picker: "All Photos", then
// the user's albums and the smart albums that hold pictures or videos; a row shows its album in
// the grid as the split view's detail. Follows changes of the library. Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photolibrary/picker/DLFDetailViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/values/Asset.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/TableView.h"

class DLFMasterViewController;

class DLFMasterViewControllerDelegate : public DLFDetailViewControllerDelegate {
public:
    virtual void masterViewControllerDidTapCancelButton(DLFMasterViewController&) {}
};

class DLFMasterViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
public:
    static std::shared_ptr<DLFMasterViewController> create();
    ~DLFMasterViewController() override;

    void setDelegate(std::weak_ptr<DLFMasterViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<DLFMasterViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const std::vector<std::vector<platform::photos::AssetCollection>>& collectionsArrays() const {
        return collectionsArrays_;
    }
    const std::vector<std::string>& collectionsLocalizedTitles() const { return titles_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

    void didTapCancelButton();
    // Keeps the albums that hold a picture or a video; a folder gives the albums inside it.
    void excludeEmptyCollections();
    // Fetches the albums anew (after a change of the library) and reloads the list.
    void photoLibraryDidChange();

    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

    void viewDidLoad() override;
    std::string className() const override { return "DLFMasterViewController"; }

private:
    void fetchCollections();
    std::vector<platform::photos::AssetCollection> doExtractAssetCollectionsFrom(
        const platform::photos::AssetCollection& folder) const;

    std::weak_ptr<DLFMasterViewControllerDelegate> delegate_;
    std::vector<std::vector<platform::photos::AssetCollection>> collectionsFetchResults_;
    std::vector<std::string> titles_;
    std::vector<std::vector<platform::photos::AssetCollection>> collectionsArrays_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::optional<platform::NotificationCenter::Token> token_;
};
