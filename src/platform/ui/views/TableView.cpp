/*
 * Lays out sections of rows in a scrolling view and keeps cells only for the rows in view. A
 * reload asks the data source and delegate for counts, titles and heights, stores every row's
 * offset in sections_, then fills visible_ with cells; later layout passes and row scrolls reuse
 * those offsets and only swap cells. Cells that leave the view wait in reuse_ until the data
 * source takes them again. Selection, editing and swipe-to-delete are kept by index path, apart
 * from the cells, so they hold for rows that have no cell at the moment.
 */
#include "platform/ui/views/TableView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/DumpText.h"

namespace {
constexpr const char* kLogClass = "TableView";
}  // namespace

namespace platform::ui {

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::whiteColor());
    setAlwaysBounceVertical(true);
}

// The same object serves both as table delegate and as the base class's scroll delegate, so the
// two pointers must change together, or scroll events would go to the previous delegate.
void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& d) {
    delegate_ = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d));
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = std::move(v);
    if (headerView_) addSubview(headerView_);
    // The header's height shifts every row, so a loaded table is laid out again, which also clears
    // the selection. Before the first load there is nothing to shift; the first layout pass picks
    // the header up.
    if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (footerView_) footerView_->removeFromSuperview();
    footerView_ = std::move(v);
    if (footerView_) addSubview(footerView_);
    if (loaded_) reloadData();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (!backgroundView_) return;
    backgroundView_->setFrame(bounds());
    // Index 0 puts the view beneath the subviews already there, so it doesn't cover the cells.
    insertSubview(backgroundView_, 0);
}

int64_t TableView::numberOfRowsInSection(int64_t section) const {
    // An unknown section counts as having no rows, which lets isValid reject a bad section and a
    // bad row with a single comparison.
    return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].rows : 0;
}

int64_t TableView::totalRows() const {
    int64_t n = 0;
    for (auto& s : sections_) n += s.rows;
    return n;
}

bool TableView::isValid(const IndexPath& ip) const { return ip.row >= 0 && ip.row < numberOfRowsInSection(ip.section); }

void TableView::computeLayout() {
    // The section views have to leave the superview before sections_ is cleared; after that the
    // table has no record of which subviews they were, and they would stay on screen beside the
    // new ones.
    for (auto& s : sections_) {
        if (s.headerView) s.headerView->removeFromSuperview();
        if (s.footerView) s.footerView->removeFromSuperview();
    }
    sections_.clear();
    auto ds = dataSource();
    auto d = delegate();
    double y = headerView_ ? headerView_->frame().height() : 0;
    if (headerView_) headerView_->setFrame({0, 0, frame().width(), headerView_->frame().height()});
    const bool grouped = style_ == TableViewStyle::Grouped;
    int64_t count = ds ? ds->numberOfSectionsInTableView(*this) : 0;
    // Stacks everything downwards, with y as the running edge. In a grouped table without a header
    // view, a titled section with two rows of 44 and no footer gets its header at 0 (38 high),
    // rows at 38 and 82, and its footer gap at 126 (18 high), so the next section starts at 144.
    // Each section joins sections_ only once complete, so a callback that queries the table
    // meanwhile sees just the earlier sections.
    for (int64_t s = 0; s < count; ++s) {
        SectionLayout sec;
        sec.rows = std::max<int64_t>(0, ds->numberOfRowsInSection(*this, s));
        sec.headerTitle = ds->titleForHeaderInSection(*this, s);
        sec.footerTitle = ds->titleForFooterInSection(*this, s);
        if (d) {
            sec.headerView = d->viewForHeaderInSection(*this, s);
            sec.footerView = d->viewForFooterInSection(*this, s);
        }
        bool hasHeader = sec.headerView || (sec.headerTitle && !sec.headerTitle->empty());
        bool hasFooter = sec.footerView || (sec.footerTitle && !sec.footerTitle->empty());
        auto hh = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
        // The delegate's height wins even when it is 0, because the test is whether a value was
        // given. Next comes the section view's own height, then the default for a title, and last
        // the bare gap, which only the grouped style has.
        sec.headerHeight = hh               ? *hh
                           : sec.headerView ? sec.headerView->frame().height()
                           : hasHeader      ? (grouped ? 38 : 22)
                                            : (grouped ? 18 : 0);
        sec.headerY = y;
        y += sec.headerHeight;
        for (int64_t r = 0; r < sec.rows; ++r) {
            auto h = d ? d->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
            sec.rowLayout.push_back({y, h ? *h : rowHeight_});
            y += sec.rowLayout.back().height;
        }
        auto fh = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
        sec.footerHeight = fh               ? *fh
                           : sec.footerView ? sec.footerView->frame().height()
                           : hasFooter      ? 30
                                            : (grouped ? 18 : 0);
        sec.footerY = y;
        y += sec.footerHeight;
        if (sec.headerView) {
            sec.headerView->setFrame({0, sec.headerY, frame().width(), sec.headerHeight});
            addSubview(sec.headerView);
        }
        if (sec.footerView) {
            sec.footerView->setFrame({0, sec.footerY, frame().width(), sec.footerHeight});
            addSubview(sec.footerView);
        }
        sections_.push_back(std::move(sec));
    }
    if (footerView_) {
        footerView_->setFrame({0, y, frame().width(), footerView_->frame().height()});
        y += footerView_->frame().height();
    }
    setContentSize({frame().width(), y});
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    if (!isValid(ip)) return {};
    const auto& r = sections_[size_t(ip.section)].rowLayout[size_t(ip.row)];
    return {0, r.y, frame().width(), r.height};
}

