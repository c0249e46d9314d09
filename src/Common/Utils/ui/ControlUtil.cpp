/*
 * Builds buttons, bar items and tap handlers from plain actions, and finds bundle pictures
 * together with their size in points. The picture functions go through bundleImage, which picks
 * the file for the screen's scale and reads its pixel size from the PNG header; some builders then
 * use that size as the button's frame. Actions pass through wrap when a button takes the tap and
 * through wrapItem when the bar item does. Nothing is cached here, so each lookup that finds a
 * file opens it again.
 */
#include "Common/Utils/ui/ControlUtil.h"

#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/View.h"

using platform::Color;
using platform::Rect;
namespace ui = platform::ui;

namespace {
// Always returns a callable handler; with an empty action the tap simply does nothing.
ui::Control::Action wrap(ControlUtil::Action action) {
    return [action = std::move(action)](ui::Control&) {
        if (action) action();
    };
}

// Unlike wrap, an empty action gives an empty handler, so the bar item gets none at all.
ui::BarButtonItem::Action wrapItem(ControlUtil::Action action) {
    if (!action) return {};
    return [action = std::move(action)](ui::BarButtonItem&) { action(); };
}

// Width and height from a PNG file's header; zero when it is not a PNG.
platform::Size pngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just past the two sizes: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20. A shorter file fails the read and gives a zero size.
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {};
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, h)) return {};
    // PNG stores numbers with the highest byte first, so the bytes 0, 0, 1, 44 give 256 + 44 =
    // 300. The casts to uint32_t keep the shift by 24 out of signed int.
    auto be = [&](int at) {
        return double((uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | h[at + 3]);
    };
    return {be(16), be(20)};
}
}  // namespace

// On a 2x screen "a/b.png" is tried as "a/b@2x" and then "a/b", both with the extension "png". The
// first file found sets the size; if none is found, the reference still carries the name as given.
ui::ImageRef ControlUtil::bundleImage(const std::string& name) {
    ui::ImageRef ref = ui::ImageRef::named(name);
    auto bundle = platform::Bundle::named("FileBundle");
    if (!bundle || name.empty()) return ref;
    std::filesystem::path p(name);
    // The extension comes with its dot, which substr(1) drops because the bundle takes name and
    // extension separately.
    std::string ext = p.has_extension() ? p.extension().string().substr(1) : "png";
    // The folder is kept, so "Skin/0/x.png" becomes "Skin/0/x" and the scale suffix lands on the
    // file name.
    std::string stem = (p.parent_path() / p.stem()).string();
    std::string dir;
    // The picture for the screen's scale first, then the plain one.
    int scale = static_cast<int>(platform::Device::screenScale());
    for (int s = scale; s >= 1; --s) {
        std::string candidate = s > 1 ? stem + "@" + std::to_string(s) + "x" : stem;
        if (auto path = bundle->pathForResource(candidate, ext)) {
            platform::Size px = pngSize(*path);
            // Pixels become points by dividing by the scale of the file found, not of the screen:
            // 120 pixels in an @2x file are 60 points, in a plain file 120. A file that is not a
            // PNG still ends the search, with size 0 x 0.
            ref.size = {px.width / s, px.height / s};
            return ref;
        }
    }
    return ref;
}

