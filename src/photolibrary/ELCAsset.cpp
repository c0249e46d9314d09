#include "photolibrary/ELCAsset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/text/PathText.h"
#include "photolibrary/ELcAssetCellProtocol.h"
#include "photolibrary/engine/AlbumListing.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/JobPool.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/DumpText.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

constexpr const char* kLogClass = "ELCAsset";

ui::ImageRef pictureRef(const platform::Image& image) {
    if (!image) return {};
    return {{}, std::make_shared<const platform::Image>(image), image.size(), {}};
}

}  // namespace

std::shared_ptr<ELCAsset> ELCAsset::createWithAsset(const platform::photos::Asset& asset,
                                                    std::weak_ptr<ELcAssetCellProtocol> delegate) {
    auto tile = std::make_shared<ELCAsset>(platform::Rect{0, 0, 0, 0});
    tile->asset_ = asset;
    tile->delegate_ = std::move(delegate);
    tile->attachLongPress();
    return tile;
}

std::shared_ptr<ELCAsset> ELCAsset::createWithFilePath(const std::string& path, bool isDir,
                                                       std::weak_ptr<ELcAssetCellProtocol> delegate) {
    auto tile = std::make_shared<ELCAsset>(platform::Rect{0, 0, kTileSize, 100});
    tile->filepath_ = path;
    tile->isDirectory_ = isDir;
    tile->delegate_ = std::move(delegate);
    tile->attachLongPress();
    return tile;
}

void ELCAsset::attachLongPress() {
    auto press = std::make_shared<ui::LongPressGestureRecognizer>(
        [weak = std::weak_ptr<ELCAsset>(std::static_pointer_cast<ELCAsset>(shared_from_this()))](
            ui::GestureRecognizer& g) {
            if (auto self = weak.lock(); self && g.state() == ui::GestureState::Began) self->handleLongPress();
        });
    press->setMinimumPressDuration(kLongPressSeconds);
    addGestureRecognizer(press);
}

bool ELCAsset::isVideo() const {
    if (asset_) return asset_->isVideo();
    return !isDirectory_ && UAudioCommonUtil::isVideo(filepath_);
}

std::vector<std::string> ELCAsset::shownNames() const {
    if (asset_) return {asset_->filename};
    // A folder shows its whole name, a file its name without the extension; the screen line has the whole name.
    if (isDirectory_) return {PathText::itemName(filepath_)};
    return {PathText::itemNameNoExtension(filepath_), PathText::itemName(filepath_)};
}

std::string ELCAsset::durationText(double seconds) {
    const long total = seconds > 0 ? long(seconds) : 0;
    const long h = total / 3600, m = (total % 3600) / 60, s = total % 60;
    char buf[32];
    if (h > 0) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", h, m, s);
    else std::snprintf(buf, sizeof buf, "%ld:%02ld", m, s);
    return buf;
}

uint64_t ELCAsset::mediaCountInFolder(const std::string& folder) {
    uint64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's own type as the folder read gave it, without asking the file system per entry.
        std::error_code sec;
        if (it->is_symlink(sec) || sec) continue;
        if (it->is_directory(sec) ||
            (it->is_regular_file(sec) && AlbumListing::isAlbumMedia(it->path().filename().string())))
            ++n;
    }
    return n;
}

platform::Image ELCAsset::cachedPicture(const std::string& thumbPath) {
    PZ_LOG_DEBUG(kLogClass, __func__, "{} {}", thumbPath, platform::threadPlaceText());
    return platform::Image::contentsOfOwnFile(thumbPath);
}

platform::Image ELCAsset::localPicture(const std::string& path, bool isDir) {
    if (isDir) {
        // A cover made while the cache is being cleared would be made again at once: none is made.
        auto job = RunningFileJobs::tryScope();
        return job ? ThumbnailCache::getFirstThumbnail(path) : platform::Image();
    }
    const std::string thumb = ThumbnailCache::getThumbFileForPath(path, false, false);
    return platform::FileStatus::target(thumb) ? cachedPicture(thumb) : platform::Image();
}

bool ELCAsset::showsLock(const ELcAssetCellProtocol* grid) {
    const bool locked = grid ? !grid->mayShowPicture(filepath_) : !AccessGate::mayReach(filepath_);
    if (locked != showsLock_) {
        showsLock_ = locked;
        // The picture read before goes with the lock, and comes again (below) when it goes.
        assetImageView_->setImage(locked ? ui::ImageRef::named("LockPhotoAlbum.png") : ui::ImageRef{});
    }
    return locked;
}

