/*
 * Builds one tile of the grid from a path, choosing its picture by lock state, kind and extension,
 * and keeps it in step with the listing through a weak delegate. create attaches the long press
 * and then calls loadViews, which needs a tile already owned by a shared_ptr. A previewable
 * picture begins as a placeholder and is replaced when the loader calls back, by way of the main
 * thread. Folder tiles can be refreshed later with updateDirectoryTitle. Taps change selected_ or
 * open the item, depending on the listing's editing state, and the overlay follows selected_.
 */
#include "browser/ShowItemsIcon.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/USupportFile.h"
#include "browser/IShowItemsIcon.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/DumpText.h"

namespace ui = platform::ui;
using platform::Color;

namespace {

// Copies the picture into shared, constant storage, so the reference does not depend on the
// caller's image staying alive.
ui::ImageRef pictureRef(const platform::Image& image) {
    return {{}, std::make_shared<const platform::Image>(image), image.size(), {}};
}

}  // namespace

ShowItemsIcon::ShowItemsIcon(platform::Rect frame, std::string path, bool isDir, std::weak_ptr<IShowItemsIcon> delegate)
    : View(frame), isDirectory_(isDir), filepath_(std::move(path)), delegate_(std::move(delegate)) {}

std::shared_ptr<ShowItemsIcon> ShowItemsIcon::create(platform::Rect frame, const std::string& path, bool isDir,
                                                     std::weak_ptr<IShowItemsIcon> delegate) {
    auto icon = std::make_shared<ShowItemsIcon>(frame, path, isDir, std::move(delegate));
    auto press = std::make_shared<ui::LongPressGestureRecognizer>(
        [weak = std::weak_ptr<ShowItemsIcon>(icon)](ui::GestureRecognizer& g) {
            // The tile holds the recognizer and the recognizer holds this closure, so a strong
            // capture would keep the tile alive for good. Testing for Began gives one report for
            // each press, not one for every state change.
            if (auto self = weak.lock(); self && g.state() == ui::GestureState::Began) self->handleLongPress();
        });
    press->setMinimumPressDuration(kLongPressSeconds);
    icon->addGestureRecognizer(press);
    icon->loadViews();
    return icon;
}

void ShowItemsIcon::loadViews() {
    assetImageView_ = ui::ImageView::create({0, 5, kTileSize, 40});
    assetImageView_->setContentMode(1);  // aspect fit
    auto delegate = delegate_.lock();
    if (isDirectory_) {
        // The lock is tested before any thumbnail is looked up, so a locked folder's contents
        // never supply its tile picture here.
        if (AccessGate::hasOwnLock(filepath_)) {
            assetImageView_->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
        } else if (auto first = ThumbnailCache::getFirstThumbnail(filepath_)) {
            assetImageView_->setImage(pictureRef(first));
        } else {
            assetImageView_->setImage(ui::ImageRef::named("Folder.png"));
        }
    } else {
        assetImageView_->setCornerRadius(5);
        const std::string ext = PathText::lowerExtension(filepath_);
        if (!USupportFile::isSystemPreviewByExtension(ext)) {
            assetImageView_->setImage(ui::ImageRef::named(PictureUtil::getFileTypeImageNameByExtension(ext)));
        } else if (delegate && !delegate->mayShowPicture(filepath_)) {
            // A picture a lock keeps from the listing shows the lock, as a locked folder's tile does.
            assetImageView_->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
        } else {
            assetImageView_->setImage(ui::ImageRef::named("Placeholder.png"));
            // The placeholder is set before the request, so it cannot overwrite a loaded picture;
            // it stays when there is no delegate or no loader. The tile passes itself to the
            // loader, and the result comes back through onIconImageLoadFinisehd.
            if (auto loader = delegate ? delegate->imageLoader() : nullptr)
                loader->loadImage(filepath_, std::static_pointer_cast<ShowItemsIcon>(shared_from_this()),
                                  std::static_pointer_cast<ShowItemsIcon>(shared_from_this()));
        }
    }
    addSubview(assetImageView_);

    // Has the same frame as the picture and is added after it, so it lies on top. It starts hidden
    // to match selected_, which is false at first.
    overlayView_ = ui::ImageView::create({0, 5, kTileSize, 40});
    overlayView_->setImage(ui::ImageRef::named("Overlay.png"));
    overlayView_->setHidden(true);
    addSubview(overlayView_);

    nameLabel_ = ui::Label::create({0, 45, kTileSize, 45});
    nameLabel_->setTag(kNameLabelTag);
    nameLabel_->setNumberOfLines(0);
    nameLabel_->setTextAlignment(ui::TextAlignment::Center);
    nameLabel_->setFont(ui::Font::boldSystemFont(11));
    nameLabel_->setUserInteractionEnabled(false);
    addSubview(nameLabel_);
    if (isDirectory_) {
        countLabel_ = ui::Label::create({0, 0, kTileSize, 25});
        countLabel_->setTag(kCountLabelTag);
        countLabel_->setTextAlignment(ui::TextAlignment::Center);
        countLabel_->setFont(ui::Font::boldSystemFont(20));
        countLabel_->setUserInteractionEnabled(false);
        addSubview(countLabel_);
        setDirectoryTitle(AccessGate::hasOwnLock(filepath_));
    } else {
        nameLabel_->setText(FileUtil::getFileName(filepath_));
    }
    // Comes last, once overlayView_ exists, so that a tile rebuilt for an item already selected
    // shows its overlay at once.
    setOverlayViewVisible();
}

