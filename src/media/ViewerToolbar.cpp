/*
 * Makes the viewer's toolbar items and keeps their state in step with the entry on screen. The
 * toolbar stores no items: build hands a list to the screen, and later calls fetch that list back
 * and find items by tag. A tap goes to the screen as the tag alone.
 */
#include "media/ViewerToolbar.h"

namespace ui = platform::ui;

std::shared_ptr<ui::BarButtonItem> ViewerToolbar::make(ui::SystemItem kind, int64_t tag) {
    // The toolbar lives as long as the screen that owns it: an item reaches both through one pointer.
    std::weak_ptr<ViewerToolbar> weak;
    if (auto owner = screen_.owner()) weak = std::shared_ptr<ViewerToolbar>(owner, this);
    auto item = ui::BarButtonItem::withSystemItem(kind, [weak, tag](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->screen_.toolTapped(tag);
    });
    item->setTag(tag);
    // The items are told apart by their tags (tap #1002): the screen text names them by both.
    item->setTagShown(true);
    return item;
}

void ViewerToolbar::build(bool canDelete) {
    auto space = [] { return ui::BarButtonItem::withSystemItem(ui::SystemItem::FlexibleSpace); };
    // Without deletion a flexible space fills the trash item's slot, so the list has the same
    // length either way.
    screen_.showToolItems({space(), make(ui::SystemItem::Action, kActionTag), space(),
                           make(ui::SystemItem::Rewind, kRewindTag), space(), make(ui::SystemItem::Play, kPlayTag),
                           space(), make(ui::SystemItem::FastForward, kForwardTag), space(),
                           canDelete ? make(ui::SystemItem::Trash, kTrashTag) : space(), space()});
}

std::shared_ptr<ui::BarButtonItem> ViewerToolbar::item(int64_t tag) const {
    for (auto& item : screen_.shownToolItems())
        if (item->tag() == tag) return item;
    return nullptr;
}

// Play and pause take turns in one slot, so one of the two lookups finds nothing and is skipped.
// The count is tested before the subtraction because 0 - 1 would wrap to a huge number and enable
// forward on an empty list.
void ViewerToolbar::follow(uint64_t current, uint64_t count) {
    auto set = [](const std::shared_ptr<ui::BarButtonItem>& item, bool on) {
        if (item && item->isEnabled() != on) item->setEnabled(on);
    };
    set(item(kRewindTag), current != 0);
    set(item(kForwardTag), count > 0 && current < count - 1);
    set(item(kPlayTag), count >= 2);
    set(item(kPauseTag), count >= 2);
}

void ViewerToolbar::showPlaying(bool playing) {
    const int64_t from = playing ? kPlayTag : kPauseTag;
    auto with = playing ? make(ui::SystemItem::Pause, kPauseTag) : make(ui::SystemItem::Play, kPlayTag);
    auto items = screen_.shownToolItems();
    // Swapped in place to keep the order; if the wanted item is already there, nothing matches and
    // the list goes back unchanged.
    for (auto& item : items)
        if (item->tag() == from) item = with;
    screen_.showToolItems(std::move(items));
}