// Only y is compared, and a row owns its top edge but not its bottom one: with rows at 0 and 44,
// each 44 high, y = 44 belongs to the second. Points over headers, footers or empty space give
// nullopt.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (size_t s = 0; s < sections_.size(); ++s)
        for (size_t r = 0; r < sections_[s].rowLayout.size(); ++r) {
            const auto& row = sections_[s].rowLayout[r];
            if (p.y >= row.y && p.y < row.y + row.height) return IndexPath{int64_t(s), int64_t(r)};
        }
    return std::nullopt;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    cell->prepareForReuse();
    // A cell without an identifier could never be asked for again, so it isn't queued and the
    // table lets go of it.
    if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

// Hands out the most recently queued cell and gives up the queue's hold on it, so one cell can't
// serve two rows. Null means none is waiting, and the caller has to make a new one.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    return cell;
}

void TableView::updateVisibleCells() {
    auto ds = dataSource();
    auto d = delegate();
    double top = contentOffset().y;
    double height = frame().height();
    // The comparisons are strict, so a row that merely touches an edge is out: with top 100 and
    // height 200, a row ending at 100 or starting at 300 gets no cell. A table without a height
    // yet treats every row as in view.
    auto inView = [&](const RowLayout& r) { return height <= 0 || (r.y + r.height > top && r.y < top + height); };
    // Rows that left the view go to the reuse queue first, so the data source can take them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const IndexPath& ip = it->first;
        if (!isValid(ip) || !inView(sections_[size_t(ip.section)].rowLayout[size_t(ip.row)])) {
            recycle(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    if (!ds) return;
    auto self = std::static_pointer_cast<TableView>(shared_from_this());
    for (size_t s = 0; s < sections_.size(); ++s) {
        for (size_t r = 0; r < sections_[s].rowLayout.size(); ++r) {
            const auto& row = sections_[s].rowLayout[r];
            if (!inView(row)) continue;
            IndexPath ip{int64_t(s), int64_t(r)};
            // Indexing inserts an empty slot for a row that has no cell, which is how a fresh row
            // is recognised. If the data source supplies nothing, the slot must be erased again,
            // since other methods use the cells in visible_ without a null check.
            auto& cell = visible_[ip];
            bool fresh = !cell;
            if (fresh) {
                cell = ds->cellForRowAtIndexPath(*this, ip);
                if (!cell) {
                    PZ_LOG_WARN(kLogClass, __func__, "no cell for row {}", ip.toString());
                    visible_.erase(ip);
                    continue;
                }
                cell->attachToTable(self);
            }
            // Frame and selection are set on cells that stayed as well as on fresh ones: the width
            // may have changed, and a reused cell must show the state of its new row. A fresh cell
            // gets both before the delegate hears that it will be displayed.
            cell->setFrame({0, row.y, frame().width(), row.height});
            cell->setSelected(selected_.count(ip) > 0);
            if (fresh) {
                addSubview(cell);
                if (d) d->willDisplayCell(*this, *cell, ip);
            }
            cell->layoutIfNeeded();
        }
    }
}

void TableView::reloadData() {
    // The callbacks below may release the last outside reference to the table; this one keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    loaded_ = true;
    // Cells are queued before the layout is rebuilt, so the data source can reuse them at once.
    // Selection and swipe are dropped because their index paths may name different rows in the new
    // data.
    for (auto& [ip, cell] : visible_) recycle(cell);
    visible_.clear();
    selected_.clear();
    swiped_.reset();
    computeLayout();
    reloadSectionIndexTitles();
    updateVisibleCells();
}

void TableView::layoutSubviews() {
    // The first layout pass is what loads the data, so the data source and delegate can be set
    // beforehand without causing a reload. Later passes keep the stored row offsets.
    if (!loaded_) {
        reloadData();
        return;
    }
    if (headerView_) headerView_->setFrame({0, 0, frame().width(), headerView_->frame().height()});
    updateVisibleCells();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : visible_) out.push_back(ip);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, ScrollPosition position, bool animated) {
    if (!isValid(ip)) return;
    Rect r = rectForRowAtIndexPath(ip);
    const EdgeInsets& in = contentInset();
    double visible = frame().height() - in.top - in.bottom;
    Point o = contentOffset();
    // Offsets are chosen so that the row lands within the area the insets leave free. With height
    // 400, top inset 20 and no bottom inset, 380 is free; a row at 1000 that is 44 high gives 980
    // for Top, 812 for Middle and 644 for Bottom. The clamp afterwards stops rows near either end
    // from pulling the table past its content.
    switch (position) {
        case ScrollPosition::Top:
            o.y = r.minY() - in.top;
            break;
        case ScrollPosition::Middle:
            o.y = r.midY() - visible / 2 - in.top;
            break;
        case ScrollPosition::Bottom:
            o.y = r.maxY() - visible - in.top;
            break;
        case ScrollPosition::None:
            scrollRectToVisible(r, animated);
            updateVisibleCells();
            return;
    }
    Point max = maximumContentOffset();
    o.y = std::clamp(o.y, -in.top, max.y);
    setContentOffset(o, animated);
    updateVisibleCells();
}

// Selection from code: the delegate isn't told and the allowsSelection_ flags aren't consulted,
// unlike in userSelect. A selected row without a cell is only recorded in selected_, and
// updateVisibleCells marks its cell when it comes into view.
void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, ScrollPosition position) {
    if (!isValid(ip)) return;
    bool multiple = editing_ ? allowsMultipleEditing_ : allowsMultiple_;
    if (!multiple) {
        for (auto& old : selected_)
            if (auto c = cellForRowAtIndexPath(old)) c->setSelected(false);
        selected_.clear();
    }
    selected_.insert(ip);
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    selected_.erase(ip);
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // With several rows selected this is the first in index path order, not the one selected last.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

void TableView::setEditing(bool editing, bool animated) {
    (void)animated;
    // Comes before the equality check, so even a call that leaves the mode unchanged hides an open
    // delete button.
    if (swiped_) cancelSwipe();
    if (editing_ == editing) return;
    editing_ = editing;
    // Loops over a copy because deselectRowAtIndexPath erases from selected_, which would
    // invalidate the iterator in use.
    for (auto& ip : std::set<IndexPath>(selected_)) deselectRowAtIndexPath(ip, false);
}

void TableView::reloadSectionIndexTitles() {
    auto ds = dataSource();
    indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
}

bool TableView::isSectionIndexShown() const { return !indexTitles_.empty() && totalRows() >= indexMinRows_; }

void TableView::userSelect(const IndexPath& ip) {
    auto keep = shared_from_this();
    if (editing_ ? !(allowsSelectionEditing_ || allowsMultipleEditing_) : !allowsSelection_) return;
    bool multiple = editing_ ? allowsMultipleEditing_ : allowsMultiple_;
    auto d = delegate();
    // The delegate may let the row through, redirect the selection to another row, or cancel it
    // with nullopt. Its answer is validated afresh, since it can name a row that doesn't exist.
    std::optional<IndexPath> target = d ? d->willSelectRowAtIndexPath(*this, ip) : ip;
    if (!target || !isValid(*target)) return;
    // With multiple selection a tap on a selected row toggles it off. With single selection,
    // tapping the selected row again keeps it and sends didSelectRowAtIndexPath once more.
    if (multiple && selected_.count(*target)) {
        deselectRowAtIndexPath(*target, true);
        if (d) d->didDeselectRowAtIndexPath(*this, *target);
        return;
    }
    if (!multiple) {
        for (auto& old : std::set<IndexPath>(selected_)) {
            if (old == *target) continue;
            deselectRowAtIndexPath(old, true);
            if (d) d->didDeselectRowAtIndexPath(*this, old);
        }
    }
    selected_.insert(*target);
    if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true, true);
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

void TableView::tapRow(const IndexPath& ip) {
    // Rows are checked against the stored layout, which is empty until the first load, so loading
    // has to come first.
    if (!loaded_) reloadData();
    if (!isValid(ip)) return;
    if (swiped_) {
        cancelSwipe();  // a tap elsewhere only hides the delete button
        return;
    }
    // Brings the row into view first, so that it normally has a cell to show the selection on.
    scrollToRowAtIndexPath(ip, ScrollPosition::None, false);
    userSelect(ip);
}

void TableView::tapAccessory(const IndexPath& ip) {
    if (!isValid(ip)) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->accessoryButtonTappedForRowWithIndexPath(*this, ip);
}

// Opens the delete confirmation for a row and returns whether it did. The data source must support
// committing edits and allow this row, and a delegate, if set, must answer Delete. A refused swipe
// returns before cancelSwipe, so a confirmation already open on another row stays.
bool TableView::swipeToDelete(const IndexPath& ip) {
    if (!loaded_) reloadData();
    auto ds = dataSource();
    auto d = delegate();
    if (editing_ || !ds || !ds->commitsEditingStyle(*this) || !isValid(ip) || !ds->canEditRowAtIndexPath(*this, ip))
        return false;
    if (d && d->editingStyleForRowAtIndexPath(*this, ip) != CellEditingStyle::Delete) return false;
    if (swiped_) cancelSwipe();
    swiped_ = ip;
    if (auto cell = cellForRowAtIndexPath(ip))
        cell->showDeleteConfirmation(d ? d->titleForDeleteConfirmationButton(*this, ip) : "Delete");
    if (d) d->willBeginEditingRowAtIndexPath(*this, ip);
    return true;
}

void TableView::installGestures() {
    ScrollView::installGestures();
    // The handler holds the table weakly, because a strong reference inside a recognizer that the
    // table itself keeps would stop both from being freed.
    auto weak = platform::weakSelf(this);
    auto swipe = std::make_shared<SwipeGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = weak.lock()) self->swiped(static_cast<SwipeGestureRecognizer&>(g));
    });
    swipe->setDirection(SwipeLeft | SwipeRight);
    addGestureRecognizer(swipe);
}

