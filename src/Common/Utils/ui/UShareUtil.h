// UShareUtil.h — the device's sharing screen for a screen's files or pictures, presented as the
// device wants it: on a tablet in a popover pointing at the screen's toolbar (pressing Sharing
// again while it is up closes it instead), on a phone modally over the screen. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/activity/ActivityViewController.h"
#include "platform/ui/controllers/PopoverController.h"

class UShareUtil {
public:
    UShareUtil() = delete;

    // Shares `items` from `screen`; `popover` is the screen's own slot for the tablet's popover.
    // The screen learns nothing back: the sharing screen does its activity and closes itself.
    static void shareItems(const std::shared_ptr<platform::ui::ViewController>& screen,
                           std::vector<platform::activity::ActivityItem> items,
                           std::shared_ptr<platform::ui::PopoverController>& popover);
};
