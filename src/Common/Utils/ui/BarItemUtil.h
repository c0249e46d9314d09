// BarItemUtil.h — the navigation-bar buttons screens make in one call: each installs one item on
// the screen's navigation item, whose action runs when it is tapped. Main thread only.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/controllers/BarButtonItem.h"

namespace platform::ui {
class ViewController;
}

class BarItemUtil {
public:
    BarItemUtil() = delete;

    using Action = std::function<void()>;
    // The system Done item on the right.
    static void createRightDoneItem(platform::ui::ViewController& screen, Action action);
    // A bordered item with `title` on the right / left.
    static void createRightButtonItem(platform::ui::ViewController& screen, Action action, const std::string& title);
    static void createLeftButtonItem(platform::ui::ViewController& screen, Action action, const std::string& title);
    // A system item of kind `flag` on the right / left.
    static void createRightSystemItem(platform::ui::ViewController& screen, Action action,
                                      platform::ui::SystemItem flag);
    static void createLeftSystemItem(platform::ui::ViewController& screen, Action action,
                                     platform::ui::SystemItem flag);
    // A 28 x 28 button showing "now_play.png" on the right.
    static void createNowPlayingItem(platform::ui::ViewController& screen, Action action);
};
