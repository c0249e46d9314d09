// The PDF viewer screen: the pager with three re-used pages, the page strip, the controls and
// their hide timer, rotation, and the actions of the action item.
#include "viewers/PDFViewScrollController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/ui/BarItemUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "Common/Utils/ui/UPrintUtil.h"
#include "Common/Utils/ui/UShareUtil.h"
#include "app/preferences/PDFPreferences.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TextField.h"

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

std::shared_ptr<PDFViewScrollController> PDFViewScrollController::instance() {
    return std::make_shared<PDFViewScrollController>();
}

PDFViewScrollController::PDFViewScrollController() {
    setHidesBottomBarWhenPushed(true);
    isVerticalScroll_ = PDFPreferences::isVertical();
}

PDFViewScrollController::~PDFViewScrollController() = default;

std::shared_ptr<PDFViewScrollController> PDFViewScrollController::self() {
    return std::static_pointer_cast<PDFViewScrollController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}

// ---- Life cycle ----

void PDFViewScrollController::loadEdges() { setEdgesForExtendedLayout(15); }

void PDFViewScrollController::viewDidLoad() {
    AppOtherUIViewController::viewDidLoad();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    imageViews_ = {};
    view()->setBackgroundColor(platform::Color::gray(0.2));
    scrollView_ = ui::ScrollView::create(frameForPagingScrollView());
    scrollView_->setBounces(true);
    scrollView_->setBackgroundColor(platform::Color::blackColor());
    scrollView_->setScrollEnabled(true);
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsIndicators(false);
    scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self()));
    view()->addSubview(scrollView_);
    initDocument();
    // Until the document is in and its pages are counted, the bar names the file alone.
    setTitle(FileUtil::getFileNameNoExtension(filepath_));
    scrollView_->setContentSize(contentSizeForPagingScrollView());
    const Rect b = view()->bounds();
    pageScrollView_ = PageScrollView::create({{0, b.maxY() - kStripHeight}, {b.maxX(), kStripHeight}});
    pageScrollView_->setPageScrollViewDelegate(std::weak_ptr<IPageScrollView>(self()));
    pageScrollView_->setBackgroundColor(platform::Color::blackColor());
    pageScrollView_->setShowsIndicators(false);
    view()->addSubview(pageScrollView_);
    std::weak_ptr<PDFViewScrollController> weak = self();
    BarItemUtil::createRightSystemItem(
        *this,
        [weak] {
            if (auto s = weak.lock()) s->actionMethod();
        },
        ui::SystemItem::Action);
}

// Ends the wait of an earlier job before opening a new one, so at most one is open. The member
// owns the wait and the job holds it weakly: a job that finishes after its wait was replaced finds
// nothing to lock and cannot end the newer job's wait.
std::weak_ptr<ui::ContentLoading::Wait> PDFViewScrollController::waitForPages() {
    if (pagesWait_) pagesWait_->end();
    pagesWait_ = std::make_shared<ui::ContentLoading::Wait>();
    return pagesWait_;
}

// Opens the document on a job, finds the first pages there, then hands it to documentOpened on the
// main thread. The path and the bookmark are read before the job starts, so the job reads no
// member of the screen off the main thread.
void PDFViewScrollController::initDocument() {
    const std::string path = filepath_.empty() ? std::string("/") : filepath_;
    const int64_t bookmarked = bookmarkedPageIndex().value_or(0);
    auto waiting = waitForPages();
    std::weak_ptr<PDFViewScrollController> weak = self();
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, path, bookmarked, waiting](ScreenJob& job) {
            auto document = UPDFDocument::create(path);
            // poppler finds a page by walking the page tree up to it, building every page before it:
            // the pages the first screen shows are found here, not on the main thread.
            if (auto doc = document->getPDFDoc()) {
                // The bookmark counts from 0 and pageSize from 1: for index 4 of 10 pages this
                // finds pages 5, 6 and 7, the ones loadPage will show. For index 9 it finds page
                // 10, and pages 8 and 9 are found on the way. A bookmark past the end starts at
                // the first page.
                const int64_t first = bookmarked < doc->pageCount() ? bookmarked : 0;
                for (int64_t n = first + 1; n <= std::min<int64_t>(first + 3, doc->pageCount()) && !job.isCancelled();
                     ++n)
                    (void)doc->pageSize(int(n));  // only its finding matters here
            }
            // The step on the main thread takes the job's locals by reference, so it depends on
            // onMain not returning while the step can still run.
            if (!job.isCancelled())
                job.onMain([&] {
                    if (auto s = weak.lock()) s->documentOpened(document);
                });
            // Outside the cancel check, so a cancelled opening ends its wait too.
            if (auto wait = waiting.lock()) wait->end();
        },
        "PDFViewScrollController.open");
}