void ShowItemsIcon::setDirectoryTitle(bool isPass) {
    // Only folder tiles have a count label. The empty text for a locked folder also keeps the
    // count out of describeSelf.
    if (countLabel_)
        countLabel_->setText(isPass ? std::string()
                                    : std::to_string(FileUtil::getFilesNumberInFolder(filepath_, true, nullptr)));
    nameLabel_->setText(FileUtil::getFileName(filepath_));
}

void ShowItemsIcon::updateDirectoryTitle() {
    if (!isDirectory_) return;
    const bool locked = AccessGate::hasOwnLock(filepath_);
    // Asks for the lock once and uses that answer for both the labels and the picture, so the two
    // agree.
    if (nameLabel_) setDirectoryTitle(locked);
    if (!assetImageView_) return;
    if (locked) return assetImageView_->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
    const std::string cached = ThumbnailCache::getThumbFileForPath(filepath_, false, false);
    // Not one drawn from a picture a lock guards since it was made.
    if (platform::FileStatus::leadsToFile(cached) && ThumbnailCache::isCoverCurrent(filepath_)) {
        // A cached file that cannot be decoded does not end the search: control falls through to
        // the first thumbnail and, failing that, to the plain folder icon.
        if (auto picture = platform::Image::contentsOfOwnFile(cached, platform::Device::screenScale()))
            return assetImageView_->setImage(pictureRef(picture));
    }
    if (auto first = ThumbnailCache::getFirstThumbnail(filepath_)) return assetImageView_->setImage(pictureRef(first));
    assetImageView_->setImage(ui::ImageRef::named("Folder.png"));
}

void ShowItemsIcon::addVideoView() {
    // Repeated calls keep the first strip and do not stack another.
    if (videoView_) return;
    const ui::ImageRef strip = ui::ImageRef::named("video_flag.png");
    const platform::Image picture = UIImageCategory::bundleImageName(strip.name);
    // The picture is loaded here only to learn its height. A strip 20 high goes at y = 75 - 20 =
    // 55; one that fails to load gets height 0 and takes no room.
    const double height = picture ? picture.size().height : 0;
    videoView_ = ui::ImageView::create({0, kTileSize - height, frame().width(), height});
    videoView_->setImage(strip);
    addSubview(videoView_);
}

void ShowItemsIcon::labelTapped() {
    if (auto d = delegate_.lock()) d->viewCurrentCell(*this);
}

void ShowItemsIcon::handleLongPressLabel(ui::GestureRecognizer& recognizer) {
    // A long press passes through several states; acting on the first alone opens the item once.
    if (recognizer.state() != ui::GestureState::Began) return;
    if (auto d = delegate_.lock()) d->viewCurrentCell(*this);
}

void ShowItemsIcon::setSelected(bool on) {
    selected_ = on;
    if (overlayView_) overlayView_->setHidden(!on);
}

void ShowItemsIcon::setOverlayViewVisible() {
    auto d = delegate_.lock();
    // Flipping a differing flag is the same as taking the listing's value, and an equal one leaves
    // the views untouched. Without a delegate the tile keeps its own state.
    if (d && d->onIsItemSelected(*this) != selected_) setSelected(!selected_);
}

void ShowItemsIcon::toggleSelection() {
    auto d = delegate_.lock();
    if (!d) return;
    if (d->isCanEdit() && d->isEditing()) {
        // The flag changes before the listing is told, so checkCurrentCell sees the new value in
        // selected(). Outside editing the selection stays as it was and the tap opens the item.
        setSelected(!selected_);
        d->checkCurrentCell(*this);
    } else {
        d->viewCurrentCell(*this);
    }
}

void ShowItemsIcon::handleLongPress() {
    if (auto d = delegate_.lock()) d->handCellItem(*this);
}

bool ShowItemsIcon::touchUpInside() {
    toggleSelection();
    return true;
}

void ShowItemsIcon::onIconImageLoadFinisehd(const std::string& path, const std::shared_ptr<ShowItemsIcon>&,
                                            const platform::Image& image) {
    // A result for another path is dropped before any work is queued for the main thread.
    if (path != filepath_) return;
    std::weak_ptr<ShowItemsIcon> weak = std::static_pointer_cast<ShowItemsIcon>(shared_from_this());
    platform::performOnMain(
        [weak, path, image] {
            // The tile may be gone by the time this runs, hence the weak pointer. The path and
            // image are captured by value, since the arguments belong to a call that may have
            // ended.
            auto self = weak.lock();
            if (!self || self->filepath_ != path) return;
            // Locked since it was asked for: it is not shown.
            if (auto listing = self->delegate_.lock(); listing && !listing->mayShowPicture(path)) return;
            self->assetImageView_->setImage(pictureRef(image));
        },
        false);
}

std::string ShowItemsIcon::describeSelf() const {
    // Quoted as every text of the screen, so that the name shown can be typed as it stands.
    std::string out = "Tile " + platform::ui::quotedText(FileUtil::getFileName(filepath_));
    // A folder of 3 items adds " (3)"; a file has no count label and a locked folder an empty one,
    // so neither shows brackets.
    if (countLabel_ && !countLabel_->text().empty()) out += " (" + countLabel_->text() + ")";
    if (assetImageView_ && assetImageView_->hasImage()) out += " " + assetImageView_->image().label();
    if (selected_) out += " ✓";
    return out;
}
