// ViewerToolbar.h — the picture viewer's toolbar: the actions, previous, the slide show (play, or
// pause while it runs), next and delete, spaced evenly; delete only where the list may lose an
// entry (not in a photo-library album that takes no pictures). Previous and next are enabled away
// from the ends of the list, the slide show from two entries on.
//
// The toolbar holds no screen: its items tell the Screen which was tapped, and it asks the Screen
// to show them. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/controllers/BarButtonItem.h"

class ViewerToolbar {
public:
    enum Tag : int64_t {
        kTrashTag = 1000,
        kActionTag = 1001,
        kRewindTag = 1002,
        kForwardTag = 1003,
        kPlayTag = 1004,
        kPauseTag = 1005,
    };
    using Items = std::vector<std::shared_ptr<platform::ui::BarButtonItem>>;

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the toolbar: its items hold it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The item of `tag` was tapped.
        virtual void toolTapped(int64_t tag) = 0;
        // The items shown, and shows `items` instead.
        virtual Items shownToolItems() = 0;
        virtual void showToolItems(Items items) = 0;
    };

    explicit ViewerToolbar(Screen& screen) : screen_(screen) {}
    ViewerToolbar(const ViewerToolbar&) = delete;
    ViewerToolbar& operator=(const ViewerToolbar&) = delete;

    // Shows the items, with delete when `canDelete`.
    void build(bool canDelete);
    // The item of `tag` shown (none when it does not show).
    std::shared_ptr<platform::ui::BarButtonItem> item(int64_t tag) const;
    // Enables the items for entry `current` of `count`.
    void follow(uint64_t current, uint64_t count);
    // The slide show runs (pause in play's place) or not (play back).
    void showPlaying(bool playing);

private:
    std::shared_ptr<platform::ui::BarButtonItem> make(platform::ui::SystemItem kind, int64_t tag);

    Screen& screen_;
};
