// AppTableViewController.h — the base of every list screen: it makes the screen's table (its own
// data source and delegate) above the background picture, lets the picture show through a plain
// table, and keeps the section index out of the way while rows are edited.
#pragma once
#include <cstdint>
#include <memory>

#include "app/screens/AdDisplayerController.h"
#include "platform/ui/views/TableView.h"

class AppTableViewController : public AdDisplayerController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    static constexpr int64_t kTableStylePlain = 0;
    static constexpr int64_t kTableStyleGrouped = 1;

    static std::shared_ptr<AppTableViewController> instance() { return std::make_shared<AppTableViewController>(); }
    ~AppTableViewController() override;

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<platform::ui::TableView> table) { tableView_ = std::move(table); }
    // The style the table is made with: 0 plain (default), 1 grouped.
    int64_t tableViewStyle() const { return tableViewStyle_; }
    void setTableViewStyle(int64_t style) { tableViewStyle_ = style; }

    // Called before the table is made; list screens that want a grouped table set the style here.
    virtual void setDefaultTableViewStyle() {}
    // Makes the table with the view's bounds and tableViewStyle, above the background picture.
    virtual void loadTableView();
    // A plain table is clear over a background picture and white without one; a grouped table
    // keeps the platform's colours.
    void checkBackground();
    void setTableViewTransparent();
    // The section index hides while rows are edited and shows otherwise.
    void inEditMode(bool editing);

    // The base's picture, then the table's colours again.
    using BaseUIViewController::setBackgroundImage;
    void setBackgroundImage() override;
    void setEditing(bool editing, bool animated) override;

    // ---- Table defaults: one section, no rows, no cell; cells shown on a clear background ----
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 0; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override {
        return nullptr;
    }
    void willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell& cell,
                         const platform::ui::IndexPath&) override;
    void willBeginEditingRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void didEndEditingRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

    void viewDidLoad() override;
    // A screen that has left its navigation stack while editing ends the editing.
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    std::string className() const override { return "AppTableViewController"; }

private:
    std::shared_ptr<platform::ui::TableView> tableView_;
    int64_t tableViewStyle_ = kTableStylePlain;
};
