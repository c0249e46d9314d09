// DatePicker.h — the platform's date picker in its count-down timer mode: two wheels, hours (0-23)
// and minutes (0-59); turning either sends ValueChanged with the new duration. Main thread only.
#pragma once
#include <memory>

#include "platform/ui/views/Control.h"
#include "platform/ui/views/PickerView.h"

namespace platform::ui {

enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class DatePicker : public Control {
public:
    using Control::Control;
    static std::shared_ptr<DatePicker> create(Rect frame = {});

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode) { mode_ = mode; }
    // Seconds, whole minutes from 0 to 23:59.
    double countDownDuration() const;
    // Turns the wheels from code (no event); the value is kept within the wheels' range.
    void setCountDownDuration(double seconds, bool animated = false);
    const std::shared_ptr<PickerView>& wheels() const { return wheels_; }

    void layoutSubviews() override;
    std::string className() const override { return "DatePicker"; }

private:
    class Source;
    std::shared_ptr<Source> source_;
    std::shared_ptr<PickerView> wheels_;
    DatePickerMode mode_ = DatePickerMode::CountDownTimer;
};

}  // namespace platform::ui
