/*
 * Maps a file name to a MIME type through a fixed table, and puts buttons into a screen's
 * navigation item. The button functions take a callback by value and move it into the item they
 * build, so the item owns it. Text and system items get it through one shared wrapper, while the
 * now-playing item hangs it on a button of its own. The right-hand variants all set the same right
 * item of the screen.
 */
#include "Common/Utils/CommonUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_map>

#include "Common/Utils/ControlUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace ui = platform::ui;

// Goes by the name alone and never opens the file. The result is empty for an extension outside
// the table, so the caller must choose a fallback.
std::optional<std::string> CommonUtil::getEmailMimeType(const std::string& path) {
    static const std::unordered_map<std::string, std::string> kTypes = {
        {"txt", "text/plain"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"pdf", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"tiff", "image/tiff"},
        {"tif", "image/tiff"},
        {"heic", "image/heic"},
        {"zip", "application/zip"},
        {"rar", "application/vnd.rar"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"m4v", "video/x-m4v"},
        {"3gp", "video/3gpp"},
        {"wav", "audio/wav"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"csv", "text/csv"},
        {"json", "application/json"},
        {"xml", "application/xml"},
        {"epub", "application/epub+zip"},
        {"vcf", "text/vcard"},
    };
    // Taking the last component first keeps a dot in a folder name from counting: "/a.b/readme"
    // becomes "readme", which has no extension.
    std::string name = std::filesystem::path(path).filename().string();
    auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension, so ".txt" gives no type. "a.tar.gz" is
    // looked up as "gz", which the table lacks, and "a." as an empty string, also absent.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string ext = name.substr(dot + 1);
    // The table's keys are lower case, so "JPG" must be folded to match. Taking unsigned char
    // matters because std::tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto it = kTypes.find(ext);
    if (it == kTypes.end()) return std::nullopt;
    return it->second;
}

namespace {
// Adapts a callback without arguments to the item's signature, dropping the item. An empty
// callback is checked at the tap, so the button then does nothing instead of throwing.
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

// The tap arrives through the button's own target, whose handler takes a Control, so itemAction
// does not fit and the check for an empty callback is repeated here.
void CommonUtil::createNowPlayingItem(ui::ViewController& screen, Action action) {
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 28, 28});
    button->setImage(ControlUtil::bundleImage("now_play.png"));
    button->addTarget(ui::TouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action) action();
    });
    screen.navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
}
