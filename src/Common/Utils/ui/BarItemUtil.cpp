/*
 * Puts one button on the left or right of a screen's navigation bar. Each function builds the item
 * around the caller's action and hands it to the screen's navigation item. The right-hand
 * functions all set the same slot, so the last one called decides what is shown there.
 */
#include "Common/Utils/ui/BarItemUtil.h"

#include "Common/Utils/ui/ControlUtil.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Button.h"

namespace ui = platform::ui;

namespace {
// Adapts a plain action to the item's callback by dropping the item argument. The test runs at tap
// time: an empty action makes the tap do nothing, where calling an empty std::function would
// throw.
ui::BarButtonItem::Action itemAction(BarItemUtil::Action action) {
    return [action = std::move(action)](ui::BarButtonItem&) {
        if (action) action();
    };
}
}  // namespace

void BarItemUtil::createRightDoneItem(ui::ViewController& screen, Action action) {
    createRightSystemItem(screen, std::move(action), ui::SystemItem::Done);
}

void BarItemUtil::createRightButtonItem(ui::ViewController& screen, Action action, const std::string& title) {
    screen.navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, itemAction(std::move(action))));
}

void BarItemUtil::createLeftButtonItem(ui::ViewController& screen, Action action, const std::string& title) {
    screen.navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, itemAction(std::move(action))));
}

void BarItemUtil::createRightSystemItem(ui::ViewController& screen, Action action, ui::SystemItem flag) {
    screen.navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(flag, itemAction(std::move(action))));
}

void BarItemUtil::createLeftSystemItem(ui::ViewController& screen, Action action, ui::SystemItem flag) {
    screen.navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(flag, itemAction(std::move(action))));
}

void BarItemUtil::createNowPlayingItem(ui::ViewController& screen, Action action) {
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 28, 28});
    button->setImage(ControlUtil::bundleImage("now_play.png"));
    // The button inside the item takes the tap, so the action hangs on the button and the item
    // gets none.
    button->addTarget(ui::TouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action) action();
    });
    screen.navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
}