// Opening and appearing can finish in either order, and whichever comes second loads the pages:
// this method if the screen has appeared, viewDidAppear otherwise. A document without pages counts
// as one page, which keeps pageCount_ - 1 valid where indices are clamped to the last page.
void PDFViewScrollController::documentOpened(std::shared_ptr<UPDFDocument> document) {
    pdfDocument_ = std::move(document);
    pageCount_ = pdfDocument_->pageCount() > 0 ? uint64_t(pdfDocument_->pageCount()) : 1;
    if (scrollView_) scrollView_->setContentSize(contentSizeForPagingScrollView());
    if (appeared_) loadImages();
}

void PDFViewScrollController::onlyShowControll() {
    // While the document opens the bars stay, for its Cancel.
    if (!showsOpening_) bars_.showFor(kActionHideSeconds);
}

void PDFViewScrollController::viewDidAppear(bool animated) {
    AppOtherUIViewController::viewDidAppear(animated);
    appeared_ = true;
    if (!pdfDocument_) {
        // Still opening (poppler may take minutes over a hostile file): the screen says so, and its
        // bars stay for the Cancel that leaves it.
        bars_.stopTimer();
        bars_.setHidden(false);
        startAnimating();
        showsOpening_ = true;
        return;
    }
    bars_.setHidden(bars_.areShown());
    loadImages();
}

void PDFViewScrollController::viewWillDisappear(bool animated) {
    AppOtherUIViewController::viewWillDisappear(animated);
    // The timer stops first so that it cannot hide the navigation bar again once the screen is
    // leaving.
    bars_.stopTimer();
    bars_.showNavigationBar();
}

// ---- Geometry ----

Size PDFViewScrollController::screenSize() const { return ScreenUtil::currentBounds().size; }

bool PDFViewScrollController::isInterfacePortrait() const { return !ui::isLandscape(interfaceOrientation()); }

// The pager is one gap longer than the screen along the scroll direction, since a paging scroll
// view moves by its own length. That length has to match the step in frameForPageAtIndex: with a
// screen 400 wide and a gap of, say, 20, the pager moves by 420 and the page at index 3 starts at
// 1260.
Rect PDFViewScrollController::frameForPagingScrollView() const {
    const Size s = screenSize();
    return isVerticalScroll_ ? Rect{{0, 0}, {s.width, s.height + kPageGap}}
                             : Rect{{0, 0}, {s.width + kPageGap, s.height}};
}

Size PDFViewScrollController::contentSizeForPagingScrollView() const {
    const Size s = screenSize();
    const double n = double(std::max<uint64_t>(pageCount_, 1));
    return isVerticalScroll_ ? Size{s.width, (s.height + kPageGap) * n} : Size{(s.width + kPageGap) * n, s.height};
}

Rect PDFViewScrollController::frameForPageAtIndex(uint64_t index) const {
    const Size s = screenSize();
    const double i = double(index);
    return isVerticalScroll_ ? Rect{{0, (s.height + kPageGap) * i}, s} : Rect{{(s.width + kPageGap) * i, 0}, s};
}

// ---- Pages ----

std::shared_ptr<UPDFScrollView> PDFViewScrollController::findImageViewByIndex(uint64_t index) const {
    for (auto& page : imageViews_)
        if (page && page->imageView() && page->imageView()->currentPage() == int64_t(index) + 1) return page;
    return nullptr;
}

// Gives the stored index only when both bookmark flags are set and the record holds an index of 0
// or more. The upper end is left to the callers, because initDocument asks before the page count
// is known.
std::optional<int64_t> PDFViewScrollController::bookmarkedPageIndex() const {
    if (!isSupportBookMark_ || !isLoadFromBookMark_) return std::nullopt;
    auto record = CommonUtil::getBookMarkByPath(filepath_);
    if (!record) return std::nullopt;
    auto it = record->find(kPageIndexKey);
    if (it == record->end() || it->second.integerValue() < 0) return std::nullopt;
    return it->second.integerValue();
}

