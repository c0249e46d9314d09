/*
 * Puts buttons on a screen's navigation bar and looks up a file's MIME type. Each builder wraps
 * the caller's action and sets it on the screen's left or right slot. The right-hand builders all
 * set the same slot, so the last call on a screen decides what it shows.
 */
#include "Common/Utils/settings/CommonUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_map>

#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/controllers/ViewController.h"

namespace ui = platform::ui;

std::optional<std::string> CommonUtil::getEmailMimeType(const std::string& path) {
    return URLUtil::mimeTypeOfFile(path);
}

namespace {
// Adapts an action without parameters to the bar item's callback, dropping the item. The check
// matters because calling an empty std::function throws, so an item without an action simply does
// nothing when tapped.
ui::BarButtonItem::Action itemAction(CommonUtil::Action action) {
    return [action = std::move(action)](ui::BarButtonItem&) {
        if (action) action();
    };
}
}  // namespace

void CommonUtil::createRightDoneItem(ui::ViewController& screen, Action action) {
    createRightSystemItem(screen, std::move(action), ui::SystemItem::Done);
}

void CommonUtil::createRightButtonItem(ui::ViewController& screen, Action action, const std::string& title) {
    screen.navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, itemAction(std::move(action))));
}

void CommonUtil::createLeftButtonItem(ui::ViewController& screen, Action action, const std::string& title) {
    screen.navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, itemAction(std::move(action))));
}

void CommonUtil::createRightSystemItem(ui::ViewController& screen, Action action, ui::SystemItem flag) {
    screen.navigationItem().setRightBarButtonItem(ui::BarButtonItem::withSystemItem(flag, itemAction(std::move(action))));
}

void CommonUtil::createLeftSystemItem(ui::ViewController& screen, Action action, ui::SystemItem flag) {
    screen.navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(flag, itemAction(std::move(action))));
}

void CommonUtil::createNowPlayingItem(ui::ViewController& screen, Action action) {
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 28, 28});
    button->setImage(ControlUtil::bundleImage("now_play.png"));
    // The tap is handled by the button inside the custom view, whose callback takes a Control, so
    // itemAction does not fit and the empty check is repeated here.
    button->addTarget(ui::TouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action) action();
    });
    screen.navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
}
