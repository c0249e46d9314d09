// The viewer's paging: the three re-used pages laid around the entry on screen, as the paging view
// scrolls, after a deletion and through a rotation.
#include "media/ViewerPaging.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/Color.h"

namespace ui = platform::ui;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

void ViewerPaging::build(const std::shared_ptr<ui::View>& parent) {
    scrollView_ = ui::ScrollView::create(parent->bounds());
    scrollView_->setBounces(true);
    // Its frame comes from the screen's size (on appearing and after a rotation), not from the
    // view's: bars coming and going must not resize the pages.
    parent->addSubview(scrollView_);
    imageViews_ = {};
    scrollView_->setBackgroundColor(platform::Color::blackColor());
    scrollView_->setScrollEnabled(true);
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsIndicators(false);
    // The pointer shares the owner's reference count but points at this object, so the scroll
    // view's weak delegate expires together with the screen's owner.
    scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(
        std::shared_ptr<ui::ScrollViewDelegate>(screen_.owner(), static_cast<ui::ScrollViewDelegate*>(this))));
    scrollView_->setContentSize(contentSizeForPagingScrollView());
}

std::shared_ptr<ImageScrollView> ViewerPaging::findImageViewByIndex(uint64_t index) const {
    for (auto& page : imageViews_)
        if (page && page->imageIndex() == index) return page;
    return nullptr;
}

// ---- Geometry ----

Rect ViewerPaging::frameForPagingScrollView() const {
    const Size s = screen_.pageSize();
    // One screenful is a page plus its gap, so paging stops line up with the page frames. With a
    // page 400 wide and a gap of 20, each stop is 420 apart.
    return {{0, 0}, {s.width + kPageGap, s.height}};
}

Size ViewerPaging::contentSizeForPagingScrollView() const {
    const Size s = screen_.pageSize();
    return {(s.width + kPageGap) * double(screen_.entryCount()), s.height};
}

// Pages step by the scroll view's full width but are only as wide as the screen, which leaves the
// gap at the right of each. In a scroll view 420 wide, page 2 starts at 840. The scroll view's
// frame must therefore be up to date before pages are placed.
Rect ViewerPaging::frameForPageAtIndex(uint64_t index) const {
    const Size s = screen_.pageSize();
    const Rect b = scrollView_ ? scrollView_->bounds() : frameForPagingScrollView();
    return {{b.width() * double(index), b.minY()}, s};
}

void ViewerPaging::resetScrollViewFrameAndSize() {
    if (!scrollView_) return;
    scrollView_->setFrame(frameForPagingScrollView());
    scrollView_->setContentSize(contentSizeForPagingScrollView());
}

// ---- Pages ----

void ViewerPaging::loadImages() {
    // One page with a picture means the pages are already laid out, and the call changes nothing.
    // To start over, the pages must be dropped first, as bringBack() does.
    for (auto& page : imageViews_)
        if (page && page->hasPicture()) return;
    currentIndex_ = screen_.startEntry().value_or(0);
    loadPage(currentIndex());
    screen_.entryShown();
    scrollViewToPageIndex(currentIndex());
}

// Picks up to three neighbouring entries, moved inward at the ends of the list so that three slots
// are filled whenever three entries exist: of five entries, e = 4 gives 2, 3 and 4. Returns the
// size of that window, even where slots were already taken.
size_t ViewerPaging::loadPage(uint64_t e) {
    const uint64_t n = screen_.entryCount();
    std::vector<uint64_t> window;
    if (n == 0) return 0;
    if (n == 1) window = {0};
    else if (n == 2) window = {0, 1};
    else if (e == 0) window = {0, 1, 2};
    else if (e >= n - 1) window = {n - 3, n - 2, n - 1};
    else window = {e - 1, e, e + 1};
    for (size_t j = 0; j < window.size(); ++j) loadScrollViewWithPage(int(j), window[j]);
    return window.size();
}

