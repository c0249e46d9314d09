/*
 * Opens the system's sharing dialog for a list of items, as a popover on the iPad and as a
 * presented screen elsewhere. The popover lives in a variable of the caller, which links one tap
 * to the next: a call that finds it visible closes it and shares nothing.
 */
#include "Common/Utils/ui/UShareUtil.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Toolbar.h"

namespace ui = platform::ui;
using platform::activity::ActivityType;
using platform::activity::ActivityViewController;

namespace {
constexpr const char* kLogClass = "UShareUtil";
}

void UShareUtil::shareItems(const std::shared_ptr<ui::ViewController>& screen,
                            std::vector<platform::activity::ActivityItem> items,
                            std::shared_ptr<ui::PopoverController>& popover) {
    if (!screen || items.empty()) return;
    const bool pad = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    if (pad && popover && popover->isPopoverVisible()) {
        // The same button closes what it opened.
        popover->dismissPopoverAnimated(true);
        return;
    }
    auto sharing = ActivityViewController::create(std::move(items));
    // The handler captures nothing, so it does not depend on the screen still being there when
    // sharing ends.
    sharing->setCompletionWithItemsHandler([](std::optional<ActivityType> activity, bool completed) {
        PZ_LOG(kLogClass, "completion", "activity={} completed={}",
               activity ? platform::activity::activityTitle(*activity) : "none", completed);
    });
    if (!pad) {
        screen->presentViewController(sharing, true);
        return;
    }
    // Stored with the caller before it is shown, so that the next call can find it.
    popover = ui::PopoverController::create(sharing);
    auto nav = screen->navigationController();
    auto toolbar = nav ? nav->toolbar() : nullptr;
    // The toolbar serves as anchor only while it is in a view hierarchy; otherwise the popover
    // points at the whole screen's view.
    if (toolbar && toolbar->superview()) popover->presentFromRect(toolbar->bounds(), toolbar, true);
    else popover->presentFromRect(screen->view()->bounds(), screen->view(), true);
}
