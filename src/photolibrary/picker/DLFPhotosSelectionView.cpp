/*
 * Lays out and fills the strip of chosen thumbnails. create() builds the button, the scrolling
 * list and the count label, and each added asset then gets a cell whose picture is requested at
 * once and set later on the main thread. items_ and cells_ run in parallel, so index i means the
 * same asset in both, and each change touches both before layoutCells() places the cells. Sizes
 * derive from the height of the list, so the list must have its frame before cells are placed.
 */
#include "photolibrary/picker/DLFPhotosSelectionView.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/photos/ImageManager.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;
using platform::photos::Asset;

DLFPhotosSelectionViewCell::DLFPhotosSelectionViewCell(platform::Rect frame) : View(frame) {}

std::shared_ptr<DLFPhotosSelectionViewCell> DLFPhotosSelectionViewCell::create(platform::Rect frame) {
    auto cell = std::make_shared<DLFPhotosSelectionViewCell>(frame);
    cell->imageView_ = ui::ImageView::create(cell->bounds());
    cell->imageView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    cell->imageView_->setContentMode(2);  // aspect fill
    cell->imageView_->setClipsToBounds(true);
    cell->addSubview(cell->imageView_);
    return cell;
}

DLFPhotosSelectionView::DLFPhotosSelectionView(platform::Rect frame) : View(frame) {}

// The constructor makes no subviews, and the other methods use them without a check, so a strip
// has to come from here.
std::shared_ptr<DLFPhotosSelectionView> DLFPhotosSelectionView::create(platform::Rect frame) {
    auto view = std::make_shared<DLFPhotosSelectionView>(frame);
    view->build();
    return view;
}

void DLFPhotosSelectionView::build() {
    const double w = bounds().width(), h = bounds().height();
    clearSelectionButton_ = ui::Button::create(ui::ButtonType::System);
    clearSelectionButton_->setTitle(BasicLocalizedString("Clear"));
    clearSelectionButton_->setTitleFont(ui::Font::systemFont(14));
    clearSelectionButton_->setTitleColor(platform::Color::redColor());
    clearSelectionButton_->setBackgroundColor(platform::Color::clearColor());
    // Measured with the same font the title is drawn in; a change of one font needs the same
    // change in the other.
    const double titleWidth =
        ui::TextMetrics::sizeOfText(clearSelectionButton_->currentTitle(), ui::Font::systemFont(14), 1e6).width;
    clearSelectionButton_->setFrame({w - titleWidth - 10, 0, titleWidth + 20, h});
    clearSelectionButton_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin |
                                               ui::FlexibleBottomMargin);
    addSubview(clearSelectionButton_);

    // Made after the button because its width depends on the button's. In a strip 84 high the list
    // is 64 high and starts at 20, which leaves the top 20 points for the count label.
    collectionView_ = ui::ScrollView::create({0, 20, w - clearSelectionButton_->frame().width() - 20, h - 20});
    collectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    collectionView_->setBackgroundColor(platform::Color::clearColor());
    collectionView_->setContentInset({0, 10, 10, 10});
    addSubview(collectionView_);

    numberOfPhotosLabel_ = ui::Label::create({0, 0, w, h - collectionView_->frame().height()});
    numberOfPhotosLabel_->setTextColor(platform::Color::whiteColor());
    numberOfPhotosLabel_->setFont(ui::Font::boldSystemFont(12));
    numberOfPhotosLabel_->setTextAlignment(ui::TextAlignment::Center);
    numberOfPhotosLabel_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleBottomMargin);
    addSubview(numberOfPhotosLabel_);

    setBackgroundColor({0, 0, 0, 0.8});
}

// The button keeps the width it was built with. With a strip 320 wide and a button 60 wide, the
// list is 240 wide and the button runs from 250 to 310. Cells come last because they take their
// size from the list's new height.
void DLFPhotosSelectionView::layoutSubviews() {
    const double w = bounds().width(), h = bounds().height();
    const double buttonWidth = clearSelectionButton_->frame().width();
    collectionView_->setFrame({0, 20, w - buttonWidth - 20, h - 20});
    clearSelectionButton_->setFrame({w - buttonWidth - 10, 0, buttonWidth, h});
    layoutCells();
}

