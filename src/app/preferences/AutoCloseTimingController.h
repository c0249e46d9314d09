// AutoCloseTimingController.h — sets the time of day at which the application closes itself: a
// count-down picker of hours and minutes showing the stored time; every turn stores it and
// announces the change. Main thread only.
#pragma once
#include <memory>

#include "app/screens/AppOtherUIViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/views/DatePicker.h"

class AutoCloseTimingController : public AppOtherUIViewController {
public:
    // Posted (no object) after the close time changed.
    static constexpr const char* kShutDownTimingNotification = "MFShutDownTimingNotification";
    static std::shared_ptr<AutoCloseTimingController> instance() {
        return std::make_shared<AutoCloseTimingController>();
    }

    const std::shared_ptr<platform::ui::DatePicker>& datePickerView() const { return datePickerView_; }
    platform::Rect pickerFrameWithSize();
    void createDatePicker();
    // Stores the picker's time of day under "System_autoclose_time" and announces it.
    void datePickerViewValueChange(platform::ui::DatePicker& picker);

    void viewDidLoad() override;
    void viewDidUnload() override;
    std::string className() const override { return "AutoCloseTimingController"; }

private:
    std::shared_ptr<platform::ui::DatePicker> datePickerView_;
};