void ViewerPaging::loadScrollViewWithPage(int slot, uint64_t index) {
    // A slot that holds a page is left alone, whatever entry it shows; moving existing pages to
    // other entries is loadInScroll()'s work.
    if (slot < 0 || slot >= int(imageViews_.size()) || imageViews_[size_t(slot)]) return;
    auto page = ImageScrollView::create(frameForPageAtIndex(index));
    page->setParentdelegate(screen_.pageDelegate());
    page->setContentSize(page->frame().size);
    screen_.requestPicture(page, index, {}, {});
    page->setTag(kPageTagBase + slot);
    page->setFrame(frameForPageAtIndex(index));
    scrollView_->addSubview(page);
    imageViews_[size_t(slot)] = page;
}

void ViewerPaging::scrollViewDidScroll(ui::ScrollView& sv) {
    // Offsets seen during a rotation mix old and new widths and would pick a wrong entry.
    if (isRotate_ || &sv != scrollView_.get()) return;
    const double w = sv.bounds().width();
    if (w <= 0) return;
    // Rounding changes the entry halfway between pages: at a width of 420, offset 200 is still
    // entry 0 and 220 is entry 1.
    int64_t index = int64_t(std::round(sv.bounds().minX() / w));
    const int64_t n = int64_t(screen_.entryCount());
    if (index < 0) index = 0;
    // A bounce past the last page stays on the last entry. In an empty list this makes the index
    // -1, which the next check turns away.
    if (index >= n) index = n - 1;
    if (index < 0) return;
    // While a slide show runs only the index follows the scroll; the pages are not rearranged.
    if (screen_.isShowRunning()) setCurrentPageIndex(uint64_t(index));
    else replaceHiddenController(uint64_t(index));
}

void ViewerPaging::replaceHiddenController(uint64_t index) {
    // Scroll events arrive many times within one page, and the pages are rearranged only when the
    // entry changes.
    if (index != currentIndex()) loadInScroll(index);
}

void ViewerPaging::setCurrentPageIndex(uint64_t index) {
    if (index == currentIndex()) return;
    currentIndex_ = index;
    screen_.entryShown();
}

void ViewerPaging::scrollViewToPageIndex(uint64_t index) {
    if (!scrollView_) return;
    // Moves the offset only. currentIndex_ is not set here, so a caller that needs it changed at
    // once sets it first.
    scrollView_->setContentOffset(frameForPageAtIndex(index).origin, false);
}

void ViewerPaging::rewind() {
    if (screen_.isShowRunning()) return;
    if (currentIndex() > 0) scrollViewToPageIndex(currentIndex() - 1);
    else screen_.entryShown();
}

