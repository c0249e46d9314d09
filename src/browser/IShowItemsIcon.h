// IShowItemsIcon.h — what a grid tile asks of its listing (main thread only).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class IconImageLoader;
class ShowItemsIcon;

class IShowItemsIcon {
public:
    virtual ~IShowItemsIcon() = default;
    virtual uint64_t colsNumber() const = 0;
    virtual bool isEditing() const = 0;
    // A tile was opened (tapped while not editing).
    virtual void viewCurrentCell(ShowItemsIcon& icon) = 0;
    virtual bool isCanEdit() = 0;
    virtual double imageDiffDistance() const = 0;
    virtual std::shared_ptr<IconImageLoader> imageLoader() const = 0;
    virtual bool onIsItemSelected(const ShowItemsIcon& icon) const = 0;
    // Whether the listing may show a picture drawn from the file at `path`: no lock on it that the
    // listing has not opened. A tile of any other file shows what a locked item shows, and no
    // thumbnail of it is read or made for it.
    virtual bool mayShowPicture(const std::string& path) const = 0;
    // Optional: a tile was toggled while editing; a tile was long-pressed.
    virtual void checkCurrentCell(ShowItemsIcon& icon) { (void)icon; }
    virtual void handCellItem(ShowItemsIcon& icon) { (void)icon; }
};