void TableView::swiped(const SwipeGestureRecognizer& swipe) {
    auto keep = shared_from_this();
    auto ip = indexPathForRowAtPoint(swipe.locationInView());
    if (!ip) return;
    // A left swipe opens the confirmation; a right swipe closes it, but only on the row where it
    // is open.
    if (swipe.swipedDirection() == SwipeLeft) swipeToDelete(*ip);
    else if (swiped_ == ip) cancelSwipe();
}

void TableView::confirmDelete() {
    if (!swiped_) return;
    auto keep = shared_from_this();
    IndexPath ip = *swiped_;
    // The path is copied and the swipe cleared before the data source runs, so a reload or a
    // second confirmation from within the commit finds no swipe pending. Removing the row is left
    // to the data source, and the delegate is then given the path as it was before the commit.
    swiped_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->hideDeleteConfirmation();
    if (auto ds = dataSource()) ds->commitEditingStyle(*this, CellEditingStyle::Delete, ip);
    if (auto d = delegate()) d->didEndEditingRowAtIndexPath(*this, ip);
}

void TableView::cancelSwipe() {
    if (!swiped_) return;
    IndexPath ip = *swiped_;
    swiped_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->hideDeleteConfirmation();
    if (auto d = delegate()) d->didEndEditingRowAtIndexPath(*this, ip);
}

