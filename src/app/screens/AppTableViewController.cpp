/*
 * Puts a table over the screen's background picture and keeps its colour in step with that
 * picture. viewDidLoad asks the style hook, then makes the table, then colours it, so a style set
 * later does not change a table already made. A change of picture comes back through
 * setBackgroundImage into checkBackground. Editing of the whole screen and of a single row both
 * end in inEditMode, which shows or hides the section index.
 */
#include "app/screens/AppTableViewController.h"

#include <algorithm>
#include <limits>

#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;
using platform::Color;

AppTableViewController::~AppTableViewController() { tableView_.reset(); }

void AppTableViewController::viewDidLoad() {
    AdDisplayerController::viewDidLoad();
    setDefaultTableViewStyle();
    loadTableView();
    // The base's loading sets the picture through the overload that takes one, which is not
    // overridden here, so the table gets its first colour from this call.
    checkBackground();
}

void AppTableViewController::loadTableView() {
    auto& v = view();
    auto style = tableViewStyle_ == kTableStyleGrouped ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain;
    tableView_ = ui::TableView::create(v->bounds(), style);
    tableView_->setAutoresizingMask(ui::FlexibleAll);
    v->addSubview(tableView_);  // the background picture stays at the bottom
    // shared_from_this() needs the screen to be owned by a shared_ptr, as instance() arranges; the
    // dynamic casts then cross over to the two table interfaces.
    auto self = shared_from_this();
    tableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
}

void AppTableViewController::checkBackground() {
    if (!tableView_) return;
    if (isExistsBackgroundImage()) {
        setTableViewTransparent();
    } else if (tableView_->style() != ui::TableViewStyle::Grouped) {
        tableView_->setBackgroundColor(Color::whiteColor());
    }
}

void AppTableViewController::setTableViewTransparent() {
    if (tableView_ && tableView_->style() != ui::TableViewStyle::Grouped)
        tableView_->setBackgroundColor(Color::clearColor());
}

void AppTableViewController::inEditMode(bool editing) {
    if (!tableView_) return;
    // No row count can exceed the largest int64, so the index stays hidden; at the smallest one
    // even a table of 0 rows reaches the threshold.
    tableView_->setSectionIndexMinimumDisplayRowCount(editing ? std::numeric_limits<int64_t>::max()
                                                              : std::numeric_limits<int64_t>::min());
    tableView_->reloadSectionIndexTitles();
}

void AppTableViewController::setBackgroundImage() {
    AdDisplayerController::setBackgroundImage();
    checkBackground();
}

void AppTableViewController::setEditing(bool editing, bool animated) {
    AdDisplayerController::setEditing(editing, animated);
    inEditMode(editing);
}

void AppTableViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(Color::clearColor());
}

void AppTableViewController::willBeginEditingRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { inEditMode(true); }

void AppTableViewController::didEndEditingRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { inEditMode(false); }

void AppTableViewController::viewDidDisappear(bool animated) {
    AdDisplayerController::viewDidDisappear(animated);
    // While a pop runs the stack still names its container; being out of the stack is what counts.
    auto nav = navigationController();
    // A screen covered by a push is still in the stack and keeps its editing. Without a navigation
    // controller inStack is false, so editing ends there too.
    bool inStack = nav && std::any_of(nav->viewControllers().begin(), nav->viewControllers().end(),
                                      [this](const auto& vc) { return vc.get() == this; });
    if (!inStack && tableView_ && tableView_->isEditing()) tableView_->setEditing(false, false);
}

void AppTableViewController::viewDidUnload() {
    AdDisplayerController::viewDidUnload();
    // With the table gone, checkBackground and inEditMode return early until loadTableView makes a
    // new one.
    tableView_.reset();
}
