#include "platform/ui/views/PickerView.h"

#include <algorithm>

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
    int64_t sel = component >= 0 && size_t(component) < selected_.size() ? selected_[size_t(component)] : 0;
    return std::clamp<int64_t>(sel, 0, rows - 1);
}

void PickerView::selectRow(int64_t row, int64_t component, bool) {
    if (component < 0) return;
    if (selected_.size() <= size_t(component)) selected_.resize(size_t(component) + 1, 0);
    selected_[size_t(component)] = row;
}

void PickerView::reloadAllComponents() {
    for (size_t c = 0; c < selected_.size(); ++c) selected_[c] = std::max<int64_t>(0, selectedRowInComponent(int64_t(c)));
}

void PickerView::spinTo(int64_t row, int64_t component) {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    selectRow(row, component);
    if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
}

std::string PickerView::describeSelf() const {
    std::string out = "Picker";
    auto d = delegate_.lock();
    for (int64_t c = 0; c < numberOfComponents(); ++c) {
        int64_t row = selectedRowInComponent(c);
        out += " [";
        if (row >= 0) out += d ? d->titleForRow(const_cast<PickerView&>(*this), row, c) : std::to_string(row);
        out += "]";
    }
    return out;
}

}  // namespace platform::ui
