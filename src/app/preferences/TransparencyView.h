// TransparencyView.h — a header strip with the label "Transparency" and a slider from 0 to 1 set
// to the stored transparency. Main thread only.
#pragma once
#include <memory>

#include "platform/ui/views/Slider.h"
#include "platform/ui/views/View.h"

class TransparencyView : public platform::ui::View {
public:
    explicit TransparencyView(platform::Rect frame);
    static std::shared_ptr<TransparencyView> create(platform::Rect frame);

    const std::shared_ptr<platform::ui::Slider>& progress() const { return progress_; }
    void setProgress(std::shared_ptr<platform::ui::Slider> slider) { progress_ = std::move(slider); }
    std::string className() const override { return "TransparencyView"; }

private:
    void build();
    std::shared_ptr<platform::ui::Slider> progress_;
};