std::shared_ptr<ui::Button> ControlUtil::newButtonWithTitle(const std::string& title, Action action, const Rect& frame,
                                                            const std::string& image, const std::string& imagePressed,
                                                            bool darkTextColor) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    b->setContentHorizontalAlignment(0);  // centred
    b->setContentVerticalAlignment(0);
    auto basic = platform::Bundle::named("Basic");
    // Without the "Basic" bundle the key itself is shown.
    b->setTitle(basic ? basic->localizedStringForKey(title) : title);
    b->setTitleColor(darkTextColor ? Color::blackColor() : Color::whiteColor());
    auto bg = bundleImage(image);
    // The caps keep 12 points at each side unstretched, so only the middle follows the button's
    // width. The pressed picture needs the same caps to keep its shape when the state changes.
    bg.capInsets = {0, 12, 0, 12};
    b->setBackgroundImage(bg);
    if (!imagePressed.empty()) {
        auto pressed = bundleImage(imagePressed);
        pressed.capInsets = {0, 12, 0, 12};
        b->setBackgroundImage(pressed, ui::StateHighlighted);
    }
    b->addTarget(ui::TouchUpInside, wrap(std::move(action)));
    b->setBackgroundColor(Color::clearColor());
    return b;
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createSystemBarButtonItem(ui::SystemItem item, Action action) {
    return ui::BarButtonItem::withSystemItem(item, wrapItem(std::move(action)));
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createSystemBarButtonItemTitle(const std::string& title,
                                                                               Action action) {
    return ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, wrapItem(std::move(action)));
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createCustomBarButtonItem(const std::string& imageName, Action action) {
    auto img = bundleImage(imageName);
    // The frame is the picture's size in points, so a 60 x 60 pixel @2x file makes a 30 x 30
    // button.
    auto b = ui::Button::create(ui::ButtonType::Custom, {0, 0, img.size.width, img.size.height});
    b->setImage(img);
    b->addTarget(ui::TouchUpInside, wrap(std::move(action)));
    return ui::BarButtonItem::withCustomView(b);
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createCustomBarSysButtonItem(const std::string& imageName,
                                                                             Action action) {
    // Here the item itself holds the picture and takes the tap, so there is no inner button and
    // wrapItem is used.
    return ui::BarButtonItem::withImage(bundleImage(imageName), ui::BarButtonItemStyle::Plain,
                                        wrapItem(std::move(action)));
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createBarButtonItemWithButton(ui::ButtonType type, Action action) {
    auto b = ui::Button::create(type);
    // The button is created without a frame, so it gets its size here before the item wraps it.
    b->sizeToFit();
    b->addTarget(ui::TouchUpInside, wrap(std::move(action)));
    return ui::BarButtonItem::withCustomView(b);
}

// Shared by createCustomBarButtonTitle, which passes a fixed frame, and createButton, which passes
// an empty one and sizes the button afterwards.
std::shared_ptr<ui::Button> ControlUtil::plainTitleButton(const std::string& title, Action action, Rect frame) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    b->setTitle(title);
    b->setStringTag(title);
    b->setTitleColor(Color::blackColor());
    b->setTitleColor(Color::lightGrayColor(), ui::StateHighlighted);
    b->setTitleColor(Color::lightGrayColor(), ui::StateSelected);
    b->setBackgroundColor(Color::lightGrayColor());
    b->addTarget(ui::TouchUpInside, wrap(std::move(action)));
    return b;
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createCustomBarButtonTitle(const std::string& title, Action action,
                                                                           platform::Size size) {
    auto item =
        ui::BarButtonItem::withCustomView(plainTitleButton(title, std::move(action), {0, 0, size.width, size.height}));
    item->setWidth(size.width);
    return item;
}

std::shared_ptr<ui::Button> ControlUtil::createButton(const std::string& title, Action action) {
    auto b = plainTitleButton(title, std::move(action), {});
    // This must follow the title, which decides the size; until then the frame is empty.
    b->sizeToFit();
    return b;
}

std::shared_ptr<ui::Button> ControlUtil::createButtonImageName(const std::string& imageName, Action action,
                                                               const Rect& frame) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    b->setImage(bundleImage(imageName));
    b->addTarget(ui::TouchUpInside, wrap(std::move(action)));
    return b;
}

std::shared_ptr<ui::Button> ControlUtil::accessoryViewButton(const std::string& imageName, Action action) {
    auto img = bundleImage(imageName);
    auto b = ui::Button::create(ui::ButtonType::Custom, {0, 0, img.size.width, img.size.height});
    b->setImage(img);
    b->setBackgroundColor(Color::clearColor());
    b->addTarget(ui::TouchUpInside, wrap(std::move(action)));
    return b;
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createSpaceItem() {
    return ui::BarButtonItem::withSystemItem(ui::SystemItem::FlexibleSpace);
}

std::shared_ptr<ui::BarButtonItem> ControlUtil::createFixedSpaceItem() {
    return ui::BarButtonItem::withSystemItem(ui::SystemItem::FixedSpace);
}

std::string ControlUtil::imageSkinPath(const std::string& name, int skin) {
    return "Skin/" + std::to_string(skin) + "/" + name;
}

// For "back.png" and skin 2 the lookup is for "Skin/2/back.png", with the scaled variants tried in
// that same folder.
ui::ImageRef ControlUtil::imageSkin(const std::string& name, int skin) {
    return bundleImage(imageSkinPath(name, skin));
}

// The first action wins: a second call on the same view leaves the old recogniser and its action
// in place. A null view is ignored.
void ControlUtil::addControlWithTapGesture(const std::shared_ptr<ui::View>& view, Action action) {
    if (!view) return;
    for (auto& g : view->gestureRecognizers())
        if (std::dynamic_pointer_cast<ui::TapGestureRecognizer>(g)) return;
    // A view that refuses touches would never feed the recogniser, so they are switched on first.
    view->setUserInteractionEnabled(true);
    view->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([action = std::move(action)](ui::GestureRecognizer&) {
            if (action) action();
        }));
}
