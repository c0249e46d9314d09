/*
 * Builds bar items from a system item, a title, an image or a custom view, and lets them be tapped
 * and described as text. The factories fill in only the fields for their kind, and title(), tap()
 * and describe() choose their path by which of those are set. Items must be owned by a shared_ptr,
 * as the factories arrange, because tap() takes a reference to its own item.
 */
#include "platform/ui/controllers/BarButtonItem.h"

#include "platform/ui/views/Button.h"

namespace platform::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(SystemItem item, Action action) {
    auto b = std::make_shared<BarButtonItem>();
    b->systemItem_ = item;
    // Done is the one system item with a style of its own.
    b->style_ = item == SystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    b->action_ = std::move(action);
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
    auto b = std::make_shared<BarButtonItem>();
    b->title_ = std::move(title);
    b->style_ = style;
    b->action_ = std::move(action);
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImageRef image, BarButtonItemStyle style, Action action) {
    auto b = std::make_shared<BarButtonItem>();
    b->image_ = std::move(image);
    b->style_ = style;
    b->action_ = std::move(action);
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto b = std::make_shared<BarButtonItem>();
    b->customView_ = std::move(view);
    // The width is read once, here; a later change to the view's frame doesn't reach width_ by
    // itself. A null view leaves the default width.
    if (b->customView_) b->width_ = b->customView_->frame().width();
    return b;
}

std::string BarButtonItem::title() const {
    // A title set on the item wins over the system item's name.
    if (!title_.empty() || !systemItem_) return title_;
    switch (*systemItem_) {
        case SystemItem::Done:
            return "Done";
        case SystemItem::Cancel:
            return "Cancel";
        case SystemItem::Edit:
            return "Edit";
        case SystemItem::Save:
            return "Save";
        case SystemItem::Undo:
            return "Undo";
        case SystemItem::Redo:
            return "Redo";
        case SystemItem::Add:
            return "+";
        case SystemItem::Compose:
            return "Compose";
        case SystemItem::Reply:
            return "Reply";
        case SystemItem::Action:
            return "Action";
        case SystemItem::Organize:
            return "Organize";
        case SystemItem::Bookmarks:
            return "Bookmarks";
        case SystemItem::Search:
            return "Search";
        case SystemItem::Refresh:
            return "Refresh";
        case SystemItem::Stop:
            return "Stop";
        case SystemItem::Camera:
            return "Camera";
        case SystemItem::Trash:
            return "Trash";
        case SystemItem::Play:
            return "Play";
        case SystemItem::Pause:
            return "Pause";
        case SystemItem::Rewind:
            return "Rewind";
        case SystemItem::FastForward:
            return "FastForward";
        case SystemItem::PageCurl:
            return "PageCurl";
        case SystemItem::FlexibleSpace:
        // Spaces have no label; describe() marks them with "~" or "_" instead.
        case SystemItem::FixedSpace:
            return "";
    }
    return "";
}

bool BarButtonItem::tap() {
    if (!enabled_ || isSpace()) return false;
    // Keeps the item alive while the action or the view's handlers run, since they may drop the
    // last other reference to it.
    auto keep = shared_from_this();
    // A custom view answers for itself: its result is returned and action_ is not run.
    if (customView_) return customView_->touchUpInside();
    if (!action_) return false;
    // Runs a copy, so replacing action_ meanwhile doesn't destroy the function being executed.
    auto action = action_;
    action(*this);
    return true;
}

std::string BarButtonItem::describe() const {
    // Tested before isSpace() so that a flexible space gets its own mark.
    if (isFlexibleSpace()) return "~";
    if (isSpace()) return "_";
    std::string label;
    if (customView_) {
        if (auto button = std::dynamic_pointer_cast<Button>(customView_)) {
            label = button->currentTitle();
            // The label falls back from the button's title to its image's label, then to the
            // view's class name.
            if (label.empty()) label = button->image().label();
        }
        if (label.empty()) label = customView_->className();
    } else {
        label = title();
        if (label.empty()) label = image_.label();
    }
    std::string out = "[" + label + "]";
    if (!enabled_) out += "(disabled)";
    // A disabled "Save" item with tag 3 and tagShown_ set reads "[Save](disabled) #3"; tag 0 is
    // left out.
    if (tagShown_ && tag_ != 0) out += " #" + std::to_string(tag_);
    return out;
}

}  // namespace platform::ui