void ELCAsset::requestLocalPicture(bool again) {
    if (asset_ || !assetImageView_ || !superview()) return;
    auto grid = delegate_.lock();
    // Asked at each placement: a picture behind a lock the grid has not opened shows the lock, and
    // neither its cached thumbnail is read nor a new one made for it.
    if (!isDirectory_ && showsLock(grid.get())) return;
    if (!again && (pictureQueued_ || assetImageView_->hasImage())) return;
    if (isDirectory_ && AccessGate::hasOwnLock(filepath_)) return;  // it shows the lock
    platform::JobPool* pool = grid ? grid->thumbnailPool() : nullptr;
    if (!pool) {
        // A tile of no grid (nothing runs its work): read where it is shown.
        if (auto image = localPicture(filepath_, isDirectory_)) assetImageView_->setImage(pictureRef(image));
        return;
    }
    std::weak_ptr<ELCAsset> weak = std::static_pointer_cast<ELCAsset>(shared_from_this());
    pictureQueued_ = true;
    // The screen the console writes shows the picture once it is read, as the user sees it a moment
    // later; a task taken back (the tile left its row) or dropped ends the wait with it.
    auto onItsWay = std::make_shared<ui::ContentLoading::Wait>();
    pool->add(
        [weak, path = filepath_, isDir = isDirectory_, onItsWay] {
            platform::Image image = localPicture(path, isDir);
            if (platform::Thread::current()->isCancelled()) return;
            platform::performOnMain(
                [weak, image, onItsWay] {
                    onItsWay->end();
                    auto self = weak.lock();
                    if (!self) return;
                    self->pictureQueued_ = false;
                    if (image && self->assetImageView_ && !self->showsLock_)
                        self->assetImageView_->setImage(pictureRef(image));
                },
                false);
        },
        kLocalPicturePriority, thumbnailKey());
}

void ELCAsset::loadViews() {
    if (assetImageView_) return;
    PZ_LOG_DEBUG(kLogClass, __func__, "{}", asset_ ? asset_->localIdentifier : filepath_);
    assetImageView_ = ui::ImageView::create({0, 0, kTileSize, kTileSize});
    assetImageView_->setContentMode(0);  // scale to fill
    overlayView_ = ui::ImageView::create({0, 0, kTileSize, kTileSize});
    overlayView_->setImage(ui::ImageRef::named("Overlay.png"));
    overlayView_->setHidden(true);
    overlayView_->setUserInteractionEnabled(false);
    if (asset_) {
        addSubview(assetImageView_);
        if (asset_->isVideo()) {
            auto strip = ui::ImageView::create({0, kTileSize - 15, kTileSize, 15});
            strip->setImage(ui::ImageRef::named("video_flag.png"));
            strip->setUserInteractionEnabled(false);
            addSubview(strip);
            durationLabel_ = ui::Label::create({25, 60, 50, 15});
            durationLabel_->setFont(ui::Font::systemFont(11));
            durationLabel_->setTextColor(platform::Color::whiteColor());
            durationLabel_->setTextAlignment(ui::TextAlignment::Center);
            durationLabel_->setText(durationText(asset_->duration));
            durationLabel_->setUserInteractionEnabled(false);
            addSubview(durationLabel_);
        }
        addSubview(overlayView_);
        requestThumbnail();
    } else {
        bool locked = false;
        // The thumbnail or the cover comes from the grid's pool once the tile is on a row
        // (requestLocalPicture); a locked folder shows the lock, and neither is read.
        if (isDirectory_) {
            assetImageView_->setBorder(3, platform::Color::rgb(255, 165, 0));
            locked = AccessGate::hasOwnLock(filepath_);
            if (locked) assetImageView_->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
        }
        addSubview(assetImageView_);
        addSubview(overlayView_);
        nameLabel_ = ui::Label::create({0, kTileSize, kTileSize, 25});
        nameLabel_->setTag(kNameLabelTag);
        nameLabel_->setFont(ui::Font::boldSystemFont(11));
        nameLabel_->setTextColor(platform::Color::whiteColor());
        nameLabel_->setTextAlignment(ui::TextAlignment::Center);
        nameLabel_->setUserInteractionEnabled(false);
        if (isDirectory_) {
            countLabel_ = ui::Label::create({0, 0, kTileSize, 25});
            countLabel_->setTag(kCountLabelTag);
            countLabel_->setFont(ui::Font::boldSystemFont(20));
            countLabel_->setTextColor(platform::Color::whiteColor());
            countLabel_->setTextAlignment(ui::TextAlignment::Center);
            countLabel_->setUserInteractionEnabled(false);
            addSubview(countLabel_);
            setDirectoryTitle(locked);
        } else {
            nameLabel_->setText(PathText::itemNameNoExtension(filepath_));
        }
        addSubview(nameLabel_);
    }
    overlayView_->setHidden(!selected_);
}

std::string ELCAsset::thumbnailKey() const { return "tile " + std::to_string(reinterpret_cast<uintptr_t>(this)); }