void TableView::tapEditingControl(const IndexPath& ip) {
    auto ds = dataSource();
    if (!editing_ || !ds || !isValid(ip) || !ds->canEditRowAtIndexPath(*this, ip)) return;
    auto d = delegate();
    // Without a delegate the control means Delete. With one, any style other than None goes on to
    // the data source.
    CellEditingStyle style = d ? d->editingStyleForRowAtIndexPath(*this, ip) : CellEditingStyle::Delete;
    if (style != CellEditingStyle::None) ds->commitEditingStyle(*this, style, ip);
}

std::string TableView::describeSelf() const {
    std::string out = style_ == TableViewStyle::Grouped ? "Table (grouped)" : "Table";
    if (editing_) out += " (editing)";
    return out;
}

void TableView::describe(std::string& out, int indent) const {
    // A hidden or almost transparent table is left out together with everything in it.
    if (isHidden() || alpha() < 0.01) return;
    auto line = [&](int level, const std::string& text) {
        out.append(static_cast<size_t>(level) * 2, ' ');
        out += text;
        out += '\n';
    };
    line(indent, describeSelf());
    const int in = indent + 1;
    if (headerView_) headerView_->describe(out, in);
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& sec = sections_[s];
        if (sec.headerView) sec.headerView->describe(out, in);
        else if (sec.headerTitle && !sec.headerTitle->empty()) line(in, "Section " + quotedText(*sec.headerTitle));
        for (auto& [ip, cell] : visible_) {
            if (ip.section != int64_t(s)) continue;
            cell->describe(out, in);
            if (auto b = std::dynamic_pointer_cast<Button>(cell->deleteConfirmationButton()))
                line(in + 1, "Button " + quotedText(b->currentTitle()));
        }
        if (sec.footerView) sec.footerView->describe(out, in);
        else if (sec.footerTitle && !sec.footerTitle->empty()) line(in, "Footer " + quotedText(*sec.footerTitle));
    }
    if (footerView_) footerView_->describe(out, in);
    if (isSectionIndexShown()) {
        std::string idx = "Index:";
        for (auto& t : indexTitles_) idx += " " + t;
        line(in, idx);
    }
    // Whatever else a screen put on the table (a placeholder label, a background).
    for (auto& sub : subviews()) {
        if (sub == headerView_ || sub == footerView_ || std::dynamic_pointer_cast<TableViewCell>(sub)) continue;
        bool sectionView = false;
        for (auto& sec : sections_) sectionView |= sub == sec.headerView || sub == sec.footerView;
        if (!sectionView) sub->describe(out, in);
    }
}

}  // namespace platform::ui
