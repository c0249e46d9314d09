// TableView.h — a scrolling list of rows in sections, filled by a data source and answered by a
// delegate; it makes the cells of the visible rows and hands finished ones out again by reuse
// identifier.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/TableViewCell.h"

namespace platform::ui {

class SwipeGestureRecognizer;
class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class CellEditingStyle { None = 0, Delete = 1, Insert = 2 };
enum class ScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

// What a row shows by name: its text, and the names of the tiles it holds (each as a finger reads
// it: the name shown under it, and the name its screen line gives).
struct RowNames {
    std::string text;
    std::vector<std::string> tiles;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int64_t numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int64_t numberOfRowsInSection(TableView&, int64_t section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    // The names the row at `ip` shows, told without making its cell: a look for a name through a
    // long list reads them rather than drawing every row. None when the data source cannot tell
    // them apart from the cell (the row is then drawn to be read).
    virtual std::optional<RowNames> namesForRowAtIndexPath(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, int64_t) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(TableView&, int64_t) { return std::nullopt; }
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView&) { return {}; }
    virtual int64_t sectionForSectionIndexTitle(TableView&, const std::string&, int64_t index) { return index; }
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    // The user confirmed a delete or an insert of the row.
    virtual void commitEditingStyle(TableView&, CellEditingStyle, const IndexPath&) {}
    // True where commitEditingStyle above really deletes: only then does a swipe on a row offer
    // its Delete button (a button that would do nothing is never shown).
    virtual bool commitsEditingStyle(TableView&) { return false; }
    virtual bool canMoveRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    virtual void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) { (void)from, (void)to; }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // No answer means the table's own value.
    virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeaderInSection(TableView&, int64_t) { return std::nullopt; }
    virtual std::optional<double> heightForFooterInSection(TableView&, int64_t) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int64_t) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int64_t) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    // The row the user's tap selects: the tapped one, another one, or none.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
    virtual CellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
        return CellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButton(TableView&, const IndexPath&) { return "Delete"; }
    virtual void willBeginEditingRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didEndEditingRowAtIndexPath(TableView&, const IndexPath&) {}
};

class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    static std::shared_ptr<TableView> create(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain) {
        return std::make_shared<TableView>(frame, style);
    }

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> ds) { dataSource_ = std::move(ds); }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // The delegate also hears the scroll view's calls.
    void setDelegate(const std::shared_ptr<TableViewDelegate>& d);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    const std::shared_ptr<View>& tableHeaderView() const { return headerView_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<View> v);
    int64_t separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(int64_t s) { separatorStyle_ = s; }
    // A view behind the rows, as large as the table; none by default.
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);

    // Asks the data source again for everything and remakes the visible cells.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
    void reloadSections(const std::vector<int64_t>&) { reloadData(); }
    void insertRowsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
    void beginUpdates() {}
    void endUpdates() { reloadData(); }
    int64_t numberOfSections() const { return static_cast<int64_t>(sections_.size()); }
    int64_t numberOfRowsInSection(int64_t section) const;
    int64_t totalRows() const;

    // A cell of the reuse queue with `identifier`, or none (then the data source makes one).
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The cell of a visible row; none for a row out of view.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
    // The row's rectangle in content coordinates (empty for a row that does not exist).
    Rect rectForRowAtIndexPath(const IndexPath& ip) const;
    bool isValid(const IndexPath& ip) const;
    void scrollToRowAtIndexPath(const IndexPath& ip, ScrollPosition position, bool animated);

    // Selection from code: no delegate calls.
    void selectRowAtIndexPath(const IndexPath& ip, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionEditing_ = on; }
    bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleEditing_; }
    void setAllowsMultipleSelectionDuringEditing(bool on) { allowsMultipleEditing_ = on; }

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // Rows needed before the section index shows (the largest value hides it always).
    int64_t sectionIndexMinimumDisplayRowCount() const { return indexMinRows_; }
    void setSectionIndexMinimumDisplayRowCount(int64_t n) { indexMinRows_ = n; }
    void reloadSectionIndexTitles();
    const std::vector<std::string>& sectionIndexTitles() const { return indexTitles_; }
    bool isSectionIndexShown() const;

    // The user's actions: tap a row (scrolled into view first), tap its accessory button, swipe it
    // to show the delete button and confirm or cancel, tap the editing control of a row in editing
    // mode (delete or insert). From touches, a swipe to the left on a row shows its delete button
    // (on a table whose data source commits deletes) and a swipe to the right on that row hides it
    // again.
    void tapRow(const IndexPath& ip);
    void tapAccessory(const IndexPath& ip);
    bool swipeToDelete(const IndexPath& ip);
    std::optional<IndexPath> deleteConfirmationRow() const { return swiped_; }
    void confirmDelete();
    void cancelSwipe();
    void tapEditingControl(const IndexPath& ip);

    void layoutSubviews() override;
    std::string className() const override { return "Table"; }
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

protected:
    void installGestures() override;

private:
    struct RowLayout {
        double y;
        double height;
    };
    struct SectionLayout {
        int64_t rows = 0;
        double headerY = 0;
        double headerHeight = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        std::shared_ptr<View> headerView;
        std::shared_ptr<View> footerView;
        double footerY = 0;
        double footerHeight = 0;
        std::vector<RowLayout> rowLayout;
    };
    void computeLayout();
    void updateVisibleCells();
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void userSelect(const IndexPath& ip);
    void swiped(const SwipeGestureRecognizer& swipe);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    std::shared_ptr<View> headerView_;
    std::shared_ptr<View> footerView_;
    int64_t separatorStyle_ = 1;
    std::shared_ptr<View> backgroundView_;
    bool loaded_ = false;
    std::vector<SectionLayout> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    bool allowsSelectionEditing_ = false;
    bool allowsMultipleEditing_ = false;
    bool editing_ = false;
    int64_t indexMinRows_ = 0;
    std::vector<std::string> indexTitles_;
    std::optional<IndexPath> swiped_;
};

}  // namespace platform::ui