void ELCAsset::requestThumbnail() {
    if (!asset_ || !assetImageView_ || thumbnailShown_ || thumbnailQueued_) return;
    auto grid = delegate_.lock();
    platform::JobPool* pool = grid ? grid->thumbnailPool() : nullptr;
    const auto asset = *asset_;
    if (!pool) {
        thumbnailShown_ = true;
        if (auto image = PhotoLibraryUtil::phAssetToImage(asset, ThumbnailCache::thumbSize()))
            assetImageView_->setImage(pictureRef(image));
        return;
    }
    // The library's picture is made on the grid's pool and shown on the main thread.
    std::weak_ptr<ELCAsset> weak = std::static_pointer_cast<ELCAsset>(shared_from_this());
    thumbnailQueued_ = true;
    pool->add(
        [weak, asset] {
            platform::Image image = PhotoLibraryUtil::phAssetToImage(asset, ThumbnailCache::thumbSize());
            if (platform::Thread::current()->isCancelled()) return;
            platform::performOnMain(
                [weak, image] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->thumbnailQueued_ = false;
                    self->thumbnailShown_ = true;
                    if (image) self->assetImageView_->setImage(pictureRef(image));
                },
                false);
        },
        0, thumbnailKey());
}

void ELCAsset::didMoveToSuperview() {
    if (!asset_) {
        if (superview()) {
            requestLocalPicture(false);
        } else if (pictureQueued_) {
            // Taken off its row before its picture was read: it is asked again when placed.
            auto grid = delegate_.lock();
            if (auto* pool = grid ? grid->thumbnailPool() : nullptr; pool && pool->remove(thumbnailKey()))
                pictureQueued_ = false;
        }
        if (auto d = delegate_.lock()) d->tileVisibilityChanged(*this, superview() != nullptr);
        return;
    }
    if (superview()) return requestThumbnail();
    if (!thumbnailQueued_) return;
    // Scrolled away before its picture was made: the work goes; it is asked again when shown.
    auto grid = delegate_.lock();
    if (auto* pool = grid ? grid->thumbnailPool() : nullptr; pool && pool->remove(thumbnailKey()))
        thumbnailQueued_ = false;
}

void ELCAsset::setDirectoryTitle(bool isPass) {
    if (!nameLabel_) return;
    nameLabel_->setText(PathText::itemName(filepath_));
    if (!isPass && countLabel_) countLabel_->setText(std::to_string(mediaCountInFolder(filepath_)));
}

void ELCAsset::updateDirectoryTitle() {
    if (!isDirectory_ || !assetImageView_) return;
    const bool locked = AccessGate::hasOwnLock(filepath_);
    if (locked && countLabel_) countLabel_->setText({});
    setDirectoryTitle(locked);
    if (locked) {
        assetImageView_->setImage(ui::ImageRef::named("LockPhotoAlbum.png"));
        return;
    }
    // The cover is made again off the main loop (its first picture may be another now); the one
    // shown stays until then, or the lock goes at once.
    if (assetImageView_->image().label() == "LockPhotoAlbum.png") assetImageView_->setImage({});
    requestLocalPicture(true);
}

void ELCAsset::setThumbnail(const platform::Image& image) {
    if (assetImageView_ && image && !showsLock_) assetImageView_->setImage(pictureRef(image));
}

void ELCAsset::setSelected(bool on) {
    selected_ = on;
    if (overlayView_) overlayView_->setHidden(!on);
}

void ELCAsset::setOverlayViewVisible(bool visible) {
    if (visible == selected_) return;
    setSelected(visible);
    if (auto d = delegate_.lock()) d->checkCurrentCell(*this);
}

void ELCAsset::toggleSelection() {
    auto d = delegate_.lock();
    if (!d) return;
    if (d->isCanEdit() && d->isCurrentEditing()) {
        setSelected(!selected_);
        d->checkCurrentCell(*this);
    } else {
        d->viewCurrentCell(*this);
    }
}

void ELCAsset::handleLongPress() {
    if (auto d = delegate_.lock()) d->handELCAsset(*this);
}

bool ELCAsset::touchUpInside() {
    toggleSelection();
    return true;
}

std::string ELCAsset::describeSelf() const {
    std::string name = asset_ ? asset_->filename : PathText::itemName(filepath_);
    // Quoted as every text of the screen, so that the name shown can be typed as it stands.
    std::string out = "Tile " + ui::quotedText(name);
    if (isDirectory_) out += " folder";
    if (countLabel_ && !countLabel_->text().empty()) out += " (" + countLabel_->text() + ")";
    if (durationLabel_) out += " " + durationLabel_->text();
    if (assetImageView_ && assetImageView_->hasImage()) out += " " + assetImageView_->image().label();
    if (selected_) out += " \u2713";
    return out;
}