// Besides picking the first page, this puts the bookmark's zoom into displayScale_ or
// displayLandScale_, but only when the bookmark was made in the orientation the screen has now. An
// index past the end falls back to 0, and the zoom is still taken.
uint64_t PDFViewScrollController::findCurrentIndex() {
    if (!isSupportBookMark_ || !isLoadFromBookMark_) return 0;
    auto record = CommonUtil::getBookMarkByPath(filepath_);
    if (!record) return 0;
    uint64_t index = 0;
    if (const auto i = bookmarkedPageIndex(); i && uint64_t(*i) < pageCount_) index = uint64_t(*i);
    auto portrait = record->find(kIsPortraitKey);
    auto scale = record->find(kScaleKey);
    if (portrait != record->end() && scale != record->end() && portrait->second.boolValue() == isInterfacePortrait()) {
        const double s = scale->second.doubleValue();
        if (s > 0) (isInterfacePortrait() ? displayScale_ : displayLandScale_) = s;
    }
    return index;
}

// Builds the first pages once. documentOpened, viewDidAppear and the findPages callback below all
// call it, and one filled slot is enough to end a later call.
void PDFViewScrollController::loadImages() {
    if (!pdfDocument_) return;  // still being opened: documentOpened shows the pages
    for (auto& page : imageViews_)
        if (page) return;
    currentIndex_ = findCurrentIndex();
    setToolItemEnalbed();
    // The opening found the pages shown first; should any still be missing, they are found first.
    if (!arePagesAtHand(pagesOfLoadPage(currentIndex_))) {
        findPages(pagesOfLoadPage(currentIndex_), [](PDFViewScrollController& s) { s.loadImages(); });
        return;
    }
    // currentIndex_ is set by now, so the scroll to the page is not taken for a page change. The
    // strip's buttons have to be made before the strip is scrolled, since scrollToPageScrollView
    // ignores an index that has no button.
    loadPage(currentIndex_);
    scrollViewToPageIndex(currentIndex_);
    pageScrollViewInitLoadPage();
    if (currentIndex_ != 0) scrollToPageScrollView(currentIndex_);
    if (showsOpening_) {
        // The screen came up while the document was opening: what its first appearance does to the
        // bars comes with the first pages.
        showsOpening_ = false;
        stopAnimating();
        bars_.setHidden(true);
    }
}

std::vector<int64_t> PDFViewScrollController::pagesOfLoadPage(uint64_t index) const {
    const int64_t n = int64_t(pageCount_);
    int64_t first = int64_t(index), found = 0;
    // Walks from two pages past the index back to two before it and stops after three that exist;
    // the last one accepted starts the run. For index 4 of 10 it accepts 6, 5 and 4 and gives 4,
    // 5, 6; for index 9 it skips 11 and 10 and gives 7, 8, 9. With two pages it gives 0 and 1.
    for (int64_t i = int64_t(index) + 2; i >= int64_t(index) - 2 && found < 3; --i)
        if (i >= 0 && i < n) first = i, ++found;
    std::vector<int64_t> pages;
    for (int64_t slot = 0; slot < 3 && first + slot < n; ++slot) pages.push_back(first + slot);
    return pages;
}

size_t PDFViewScrollController::loadPage(uint64_t index) {
    const auto pages = pagesOfLoadPage(index);
    for (size_t slot = 0; slot < pages.size(); ++slot) loadScrollViewWithPage(int(slot), uint64_t(pages[slot]));
    return pages.size();
}

bool PDFViewScrollController::arePagesAtHand(const std::vector<int64_t>& indices) const {
    auto doc = pdfDocument_ ? pdfDocument_->getPDFDoc() : nullptr;
    if (!doc) return true;  // a white page says why
    // An index past the document's own count passes as found. Without that, the one page counted
    // for an empty document would never be at hand, and loadImages would go on asking findPages
    // for it.
    return std::all_of(indices.begin(), indices.end(),
                       [&](int64_t i) { return i >= doc->pageCount() || doc->isPageAtHand(int(i + 1)); });
}

