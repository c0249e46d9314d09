// ViewerPaging.h — the picture viewer's paging: a horizontal paging view with a page for each entry
// and a black gap of kPageGap after each. Only three pages exist; they are laid around the entry on
// screen and re-used as the user pages, and a page that takes over an entry another page shows gets
// its picture without a new read. The entry on screen follows the paging view as it scrolls; a list
// shortened by a deletion has its pages laid anew around the entry that took the place, and a
// rotation keeps the place in the page that was on screen.
//
// The paging holds no screen: it asks its Screen for the number of entries, the page size, the entry
// to open at and the pages' pictures, and tells it when the entry on screen changed. It is the
// paging view's delegate through the screen's owner, so nothing reaches it once the screen has gone.
// Main thread only, but for the entry on screen, which the picture loader's worker reads (atomic).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "media/ImageScrollView.h"
#include "media/ImageScrollViewProtocol.h"
#include "platform/graphics/Image.h"
#include "platform/ui/views/ScrollView.h"

class ViewerPaging : public platform::ui::ScrollViewDelegate {
public:
    // The black gap after each page.
    static constexpr double kPageGap = 20;
    // The slot tags of the three pages are 100, 101 and 102.
    static constexpr int64_t kPageTagBase = 100;

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the paging: the paging view reaches it through it, weakly.
        virtual std::shared_ptr<void> owner() = 0;
        virtual uint64_t entryCount() const = 0;
        // The size of a page: the screen's, whatever the bars do.
        virtual platform::Size pageSize() const = 0;
        // The entry to open at (the one the user chose), when it is listed.
        virtual std::optional<uint64_t> startEntry() const = 0;
        // What a page asks as a page of the viewer.
        virtual std::weak_ptr<ImageScrollViewProtocol> pageDelegate() = 0;
        // Asks for the picture of `index` on `page`; `image` (of the entry's pixel size `original`)
        // is one already in hand, shown without a new read.
        virtual void requestPicture(const std::shared_ptr<ImageScrollView>& page, uint64_t index,
                                    const platform::Image& image, platform::Size original) = 0;
        // A slide show runs: the pages stay where they are while it moves the entry on screen.
        virtual bool isShowRunning() const = 0;
        // The entry on screen, or the number of entries, changed: the title and toolbar follow.
        virtual void entryShown() = 0;
    };

    explicit ViewerPaging(Screen& screen) : screen_(screen) {}
    ViewerPaging(const ViewerPaging&) = delete;
    ViewerPaging& operator=(const ViewerPaging&) = delete;

    // Makes the paging view in `parent`, black, paging, with this as its delegate.
    void build(const std::shared_ptr<platform::ui::View>& parent);
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::array<std::shared_ptr<ImageScrollView>, 3>& imageViews() const { return imageViews_; }

    // The entry on screen. Any thread.
    uint64_t currentIndex() const { return currentIndex_.load(); }
    // The slide show moved the entry on screen while the pages stayed.
    void setCurrentIndex(uint64_t index) { currentIndex_ = index; }
    // The page showing `index`; none when no page does.
    std::shared_ptr<ImageScrollView> findImageViewByIndex(uint64_t index) const;

    // Lays the pages around the entry to open at, unless a page already shows a picture.
    void loadImages();
    // Makes the pages of the three entries around `index` (fewer for a shorter list); their number.
    size_t loadPage(uint64_t index);
    void loadScrollViewWithPage(int slot, uint64_t index);
    // Lays the pages around `index`, the entry now on screen.
    void loadInScroll(uint64_t index);
    void replaceHiddenController(uint64_t index);
    // The entry on screen while a slide show runs: only the title and toolbar follow.
    void setCurrentPageIndex(uint64_t index);
    void scrollViewToPageIndex(uint64_t index);
    // The previous and the next entry, as the toolbar's rewind and forward (not while a show runs).
    void rewind();
    void forward();
    // The entry at `index` left the list (the count is already the new one, at least one): the
    // pages are laid anew around the entry that took its place, or the one before at the end.
    void entryRemoved(uint64_t index);

    platform::Rect frameForPagingScrollView() const;
    platform::Size contentSizeForPagingScrollView() const;
    platform::Rect frameForPageAtIndex(uint64_t index) const;
    void resetScrollViewFrameAndSize();

    // The slide show's page covers the paging view, which is put away meanwhile (it cannot be
    // scrolled, and its pages take the show's gestures); brought back, its pages are laid anew
    // around the entry on screen.
    void putAway();
    void bringBack();

    // A rotation: the place in the page on screen before, kept after.
    void willRotate();
    void didRotate();

    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

private:
    // A picture a page shows, and the pixel size of its entry.
    struct PictureOnHand {
        platform::Image image;
        platform::Size original;
    };
    void loadImageToImageView(const std::shared_ptr<ImageScrollView>& page, uint64_t index,
                              std::map<uint64_t, PictureOnHand>& onHand);

    Screen& screen_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::array<std::shared_ptr<ImageScrollView>, 3> imageViews_{};
    std::atomic<uint64_t> currentIndex_{0};
    int32_t firstVisiblePageIndexBeforeRotation_ = 0;
    double percentScrolledIntoFirstVisiblePage_ = 0;
    bool isRotate_ = false;
};
