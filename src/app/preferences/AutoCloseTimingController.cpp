/*
 * Keeps a count-down picker and one stored setting in step. Loading the screen builds the picker
 * and turns it to the stored time of day; each value change travels back through
 * datePickerViewValueChange, which stores a date and posts the notification. Only the date's hours
 * and minutes count here.
 */
#include "app/preferences/AutoCloseTimingController.h"

#include <fmt/format.h>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "Common/Utils/text/DateUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/graphics/Color.h"

namespace ui = platform::ui;

void AutoCloseTimingController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("AutoCloseTime"));
    view()->setBackgroundColor(platform::Color::whiteColor());
    createDatePicker();
}

void AutoCloseTimingController::viewDidUnload() {
    datePickerView_.reset();
    AppOtherUIViewController::viewDidUnload();
}

platform::Rect AutoCloseTimingController::pickerFrameWithSize() {
    // The application's frame: the screen below the status bar.
    const auto screen = platform::Device::screenSize();
    // The height is held at zero or more: a screen 480 high gives 460, one under 20 gives 0.
    return {0, 0, screen.width, std::max(0.0, screen.height - 20)};
}

void AutoCloseTimingController::createDatePicker() {
    datePickerView_ = ui::DatePicker::create(pickerFrameWithSize());
    datePickerView_->setDatePickerMode(ui::DatePickerMode::CountDownTimer);
    // The screen owns the picker and the picker owns this handler, so a strong capture would keep
    // both alive for good.
    auto weak = platform::weakSelf(this);
    datePickerView_->addTarget(ui::ValueChanged, [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->datePickerViewValueChange(static_cast<ui::DatePicker&>(sender));
    });
    // The stored date counts by its time of day in the device's time zone.
    if (auto stored = SettingsStore::value(CommonUtil::kAutoCloseTimeKey); stored && stored->isDate()) {
        // A stored 07:45 becomes 7 * 3600 + 45 * 60 = 27900 seconds. Unless both numbers are read,
        // the picker's duration is left alone.
        const std::string hm = DateUtil::stringDateFromDate(*stored->asDate(), "HH:mm");
        int h = 0, m = 0;
        if (std::sscanf(hm.c_str(), "%d:%d", &h, &m) == 2)
            datePickerView_->setCountDownDuration(h * 3600.0 + m * 60.0, true);
    }
    view()->addSubview(datePickerView_);
}

void AutoCloseTimingController::datePickerViewValueChange(ui::DatePicker& picker) {
    // Spare seconds are cut off: 5430 seconds give 90 minutes, written as "01:30:00".
    const int64_t minutes = int64_t(picker.countDownDuration() / 60);
    auto date = DateUtil::stringToDate(fmt::format("{:02}:{:02}:00", minutes / 60, minutes % 60), "HH:mm:ss");
    if (!date) return;
    // Stored before the post, so an observer that reads the setting gets the new time.
    SettingsStore::set(CommonUtil::kAutoCloseTimeKey, platform::Value(*date));
    platform::NotificationCenter::defaultCenter().postNotification(kShutDownTimingNotification);
}