// Finds the pages on a job, then runs `then` on the main thread if the job was not cancelled and
// the screen still exists. The job shares ownership of the document, which therefore stays alive
// during the search, but holds the screen only weakly.
void PDFViewScrollController::findPages(std::vector<int64_t> indices,
                                        std::function<void(PDFViewScrollController&)> then) {
    auto document = pdfDocument_;
    auto waiting = waitForPages();
    std::weak_ptr<PDFViewScrollController> weak = self();
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, document, indices = std::move(indices), then = std::move(then), waiting](ScreenJob& job) mutable {
            // The furthest first: poppler finds every page before it on the way.
            auto doc = document ? document->getPDFDoc() : nullptr;
            std::sort(indices.begin(), indices.end(), std::greater<>());
            for (auto i = indices.begin(); doc && i != indices.end() && !job.isCancelled(); ++i)
                (void)doc->pageSize(int(*i + 1));  // only its finding matters here
            if (!job.isCancelled())
                job.onMain([&] {
                    if (auto s = weak.lock()) then(*s);
                });
            if (auto wait = waiting.lock()) wait->end();
        },
        "PDFViewScrollController.find");
}

void PDFViewScrollController::loadScrollViewWithPage(int slot, uint64_t index) {
    if (slot < 0 || slot > 2 || imageViews_[size_t(slot)]) return;
    auto page = UPDFScrollView::create(frameForPageAtIndex(index));
    page->setParentdelegate(std::weak_ptr<PDFScrollViewProtocol>(self()));
    page->displayDocument(pdfDocument_, int64_t(index), isInterfacePortrait());
    page->setTag(kPageTagBase + slot);
    scrollView_->addSubview(page);
    imageViews_[size_t(slot)] = page;
}

// Makes the page at index c current and brings the three views to it and the pages beside it. At
// either end the missing neighbour is replaced by the page two away, so three views stay in use:
// of 10 pages, c = 4 wants 4, 3, 5, c = 0 wants 0, 2, 1 and c = 9 wants 9, 8, 7. In shorter
// documents the indices out of range are dropped.
void PDFViewScrollController::loadInScroll(uint64_t c) {
    currentIndex_ = c;
    const int64_t n = int64_t(pageCount_);
    const int64_t prev = c == 0 ? 2 : int64_t(c) - 1;
    const int64_t next = int64_t(c) + 1 == n ? int64_t(c) - 2 : int64_t(c) + 1;
    // The current page first, then its neighbours; a slot that already shows one of them keeps it
    // (no new drawing), the others take what is left, in slot order.
    std::vector<int64_t> wanted;
    for (int64_t i : {int64_t(c), prev, next})
        if (i >= 0 && i < n && std::find(wanted.begin(), wanted.end(), i) == wanted.end()) wanted.push_back(i);
    // A page the document has not found yet is found on the screen's job first (on the way to a far
    // one poppler builds every page before it); the pages show once it is in.
    if (!arePagesAtHand(wanted)) {
        setToolItemEnalbed();
        // The user may have scrolled on by the time the pages are found, so they are loaded only
        // if c is still current. currentIndex_ is set before the search for that comparison, and
        // so that more scrolling within the same page does not start another search.
        findPages(wanted, [c](PDFViewScrollController& s) {
            if (s.currentIndex_ == c) s.loadInScroll(c);
        });
        return;
    }
    // The first pass keeps views, the second fills what is left. With pages 3, 4, 5 in slots 0, 1,
    // 2 and c = 5, the wanted pages are 5, 4 and 6: slots 2 and 1 are kept and slot 0 is drawn
    // again with 6. Slots therefore need not follow page order, and a view must be looked up by
    // the page it shows.
    std::array<bool, 3> used{};
    std::vector<int64_t> missing;
    for (int64_t i : wanted) {
        bool kept = false;
        for (size_t s = 0; s < 3; ++s) {
            auto& v = imageViews_[s];
            if (!used[s] && v && v->imageView() && v->imageView()->currentPage() == i + 1) {
                used[s] = kept = true;
                v->setFrame(frameForPageAtIndex(uint64_t(i)));
                break;
            }
        }
        if (!kept) missing.push_back(i);
    }
    for (int64_t i : missing) {
        for (size_t s = 0; s < 3; ++s) {
            if (used[s]) continue;
            if (!imageViews_[s]) {
                loadScrollViewWithPage(int(s), uint64_t(i));
            } else {
                imageViews_[s]->setFrame(frameForPageAtIndex(uint64_t(i)));
                imageViews_[s]->displayDocument(pdfDocument_, i, isInterfacePortrait());
            }
            used[s] = true;
            break;
        }
    }
    setToolItemEnalbed();
}