void DLFPhotosSelectionView::layoutCells() {
    // A list 64 high gives cells 54 wide, placed at 0, 64 and 128, so three of them make a content
    // width of 192. A list lower than 10 gives cells of no size, not a negative one.
    const double side = std::max(0.0, collectionView_->frame().height() - 10);
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setFrame({double(i) * (side + 10), 0, side, side});
    collectionView_->setContentSize({double(cells_.size()) * (side + 10), side});
}

// Creates the cell and asks for its picture without waiting for it; the cell stays blank until a
// picture arrives. Its origin is provisional, and addAsset() has layoutCells() put it in place.
std::shared_ptr<DLFPhotosSelectionViewCell> DLFPhotosSelectionView::makeCell(const Asset& asset) {
    const double side = std::max(0.0, collectionView_->frame().height() - 10);
    auto cell = DLFPhotosSelectionViewCell::create({0, 0, side, side});
    // The tag is the token of the request: a result that arrives after the cell was given
    // another asset is dropped.
    cell->setTag(cell->tag() + 1);
    const int64_t token = cell->tag();
    // Held weakly so that a pending request does not keep a removed cell alive; a picture that
    // comes too late finds no cell and is dropped.
    std::weak_ptr<DLFPhotosSelectionViewCell> weak = cell;
    platform::photos::ImageRequestOptions options;
    platform::photos::ImageManager::defaultManager().requestImage(
        asset, {side, side}, platform::photos::ContentMode::AspectFill, options,
        [weak, token](const platform::Image& image, const platform::Value&) {
            if (image.isNull()) return;
            // Views are touched on the main thread only, so the result is passed over there. The
            // image is captured by value because the callback has only a reference to it.
            platform::performOnMain(
                [weak, token, image] {
                    auto c = weak.lock();
                    // Checked on the main thread, just before use, since the cell may have gone or
                    // been given another token in the meantime.
                    if (!c || c->tag() != token) return;
                    ui::ImageRef ref;
                    ref.image = std::make_shared<const platform::Image>(image);
                    ref.size = image.size();
                    c->imageView()->setImage(ref);
                },
                false);
        });
    return cell;
}

void DLFPhotosSelectionView::addAsset(const Asset& asset) {
    items_.push_back(asset);
    auto cell = makeCell(asset);
    cells_.push_back(cell);
    collectionView_->addSubview(cell);
    layoutCells();
    setNumberOfPhotosText();
}

void DLFPhotosSelectionView::removeAsset(const Asset& asset) {
    // Both lists lose the same index, which keeps them parallel. It returns right after erasing,
    // because later indices have then moved down by one.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].localIdentifier != asset.localIdentifier) continue;
        items_.erase(items_.begin() + std::ptrdiff_t(i));
        // Taken out of the list view first; erasing the cell from cells_ alone drops only the
        // strip's own reference.
        cells_[i]->removeFromSuperview();
        cells_.erase(cells_.begin() + std::ptrdiff_t(i));
        layoutCells();
        setNumberOfPhotosText();
        return;
    }
}

void DLFPhotosSelectionView::removeAllAssets() {
    for (auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
    items_.clear();
    layoutCells();
}

void DLFPhotosSelectionView::setNumberOfPhotosText() {
    // The table's text is a format with one "%d".
    std::string text = BasicLocalizedString("ItemsSelected");
    const size_t at = text.find("%d");
    // With three items, a text such as "%d selected" becomes "3 selected". A text without "%d" is
    // shown unchanged. The number is read from items_, so this has to run after the list was
    // changed.
    if (at != std::string::npos) text.replace(at, 2, std::to_string(items_.size()));
    numberOfPhotosLabel_->setText(text);
}
