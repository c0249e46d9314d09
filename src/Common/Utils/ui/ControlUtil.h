// ControlUtil.h — the system's buttons, bar items, skin pictures and tap gestures in one call.
// Actions are plain functions: the caller binds its own object into them. Main thread only (it makes views).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageRef.h"

namespace platform::ui {
class View;
}

class ControlUtil {
public:
    ControlUtil() = delete;

    using Action = std::function<void()>;

    // A button with a stretched background picture (left cap 12, top cap 0) and the title key
    // localized from the "Basic" table; black title when `darkTextColor`, else white; the pressed
    // picture, when given, for the highlighted state.
    static std::shared_ptr<platform::ui::Button> newButtonWithTitle(const std::string& title, Action action,
                                                                    const platform::Rect& frame,
                                                                    const std::string& image,
                                                                    const std::string& imagePressed,
                                                                    bool darkTextColor);
    static std::shared_ptr<platform::ui::Button> buttonWithTitle(const std::string& title, Action action,
                                                                 const platform::Rect& frame, const std::string& image,
                                                                 const std::string& imagePressed, bool darkTextColor) {
        return newButtonWithTitle(title, std::move(action), frame, image, imagePressed, darkTextColor);
    }

    static std::shared_ptr<platform::ui::BarButtonItem> createSystemBarButtonItem(platform::ui::SystemItem item,
                                                                                  Action action);
    static std::shared_ptr<platform::ui::BarButtonItem> createSystemBarButtonItemTitle(const std::string& title,
                                                                                       Action action);
    // An item wrapping a plain button that shows the bundle picture, sized to it.
    static std::shared_ptr<platform::ui::BarButtonItem> createCustomBarButtonItem(const std::string& imageName,
                                                                                  Action action);
    // An item with the bundle picture in the plain style.
    static std::shared_ptr<platform::ui::BarButtonItem> createCustomBarSysButtonItem(const std::string& imageName,
                                                                                     Action action);
    static std::shared_ptr<platform::ui::BarButtonItem> createBarButtonItemWithButton(platform::ui::ButtonType type,
                                                                                      Action action);
    // An item wrapping a plain title button of `size` (the title, not localized, is also the
    // button's string tag); the item is as wide as the size.
    static std::shared_ptr<platform::ui::BarButtonItem> createCustomBarButtonTitle(const std::string& title,
                                                                                   Action action, platform::Size size);
    // The same plain title button, sized to fit its title.
    static std::shared_ptr<platform::ui::Button> createButton(const std::string& title, Action action);
    static std::shared_ptr<platform::ui::Button> createButtonImageName(const std::string& imageName, Action action,
                                                                       const platform::Rect& frame);
    // A table-cell accessory: a clear plain button showing the bundle picture, sized to it.
    static std::shared_ptr<platform::ui::Button> accessoryViewButton(const std::string& imageName, Action action);
    static std::shared_ptr<platform::ui::BarButtonItem> createSpaceItem();
    static std::shared_ptr<platform::ui::BarButtonItem> createFixedSpaceItem();

    // "Skin/<skin>/<name>".
    static std::string imageSkinPath(const std::string& name, int skin = 0);
    static platform::ui::ImageRef imageSkin(const std::string& name, int skin = 0);

    // Adds a tap recogniser running `action` unless the view already has one (then nothing).
    static void addControlWithTapGesture(const std::shared_ptr<platform::ui::View>& view, Action action);

    // The bundle picture of `name` ("png" when the name has none), with its size in points when
    // the file is found.
    static platform::ui::ImageRef bundleImage(const std::string& name);

private:
    static std::shared_ptr<platform::ui::Button> plainTitleButton(const std::string& title, Action action,
                                                                  platform::Rect frame);
};