void PDFViewScrollController::scrollViewDidScroll(ui::ScrollView& sv) {
    if (isRotate_ || &sv != scrollView_.get()) return;
    const double extent = isVerticalScroll_ ? sv.bounds().height() : sv.bounds().width();
    if (extent <= 0) return;
    const double offset = isVerticalScroll_ ? sv.contentOffset().y : sv.contentOffset().x;
    // Rounding changes the page at the halfway point: with a length of 420, offset 620 is index 1
    // and offset 640 is index 2. The clamp takes in the bounce at both ends, where the offset is
    // negative or past the last page.
    int64_t index = int64_t(std::lround(offset / extent));
    index = std::clamp<int64_t>(index, 0, int64_t(pageCount_) - 1);
    replaceHiddenController(uint64_t(index));
}

// Scroll events arrive many times per page, so nothing happens until the index changes.
// loadInScroll comes first because it sets currentIndex_, which the strip's highlight is taken
// from. During a jump made by clickToPage the strip itself is not scrolled.
void PDFViewScrollController::replaceHiddenController(uint64_t index) {
    platform::assertMainThread();
    if (index == currentIndex_) return;
    loadInScroll(index);
    if (!isDynamicScroll_) scrollToPageScrollView(index);
    setPageScrollViewDetailBgColor();
}

void PDFViewScrollController::scrollViewToPageIndex(uint64_t index) {
    if (scrollView_) scrollView_->setContentOffset(frameForPageAtIndex(index).origin, false);
}

// Only moves the pager; the views change when the move comes back through scrollViewDidScroll.
// isDynamicScroll_ is up just for that call, so the strip does not slide away under a tapped
// button. A page already wholly visible needs no move. pageCount_ must be at least 1 here, or the
// unsigned subtraction wraps.
void PDFViewScrollController::clickToPage(uint64_t index) {
    if (!scrollView_) return;
    index = std::min<uint64_t>(index, pageCount_ - 1);
    const Rect page = frameForPageAtIndex(index);
    const Rect visible = scrollView_->bounds();
    const bool inside = page.minX() >= visible.minX() && page.maxX() <= visible.maxX() &&
                        page.minY() >= visible.minY() && page.maxY() <= visible.maxY();
    if (!inside) {
        isDynamicScroll_ = true;
        scrollView_->setContentOffset(page.origin, false);
        isDynamicScroll_ = false;
    }
    setPageScrollViewDetailBgColor();
}

void PDFViewScrollController::scrollToPageScrollView(uint64_t index) {
    if (!pageScrollView_ || int64_t(index) >= pageScrollView_->buttonCount()) return;
    const Rect f = PageScrollView::buttonFrame(int64_t(index));
    const Rect visible = pageScrollView_->bounds();
    if (f.minX() >= visible.minX() && f.maxX() <= visible.maxX()) return;
    Point offset{f.minX(), 0};
    offset.x = std::min(offset.x, pageScrollView_->maximumContentOffset().x);
    pageScrollView_->setContentOffset(offset, false);
}

void PDFViewScrollController::pageScrollViewInitLoadPage() {
    if (!pageScrollView_) return;
    pageScrollView_->createButtons(int64_t(pageCount_));
    const double width = pageScrollView_->bounds().width();
    double content = PageScrollView::kButtonStep * double(pageCount_);
    // Rounded up to whole strip widths: buttons taking 700 on a strip 320 wide give 3 widths, 960.
    if (width > 0) content = std::ceil(content / width) * width;
    pageScrollView_->setContentSize({content, kStripHeight});
    setPageScrollViewDetailBgColor();
}

void PDFViewScrollController::setPageScrollViewDetailBgColor() {
    // The strip lights the current page's button and keeps every other one dark, the ones it makes
    // later as it scrolls too.
    if (pageScrollView_) pageScrollView_->setCurrentPage(int64_t(currentIndex_));
}

void PDFViewScrollController::setToolItemEnalbed() {
    setTitle(fmt::format("{}/{}-{}", currentIndex_ + 1, pageCount_, FileUtil::getFileNameNoExtension(filepath_)));
}

void PDFViewScrollController::clickPageScrollPage(ui::Button& button) {
    onlyShowControll();
    clickToPage(uint64_t(std::max<int64_t>(0, button.tag() - PageScrollView::kButtonTagBase)));
}

