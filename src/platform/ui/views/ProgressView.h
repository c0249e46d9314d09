// ProgressView.h — a bar filled to a fraction from 0 to 1. Main thread only.
#pragma once
#include <algorithm>

#include <fmt/format.h>

#include "platform/ui/views/View.h"

namespace platform::ui {

class ProgressView : public View {
public:
    using View::View;
    static std::shared_ptr<ProgressView> create(Rect frame = {}) { return std::make_shared<ProgressView>(frame); }

    double progress() const { return progress_; }
    // Kept within 0...1, as the bar shows it.
    void setProgress(double p, bool animated = false) {
        (void)animated;
        progress_ = std::clamp(p, 0.0, 1.0);
    }
    int64_t progressViewStyle() const { return style_; }
    void setProgressViewStyle(int64_t s) { style_ = s; }
    std::string className() const override { return "ProgressView"; }
    std::string describeSelf() const override { return fmt::format("Progress {:.0f}%", progress_ * 100); }

private:
    double progress_ = 0;
    int64_t style_ = 0;
};

}  // namespace platform::ui
