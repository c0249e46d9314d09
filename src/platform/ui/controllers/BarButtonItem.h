// BarButtonItem.h — a button of a navigation bar or toolbar: a system item, a title, a picture,
// a custom view or a space. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/views/ImageRef.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

enum class SystemItem {
    Done = 0,
    Cancel = 1,
    Edit = 2,
    Save = 3,
    Add = 4,
    FlexibleSpace = 5,
    FixedSpace = 6,
    Compose = 7,
    Reply = 8,
    Action = 9,
    Organize = 10,
    Bookmarks = 11,
    Search = 12,
    Refresh = 13,
    Stop = 14,
    Camera = 15,
    Trash = 16,
    Play = 17,
    Pause = 18,
    Rewind = 19,
    FastForward = 20,
    Undo = 21,
    Redo = 22,
    PageCurl = 23,
};

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    static std::shared_ptr<BarButtonItem> withSystemItem(SystemItem item, Action action = {});
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action = {});
    static std::shared_ptr<BarButtonItem> withImage(ImageRef image, BarButtonItemStyle style, Action action = {});
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    BarButtonItem() = default;

    std::optional<SystemItem> systemItem() const { return systemItem_; }
    bool isFlexibleSpace() const { return systemItem_ == SystemItem::FlexibleSpace; }
    bool isSpace() const { return isFlexibleSpace() || systemItem_ == SystemItem::FixedSpace; }
    // The title the user reads: the given one, else the system item's ("Done", "Cancel", ...).
    std::string title() const;
    void setTitle(std::string t) { title_ = std::move(t); }
    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image) { image_ = std::move(image); }
    const std::shared_ptr<View>& customView() const { return customView_; }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle s) { style_ = s; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t t) { tag_ = t; }
    // Whether the screen text shows the tag after the item ("[Rewind](disabled) #1002"), as a
    // tagged button shows its own: for items a screen tells apart by their tags, not for a tag
    // that keeps a state of the item (an order's direction).
    bool isTagShown() const { return tagShown_; }
    void setTagShown(bool on) { tagShown_ = on; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // The user taps the item: a custom view that is a control gets the tap, otherwise the action
    // runs; nothing when disabled. Answers whether anything ran.
    bool tap();
    // "[Done]", "[Edit]", "[now_play.png]", "~" for a flexible space, "_" for a fixed one; a shown
    // tag follows ("[Trash] #1000").
    std::string describe() const;

private:
    std::optional<SystemItem> systemItem_;
    std::string title_;
    ImageRef image_;
    std::shared_ptr<View> customView_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    int64_t tag_ = 0;
    bool tagShown_ = false;
    bool enabled_ = true;
    double width_ = 0;
    Action action_;
};

}  // namespace platform::ui