// Lays the pager and its pages out along the other axis while currentIndex_ stays as it is, then
// goes to that page. The views keep their pages; only their frames move.
void PDFViewScrollController::changeDisplayDirection() {
    if (!scrollView_) return;
    isRotate_ = true;  // the new frame must not read as a page change
    scrollView_->setFrame(frameForPagingScrollView());
    scrollView_->setContentSize(contentSizeForPagingScrollView());
    for (auto& page : imageViews_)
        if (page && page->imageView()) page->setFrame(frameForPageAtIndex(uint64_t(page->currentIndex())));
    isRotate_ = false;
    scrollToPageScrollView(currentIndex_);
    clickToPage(currentIndex_);
}

// ---- Rotation ----

void PDFViewScrollController::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    // Records the position as a page and a fraction of a page, because the page length changes
    // with the screen. With a length of 420, offset 1470 gives page 3 and 0.5; if the new length
    // is 820, didRotateFromInterfaceOrientation scrolls to 3.5 times 820, which is 2870. isRotate_
    // stays up between the two calls so that scroll events do not change the page.
    AppOtherUIViewController::willRotateToInterfaceOrientation(to, duration);
    isRotate_ = true;
    if (!scrollView_) return;
    double offset = isVerticalScroll_ ? scrollView_->contentOffset().y : scrollView_->contentOffset().x;
    const double extent = isVerticalScroll_ ? scrollView_->bounds().height() : scrollView_->bounds().width();
    if (extent <= 0) return;
    if (offset >= 0) {
        firstVisiblePageIndexBeforeRotation_ = int64_t(std::floor(offset / extent));
        offset -= extent * double(firstVisiblePageIndexBeforeRotation_);
    } else {
        // An offset before the first page keeps page 0 and gives a negative fraction: -42 of 420
        // becomes -0.1.
        firstVisiblePageIndexBeforeRotation_ = 0;
    }
    percentScrolledIntoFirstVisiblePage_ = offset / extent;
}

void PDFViewScrollController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    if (scrollView_) {
        scrollView_->setFrame(frameForPagingScrollView());
        scrollView_->setContentSize(contentSizeForPagingScrollView());
        for (auto& page : imageViews_) {
            // A negative index would turn into a huge one in the cast to unsigned below.
            if (!page || page->currentIndex() < 0) continue;
            // The centre and scale have to be read while the old frame is in place, and restored
            // last, once the page is drawn again and its zoom limits fit the new bounds.
            const Point center = page->pointToCenterAfterRotation();
            const double scale = page->scaleToRestoreAfterRotation();
            page->setFrame(frameForPageAtIndex(uint64_t(page->currentIndex())));
            page->displayDocument(pdfDocument_, page->currentIndex(), isInterfacePortrait());
            page->setMaxMinZoomScalesForCurrentBounds();
            page->restoreCenterPoint(center, scale);
        }
        // Measured after the new frame is set, so the saved position is scaled by the new length.
        // isRotate_ drops only after the offset is back.
        const double extent = isVerticalScroll_ ? scrollView_->bounds().height() : scrollView_->bounds().width();
        const double at =
            (double(firstVisiblePageIndexBeforeRotation_) + percentScrolledIntoFirstVisiblePage_) * extent;
        scrollView_->setContentOffset(isVerticalScroll_ ? Point{0, at} : Point{at, 0});
    }
    isRotate_ = false;
    AppOtherUIViewController::didRotateFromInterfaceOrientation(from);
}

// ---- Actions ----

void PDFViewScrollController::dismissActionSheet() {
    // Dismissed as if Cancel had been chosen, so that alertViewDidDismissWithButtonIndex runs no
    // action for it.
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), true);
    actionSheet_.reset();
}

// The bookmark and print buttons are not always there, so the index of an action varies and
// alertViewDidDismissWithButtonIndex matches the title instead. A key changed here has to be
// changed there too. The direction button names the direction to switch to.
void PDFViewScrollController::actionMethod() {
    dismissActionSheet();
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kActionSheetTag);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    sheet->addButton(FileBundleLocalizedString("GoToPage"));
    if (isSupportBookMark_) sheet->addButton(FileBundleLocalizedString("AddBookMark"));
    sheet->addButton(FileBundleLocalizedString("Open In..."));
    sheet->addButton(FileBundleLocalizedString("Email"));
    sheet->addButton(FileBundleLocalizedString(isVerticalScroll_ ? "Horizontal display" : "Vertical display"));
    if (UPrintUtil::isSupportPrint()) sheet->addButton(FileBundleLocalizedString("Print"));
    sheet->addButton(FileBundleLocalizedString("Sharing"));
    sheet->addButton(FileBundleLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceBarButtonItem(navigationItem().rightBarButtonItem());
    actionSheet_ = sheet;
    sheet->show();
}

