#include "editor/screen/EditorSuggestionList.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/foundation/Utf.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;

// The table's rows: the list's words; a tap takes one.
class EditorSuggestionList::Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit Rows(EditorSuggestionList& list) : list_(list) {}
    int64_t numberOfRowsInSection(ui::TableView&, int64_t) override {
        return static_cast<int64_t>(list_.items_.size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
        cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
        cell->setBackgroundColor(platform::Color::clearColor());
        const size_t row = static_cast<size_t>(ip.row);
        cell->textLabel()->setText(row < list_.items_.size() ? platform::Utf::toUtf8Lenient(list_.items_[row])
                                                             : std::string());
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return EditorSuggestionList::rowHeight();
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override { list_.take(ip.row, true); }

private:
    EditorSuggestionList& list_;
};

double EditorSuggestionList::rowHeight() {
    return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad ? 40 : 32;
}

bool EditorSuggestionList::isShown() const { return table_ && !table_->isHidden(); }

void EditorSuggestionList::show(std::vector<std::u16string> items) {
    items_ = std::move(items);
    const auto caret = items_.empty() ? std::nullopt : screen_.suggestionCaret();
    if (!caret) return hide();
    place(frameFor(*caret));
    table_->reloadData();
    select(0, ui::ScrollPosition::Middle);
}

platform::Rect EditorSuggestionList::frameFor(const Caret& caret) const {
    const double top = caret.line.minY();
    const double bottom = top + caret.line.height();
    const double below = caret.areaBottom - bottom;
    const double x = std::min(caret.hostWidth, caret.line.minX() + kWidth) - kWidth;
    const double rows = rowHeight() * static_cast<double>(items_.size());
    if (top <= below) return {x, bottom, kWidth, std::min(below, rows)};
    const double h = std::min(top - caret.areaTop, rows);
    return {x, top > rows ? top - h : 0, kWidth, h};
}

void EditorSuggestionList::place(const platform::Rect& frame) {
    auto host = screen_.suggestionHost();
    if (!table_) {
        table_ = ui::TableView::create(frame, ui::TableViewStyle::Plain);
        rows_ = std::make_shared<Rows>(*this);
        table_->setDataSource(rows_);
        table_->setDelegate(rows_);
        table_->setBackgroundColor(platform::Color::rgb(230, 230, 250));
        if (host) host->addSubview(table_);
        return;
    }
    table_->setFrame(frame);
    table_->setHidden(false);
    if (host) host->bringSubviewToFront(table_);
}

void EditorSuggestionList::hide() {
    if (table_) table_->setHidden(true);
}

std::optional<int64_t> EditorSuggestionList::selectedRow() const {
    if (!table_) return std::nullopt;
    auto ip = table_->indexPathForSelectedRow();
    if (!ip) return std::nullopt;
    return ip->row;
}

void EditorSuggestionList::select(int64_t row, ui::ScrollPosition position) {
    table_->selectRowAtIndexPath({0, row}, false, position);
}

bool EditorSuggestionList::selectNext() {
    if (!canMove()) return false;
    const auto sel = selectedRow();
    if (sel && *sel < static_cast<int64_t>(items_.size()) - 1) select(*sel + 1, ui::ScrollPosition::Middle);
    return true;
}

bool EditorSuggestionList::selectPrevious() {
    if (!canMove()) return false;
    const auto sel = selectedRow();
    if (sel && *sel > 0) select(*sel - 1, ui::ScrollPosition::Top);
    return true;
}

bool EditorSuggestionList::selectLast() {
    if (!canMove()) return false;
    const auto sel = selectedRow();
    const int64_t last = static_cast<int64_t>(items_.size()) - 1;
    if (sel && *sel != last) select(last, ui::ScrollPosition::Middle);
    return true;
}

bool EditorSuggestionList::selectFirst() {
    if (!canMove()) return false;
    const auto sel = selectedRow();
    if (sel && *sel != 0) select(0, ui::ScrollPosition::Middle);
    return true;
}

bool EditorSuggestionList::takeSelected() {
    if (!canMove()) return false;
    take(selectedRow().value_or(0), false);
    return true;
}

void EditorSuggestionList::take(int64_t row, bool withClick) {
    if (row >= 0 && static_cast<size_t>(row) < items_.size()) {
        const std::u16string item = items_[static_cast<size_t>(row)];  // the screen may show new items meanwhile
        screen_.suggestionTaken(item, withClick);
    }
    hide();
}