void ViewerPaging::forward() {
    if (screen_.isShowRunning()) return;
    // Adding to the index, rather than taking one from the count, keeps an empty list from
    // wrapping round to a huge number.
    if (currentIndex() + 1 < screen_.entryCount()) scrollViewToPageIndex(currentIndex() + 1);
    else screen_.entryShown();
}
// Moves the existing pages to entry c and its neighbours instead of making new ones. c must be a
// valid index. Pictures are collected before any page moves, since a page given another entry no
// longer holds its old one.
void ViewerPaging::loadInScroll(uint64_t c) {
    // 1. The pictures on hand, by entry.
    std::map<uint64_t, PictureOnHand> onHand;
    for (auto& page : imageViews_)
        if (page && page->hasPicture() && page->imageIndex() != kNoImageIndex) {
            auto ref = page->imageView()->image();
            onHand[page->imageIndex()] = {ref.image ? *ref.image : Image(), page->originalSize()};
        }
    // 2. The neighbours.
    const uint64_t n = screen_.entryCount();
    currentIndex_ = c;
    // At either end the missing neighbour is replaced by the entry two away, so the third page
    // stays in use: of five entries, c = 0 gives prev 2 and next 1, and c = 4 gives prev 3 and
    // next 2. In shorter lists the result can be out of range, which place() rejects.
    const int64_t prev = c == 0 ? 2 : int64_t(c) - 1;
    const int64_t next = c + 1 == n ? int64_t(c) - 2 : int64_t(c) + 1;
    auto s = imageViews_;
    // 3. Which page takes which entry.
    std::shared_ptr<ImageScrollView> current, prevPage, nextPage;
    std::vector<std::shared_ptr<ImageScrollView>> rest(s.begin(), s.end());
    // A page given a role leaves the rest, so it cannot be given a second one. The rest may still
    // hold empty slots.
    auto take = [&rest](const std::shared_ptr<ImageScrollView>& p) {
        auto it = std::find(rest.begin(), rest.end(), p);
        if (it != rest.end()) rest.erase(it);
    };
    auto withIndex = [&](int64_t i, const std::shared_ptr<ImageScrollView>& other) -> std::shared_ptr<ImageScrollView> {
        // A negative index would turn into a huge unsigned number in the comparison below.
        if (i < 0) return nullptr;
        for (auto& p : s)
            if (p && p != other && p->imageIndex() == uint64_t(i)) return p;
        return nullptr;
    };
    // A page that already shows c keeps its place and picture, and so does one neighbour if found;
    // the page left over takes the other side. Paging from 2 to 3 with pages 1, 2 and 3 keeps 3
    // and 2 and moves page 1 to entry 4.
    if (auto found = withIndex(int64_t(c), nullptr)) {
        current = found;
        take(current);
        if (auto nx = withIndex(next, current)) {
            nextPage = nx;
            take(nx);
            prevPage = rest.empty() ? nullptr : rest[0];
        } else if (auto pv = withIndex(prev, current)) {
            prevPage = pv;
            take(pv);
            nextPage = rest.empty() ? nullptr : rest[0];
        } else {
            nextPage = rest.size() > 0 ? rest[0] : nullptr;
            prevPage = rest.size() > 1 ? rest[1] : nullptr;
        }
    } else {
        // No page shows c, as after a jump. The page under the current offset becomes the current
        // one; failing that, a slot is chosen by which ones are filled.
        const Point offset = scrollView_->contentOffset();
        if (s[0] && s[0]->frame().contains(offset)) {
            current = s[0], prevPage = s[1], nextPage = s[2];
        } else if (s[1] && s[1]->frame().contains(offset)) {
            current = s[1], prevPage = s[0], nextPage = s[2];
        } else if (!s[2]) {
            if (s[0]) current = s[0], prevPage = s[1];
            else current = s[1], prevPage = s[0];
            nextPage = s[2];
        } else {
            current = s[2], prevPage = s[0], nextPage = s[1];
        }
    }
    // 4-6. Frames and pictures.
    if (current) {
        current->setFrame(frameForPageAtIndex(c));
        loadImageToImageView(current, c, onHand);
    }
    // Returns the page only if it was really placed. The clean-up below drops each page that is
    // neither current nor returned here.
    auto place = [&](int64_t i, const std::shared_ptr<ImageScrollView>& page) -> std::shared_ptr<ImageScrollView> {
        if (i < 0 || uint64_t(i) >= n || !page || page == current) return nullptr;
        page->setFrame(frameForPageAtIndex(uint64_t(i)));
        loadImageToImageView(page, uint64_t(i), onHand);
        return page;
    };
    // With two entries only one side exists, and the spare page may have been given the other
    // role. It is borrowed for the side that does exist.
    const auto placedBefore = place(prev, !prevPage && n == 2 ? nextPage : prevPage);
    const auto placedAfter = place(next, !nextPage && n == 2 ? prevPage : nextPage);
    // A list shrunk below three entries leaves a page with nothing to show where it stood, over or
    // beside the entry on screen: it goes (a later full lay-out makes the pages it needs).
    for (auto& page : imageViews_)
        if (page && page != current && page != placedBefore && page != placedAfter) {
            page->removeFromSuperview();
            page.reset();
        }
    screen_.entryShown();
}

void ViewerPaging::loadImageToImageView(const std::shared_ptr<ImageScrollView>& page, uint64_t index,
                                        std::map<uint64_t, PictureOnHand>& onHand) {
    // A picture on hand is passed along with its original size when the page changes entry, and
    // nothing is requested when the page already shows it. With no picture, or an empty one, the
    // request starts from nothing.
    auto it = onHand.find(index);
    if (it == onHand.end()) {
        screen_.requestPicture(page, index, {}, {});
        return;
    }
    const PictureOnHand picture = it->second;
    onHand.erase(it);
    if (!picture.image) screen_.requestPicture(page, index, {}, {});
    else if (page->imageIndex() != index) screen_.requestPicture(page, index, picture.image, picture.original);
}

