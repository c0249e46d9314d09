/*
 * Keeps a selected row per wheel and asks the weakly held data source and delegate for counts and
 * titles. In a drag, touchBegan picks the wheel and touchEnded turns the distance into rows for
 * spinTo, which stores the row through selectRow and then tells the delegate. selectRow accepts a
 * row unchecked; selectedRowInComponent fits it to the current row count when read.
 */
#include "platform/ui/views/PickerView.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

int64_t PickerView::numberOfComponents() const {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfComponentsInPickerView(const_cast<PickerView&>(*this)) : 0;
}

int64_t PickerView::numberOfRowsInComponent(int64_t component) const {
    auto ds = dataSource_.lock();
    return ds ? ds->numberOfRowsInComponent(const_cast<PickerView&>(*this), component) : 0;
}

int64_t PickerView::selectedRowInComponent(int64_t component) const {
    int64_t rows = numberOfRowsInComponent(component);
    if (rows <= 0) return -1;
    // A wheel with no stored selection reads as row 0; a stored 70 in a 60-row wheel reads as 59.
    int64_t sel = component >= 0 && size_t(component) < selected_.size() ? selected_[size_t(component)] : 0;
    return std::clamp<int64_t>(sel, 0, rows - 1);
}

void PickerView::selectRow(int64_t row, int64_t component, bool) {
    if (component < 0) return;
    if (selected_.size() <= size_t(component)) selected_.resize(size_t(component) + 1, 0);
    selected_[size_t(component)] = row;
}

void PickerView::reloadAllComponents() {
    // Writes the fitted rows back, so a selection cut by a shorter list does not return when the
    // list grows.
    for (size_t c = 0; c < selected_.size(); ++c)
        selected_[c] = std::max<int64_t>(0, selectedRowInComponent(int64_t(c)));
}

void PickerView::spinTo(int64_t row, int64_t component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selectRow(row, component);
    if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
}

std::string PickerView::titleForRow(int64_t row, int64_t component) const {
    auto d = delegate_.lock();
    return d ? d->titleForRow(const_cast<PickerView&>(*this), row, component) : std::to_string(row);
}

Point PickerView::centerOfComponent(int64_t component) const {
    int64_t n = std::max<int64_t>(1, numberOfComponents());
    double w = bounds().width() / double(n);
    return {w * (double(component) + 0.5), bounds().height() / 2};
}

bool PickerView::touchBegan(Point p) {
    int64_t n = numberOfComponents();
    if (n <= 0 || bounds().width() <= 0) return false;
    // The clamp keeps a touch on the right edge in the last wheel: with two wheels across 320
    // points, x = 320 gives 2, cut to 1.
    dragComponent_ = std::clamp<int64_t>(int64_t(p.x / (bounds().width() / double(n))), 0, n - 1);
    dragStart_ = p;
    return true;
}

void PickerView::touchEnded(Point p) {
    const int64_t component = dragComponent_;
    dragComponent_ = -1;
    if (component < 0) return;
    // Dragging up brings the rows below into the middle.
    const int64_t turned = int64_t(std::lround((dragStart_.y - p.y) / kRowHeight));
    const int64_t rows = numberOfRowsInComponent(component);
    if (turned == 0 || rows <= 0) return;
    // From row 58 of 60, a drag 80 points up is 2.5 rows, rounded to 3, and 61 is cut to 59. The
    // delegate is told even if the clamp leaves the row unchanged.
    spinTo(std::clamp<int64_t>(selectedRowInComponent(component) + turned, 0, rows - 1), component);
}

std::string PickerView::describeSelf() const {
    std::string out = "Picker";
    auto d = delegate_.lock();
    for (int64_t c = 0; c < numberOfComponents(); ++c) {
        int64_t row = selectedRowInComponent(c);
        out += " [";
        // A wheel without rows shows as empty brackets.
        if (row >= 0) out += d ? d->titleForRow(const_cast<PickerView&>(*this), row, c) : std::to_string(row);
        out += "]";
    }
    return out;
}

}  // namespace platform::ui
