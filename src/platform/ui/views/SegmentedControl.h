// SegmentedControl.h — a row of titled segments of equal width, one of them selected; a tap on a
// segment selects it. Main thread only.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/views/Control.h"

namespace platform::ui {

class SegmentedControl : public Control {
public:
    explicit SegmentedControl(std::vector<std::string> items = {}, Rect frame = {})
        : Control(frame), items_(std::move(items)) {}
    static std::shared_ptr<SegmentedControl> create(std::vector<std::string> items, Rect frame = {}) {
        return std::make_shared<SegmentedControl>(std::move(items), frame);
    }

    const std::vector<std::string>& items() const { return items_; }
    size_t numberOfSegments() const { return items_.size(); }
    void insertSegment(std::string title, size_t index) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(title));
    }
    // -1 when none is selected.
    int64_t selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int64_t i) { selected_ = (i >= 0 && i < int64_t(items_.size())) ? i : -1; }
    // A segment's own width; 0 (the default) shares the rest of the control equally.
    void setWidthForSegmentAtIndex(double width, size_t i) {
        if (widths_.size() < items_.size()) widths_.resize(items_.size(), 0);
        if (i < widths_.size()) widths_[i] = width;
    }
    double widthForSegmentAtIndex(size_t i) const { return i < widths_.size() ? widths_[i] : 0; }
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool on) { momentary_ = on; }
    // The user taps segment `i`: selects it and sends value-changed.
    void tapSegment(size_t i) {
        if (!isEnabled() || i >= items_.size()) return;
        selected_ = static_cast<int64_t>(i);
        sendActionsForControlEvents(ValueChanged);
        if (momentary_) selected_ = -1;
    }
    // The centre of segment `i` in the control's coordinates.
    Point centerOfSegment(size_t i) const {
        double w = items_.empty() ? 0 : bounds().width() / double(items_.size());
        return {w * (double(i) + 0.5), bounds().height() / 2};
    }
    bool tapAt(Point p) override {
        if (items_.empty() || bounds().width() <= 0) return true;
        double w = bounds().width() / double(items_.size());
        tapSegment(std::min(items_.size() - 1, size_t(std::max(0.0, p.x / w))));
        return true;
    }
    std::string className() const override { return "SegmentedControl"; }
    std::string describeSelf() const override {
        std::string out = "Segments";
        for (size_t i = 0; i < items_.size(); ++i)
            out += int64_t(i) == selected_ ? " [*" + items_[i] + "*]" : " [" + items_[i] + "]";
        return out;
    }

private:
    std::vector<std::string> items_;
    int64_t selected_ = -1;
    std::vector<double> widths_;
    bool momentary_ = false;
};

}  // namespace platform::ui