// Call this after the entry has left the list, with the index it had: the count read here is
// already the shorter one. For an emptied list it returns without touching the pages or the index.
void ViewerPaging::entryRemoved(uint64_t a) {
    const uint64_t remaining = screen_.entryCount();
    if (remaining == 0) return;
    const uint64_t cur = currentIndex();
    // The same entry stays on screen if an earlier one went: at 3, removing 1 gives 2. If the
    // current one went, its follower takes the index, or the new last entry does when there is no
    // follower.
    uint64_t next = a < cur ? cur - 1 : cur;
    if (next >= remaining) next = remaining - 1;
    for (auto& page : imageViews_) {
        if (!page) continue;
        const uint64_t i = page->imageIndex();
        if (i == a) {
            page->setImageIndex(kNoImageIndex);
            page->clearPicture();
        } else if (i != kNoImageIndex && i > a) {
            // Renumbering lets loadInScroll() find the pictures under their new indexes. With
            // pages 2, 3 and 4, removing 3 turns page 4 into 3, picture kept, and the cleared page
            // is free for another entry.
            page->setImageIndex(i - 1);
        }
    }
    if (scrollView_) scrollView_->setContentSize(contentSizeForPagingScrollView());
    currentIndex_ = kNoImageIndex;  // every page is placed anew
    loadInScroll(next);
    // currentIndex_ already equals next here, so a scroll event from this move does not rearrange
    // the pages again.
    scrollViewToPageIndex(next);
    screen_.entryShown();
}

// ---- The slide show over the paging view ----

void ViewerPaging::putAway() {
    if (scrollView_) {
        scrollView_->setScrollEnabled(false);
        scrollView_->setHidden(true);
    }
    for (auto& page : imageViews_)
        if (page) page->addGestures();
}

void ViewerPaging::bringBack() {
    // The pages must go first: loadImages() stops at a page with a picture, and filled slots are
    // skipped. The new ones are laid around the screen's start entry.
    for (auto& page : imageViews_)
        if (page) {
            page->removeFromSuperview();
            page.reset();
        }
    loadImages();
    if (scrollView_) {
        scrollView_->setScrollEnabled(true);
        scrollView_->setHidden(false);
    }
}

// ---- Rotation ----

void ViewerPaging::willRotate() {
    // Scroll events are ignored from here until didRotate() clears this, so the two calls must
    // come in pairs.
    isRotate_ = true;
    if (!scrollView_) return;
    double x = scrollView_->contentOffset().x;
    const double w = scrollView_->bounds().width();
    if (x >= 0 && w > 0) {
        // Splits the offset into a whole page and a fraction, which hold for any width. Offset 630
        // at width 420 is page 1 and 0.5; at a new width of 820 it becomes 820 + 410 = 1230.
        firstVisiblePageIndexBeforeRotation_ = int32_t(std::floor(float(x) / float(w)));
        x -= w * firstVisiblePageIndexBeforeRotation_;
    } else {
        firstVisiblePageIndexBeforeRotation_ = 0;
    }
    percentScrolledIntoFirstVisiblePage_ = w > 0 ? x / w : 0;
}

void ViewerPaging::didRotate() {
    // Comes first because the page frames below are worked out from the scroll view's new width.
    resetScrollViewFrameAndSize();
    for (auto& page : imageViews_) {
        if (!page || page->imageIndex() == kNoImageIndex) continue;
        // Centre and scale are read before the frame changes, and put back once the zoom limits
        // fit the new bounds.
        const Point center = page->pointToCenterAfterRotation();
        const double scale = page->scaleToRestoreAfterRotation();
        page->setFrame(frameForPageAtIndex(page->imageIndex()));
        page->setMaxMinZoomScalesForCurrentBounds();
        page->restoreCenterPoint(center, scale);
    }
    if (scrollView_) {
        const double w = scrollView_->bounds().width();
        scrollView_->setContentOffset(
            {w * firstVisiblePageIndexBeforeRotation_ + w * percentScrolledIntoFirstVisiblePage_, 0});
    }
    // Cleared last, so that the offset set above is not taken for the user's paging.
    isRotate_ = false;
}