void PDFViewScrollController::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // The go-to-page alert has the same delegate and is told apart by its tag; its answer is
    // handled in alertViewClickedButtonAtIndex.
    if (alert.tag() != kActionSheetTag || index < 0 || index == alert.cancelButtonIndex()) return;
    actionSheet_.reset();
    onlyShowControll();
    const std::string title = alert.buttonTitleAtIndex(index);
    auto is = [&](const char* key) { return title == FileBundleLocalizedString(key); };
    if (is("AddBookMark")) addBookMark();
    else if (is("Email")) {
        email_ = UEmail::create(std::weak_ptr<ui::ViewController>(self()));
        email_->emailFile({filepath_});
    } else if (is("Print")) UPrintUtil::printPDF(filepath_, navigationItem().rightBarButtonItem());
    else if (is("Open In...")) {
        setupDocumentControllerWithURL(filepath_);
        docInteractionController_->presentOpenInMenuFromBarButtonItem(navigationItem().rightBarButtonItem(), true);
    } else if (is("GoToPage")) gotoPageAlert();
    else if (is("Sharing")) shareFile();
    else if (is("Vertical display") || is("Horizontal display")) {
        isVerticalScroll_ = is("Vertical display");
        changeDisplayDirection();
    }
}

// Stores what findCurrentIndex reads back: the index from 0, the orientation and the zoom. The
// zoom is the one kept for the page's orientation, else the page's present zoom, else 1, for
// instance when no view shows the current page yet. A stored 0 would be ignored on reading.
void PDFViewScrollController::addBookMark() {
    auto page = findImageViewByIndex(currentIndex_);
    double scale = 0;
    if (page) {
        scale = page->isPortrait() ? displayScale_ : displayLandScale_;
        if (scale == 0) scale = page->zoomScale();
    }
    if (scale == 0) scale = 1;
    CommonUtil::Dictionary record{{kPageIndexKey, platform::Value(int64_t(currentIndex_))},
                                  {kIsPortraitKey, platform::Value(isInterfacePortrait())},
                                  {kScaleKey, platform::Value(scale)}};
    CommonUtil::saveBookMark(record, filepath_);
    showMessage(FileBundleLocalizedString("AddBookMarkSuccess"));
}

void PDFViewScrollController::setupDocumentControllerWithURL(const std::string& path) {
    if (docInteractionController_) docInteractionController_->setURL(path);
    else docInteractionController_ = ui::DocumentInteractionController::interactionControllerWithURL(path);
}

void PDFViewScrollController::shareFile() {
    if (filepath_.empty()) return;
    if (platform::Device::idiom() == platform::UserInterfaceIdiom::Pad &&
        !(activityPopover_ && activityPopover_->isPopoverVisible()))
        onlyShowControll();
    UShareUtil::shareItems(self(), {platform::activity::ActivityItem::file(filepath_)}, activityPopover_);
}

void PDFViewScrollController::gotoPageAlert() {
    auto alert = MessageUtil::alertWithTextWithTag(kGoToPageAlertTag, kGoToPageFieldTag, std::nullopt, std::nullopt,
                                                   std::weak_ptr<ui::AlertViewDelegate>(self()), "", "", 4);
    alert->setTitle(fmt::format("{} ...", FileBundleLocalizedString("GoToPage")));
}

// Takes the typed number as counting from 1 and brings it into range: of 10 pages, 3 gives index
// 2, 15 gives index 9, and 0 or less gives index 0. Empty text changes nothing.
void PDFViewScrollController::alertViewClickedButtonAtIndex(ui::AlertController& alert, int64_t index) {
    if (alert.tag() != kGoToPageAlertTag || index != 1) return;
    auto field = MessageUtil::alertWithTextWithTag(alert);
    if (!field || field->text().empty()) return;
    int64_t n = platform::Value(field->text()).integerValue();
    n = std::min<int64_t>(n, int64_t(pageCount_));
    const uint64_t target = n < 1 ? 0 : uint64_t(n - 1);
    // The strip is moved here because clickToPage holds it still.
    scrollToPageScrollView(target);
    clickToPage(target);
}
