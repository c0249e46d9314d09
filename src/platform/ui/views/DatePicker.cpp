/*
 * Builds a count-down picker from a two-wheel PickerView fed by a private Source. The duration is
 * not stored: reading computes it from the selected rows, and setting it turns the wheels. A
 * user's spin travels from the PickerView through Source to the owner's ValueChanged actions.
 */
#include "platform/ui/views/DatePicker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace platform::ui {

class DatePicker::Source : public PickerViewDataSource, public PickerViewDelegate {
public:
    // Weak because the picker owns its Source; a shared pointer back would keep both alive
    // forever.
    std::weak_ptr<DatePicker> owner;
    int64_t numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int64_t numberOfRowsInComponent(PickerView&, int64_t component) override { return component == 0 ? 24 : 60; }
    std::string titleForRow(PickerView&, int64_t row, int64_t component) override {
        return component == 0 ? fmt::format("{} hours", row) : fmt::format("{} min", row);
    }
    void didSelectRow(PickerView&, int64_t, int64_t) override {
        if (auto o = owner.lock()) o->sendActionsForControlEvents(ValueChanged);
    }
};

std::shared_ptr<DatePicker> DatePicker::create(Rect frame) {
    auto picker = std::make_shared<DatePicker>(frame);
    picker->source_ = std::make_shared<Source>();
    picker->source_->owner = picker;
    picker->wheels_ = PickerView::create(picker->bounds());
    picker->wheels_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // PickerView holds both roles weakly, so source_ is what keeps the Source alive.
    picker->wheels_->setDataSource(picker->source_);
    picker->wheels_->setDelegate(picker->source_);
    picker->addSubview(picker->wheels_);
    picker->wheels_->reloadAllComponents();
    return picker;
}

double DatePicker::countDownDuration() const {
    if (!wheels_) return 0;
    // A wheel without rows reports -1, which counts as 0 here.
    return double(std::max<int64_t>(wheels_->selectedRowInComponent(0), 0) * 3600 +
                  std::max<int64_t>(wheels_->selectedRowInComponent(1), 0) * 60);
}

void DatePicker::setCountDownDuration(double seconds, bool animated) {
    if (!wheels_ || !std::isfinite(seconds)) return;
    // Part minutes are dropped: 5430 seconds gives 90 minutes, so rows 1 and 30.
    const int64_t minutes = std::clamp<int64_t>(int64_t(seconds / 60), 0, 24 * 60 - 1);
    wheels_->selectRow(minutes / 60, 0, animated);
    wheels_->selectRow(minutes % 60, 1, animated);
}

void DatePicker::layoutSubviews() {
    if (wheels_) wheels_->setFrame(bounds());
}

}  // namespace platform::ui
