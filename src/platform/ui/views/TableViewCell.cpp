/*
 * Builds a table row from a content view with a picture and labels, an accessory beside it and,
 * after a swipe, a delete button on top, and prints the row as text. create() joins the parts into
 * a view tree; the constructor only makes them. Changes to the accessory or delete button ask for
 * layout, and layoutSubviews then makes or drops the detail button and divides the width. Taps are
 * passed on: the row and its two buttons reach the table through a weak pointer and call tapRow,
 * tapAccessory or confirmDelete.
 */
#include "platform/ui/views/TableViewCell.h"

#include "platform/ui/views/Button.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

TableViewCell::TableViewCell(CellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    contentView_ = View::create({0, 0, 320, 44});
    contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    textLabel_ = Label::create();
    textLabel_->setFont(Font::boldSystemFont(style == CellStyle::Subtitle ? 18 : 20));
    imageView_ = ImageView::create();
    // The default style leaves detailTextLabel_ null, so later code tests the pointer before using
    // the label.
    if (style != CellStyle::Default) {
        detailTextLabel_ = Label::create();
        detailTextLabel_->setFont(Font::systemFont(style == CellStyle::Subtitle ? 14 : 17));
        detailTextLabel_->setTextColor(Color::grayColor());
    }
    setBackgroundColor(Color::whiteColor());
}

std::shared_ptr<TableViewCell> TableViewCell::create(CellStyle style, std::string reuseIdentifier) {
    auto cell = std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
    cell->addSubview(cell->contentView_);
    cell->contentView_->addSubview(cell->imageView_);
    cell->contentView_->addSubview(cell->textLabel_);
    if (cell->detailTextLabel_) cell->contentView_->addSubview(cell->detailTextLabel_);
    return cell;
}

void TableViewCell::setAccessoryType(AccessoryType t) {
    if (accessoryType_ == t) return;
    accessoryType_ = t;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    // Setting the same view again changes nothing. Null takes the view away, and the next layout
    // goes back to the accessory type.
    if (accessoryView_ == view) return;
    // The old view must leave before its pointer is overwritten, or it would stay in the row with
    // nothing here to remove it.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

// Clears only the selection and the delete button. Texts, picture, accessory and indentation stay
// from the previous row, so whoever fills the cell must set them again. The flag is written
// directly, so an override of setSelected is not called.
void TableViewCell::prepareForReuse() {
    selected_ = false;
    hideDeleteConfirmation();
}

namespace {
constexpr double kAccessoryWidth = 33;
constexpr double kDeleteWidth = 80;
}  // namespace

void TableViewCell::showDeleteConfirmation(const std::string& title) {
    // Removing any earlier button first means a second call replaces it, title included, instead
    // of stacking two.
    hideDeleteConfirmation();
    auto button = Button::create(ButtonType::Custom);
    button->setTitle(title);
    button->setBackgroundColor(Color::redColor());
    // The cell owns the button and the button holds this handler, so a strong pointer here would
    // form a cycle and keep the cell alive.
    std::weak_ptr<TableViewCell> weak = std::static_pointer_cast<TableViewCell>(shared_from_this());
    button->addTarget(TouchUpInside, [weak](Control&) {
        auto self = weak.lock();
        auto table = self ? self->tableView() : nullptr;
        if (table) table->confirmDelete();
    });
    deleteButton_ = button;
    addSubview(deleteButton_);
    setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    setNeedsLayout();
}

// False only when the cell has no table. A cell the table cannot place still counts as tapped but
// selects nothing.
bool TableViewCell::touchUpInside() {
    auto table = tableView();
    if (!table) return false;
    if (auto ip = table->indexPathForCell(*this)) table->tapRow(*ip);
    return true;
}

// The accessory is settled first because its width decides the content view's, and the labels
// share what is left. A 320 wide row with a disclosure indicator, no picture and no indentation
// gives a 287 wide content view and 267 for text.
void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    double accessoryWidth = 0;
    // An accessory view overrides the type, so the detail button goes away while one is set.
    const bool detail = !accessoryView_ && (accessoryType_ == AccessoryType::DetailDisclosureButton ||
                                            accessoryType_ == AccessoryType::DetailButton);
    if (detail && !accessoryButton_) {
        auto button = Button::create(ButtonType::DetailDisclosure);
        std::weak_ptr<TableViewCell> weak = std::static_pointer_cast<TableViewCell>(shared_from_this());
        button->addTarget(TouchUpInside, [weak](Control&) {
            auto self = weak.lock();
            auto table = self ? self->tableView() : nullptr;
            // The row is looked up at the tap, not stored with the handler, since a reused cell
            // may stand for a different row by then.
            if (auto ip = table ? table->indexPathForCell(*self) : std::nullopt) table->tapAccessory(*ip);
        });
        accessoryButton_ = button;
        addSubview(accessoryButton_);
    } else if (!detail && accessoryButton_) {
        accessoryButton_->removeFromSuperview();
        accessoryButton_.reset();
    }
    if (accessoryView_) {
        Rect f = accessoryView_->frame();
        // Ten points stay free at the right: a 50 wide view in a 320 wide row sits at 260, and the
        // content view ends there too.
        accessoryWidth = f.width() + 10;
        accessoryView_->setFrame({b.width() - accessoryWidth, (b.height() - f.height()) / 2, f.width(), f.height()});
    } else if (accessoryType_ != AccessoryType::None) {
        accessoryWidth = kAccessoryWidth;
        if (accessoryButton_) accessoryButton_->setFrame({b.width() - accessoryWidth, 0, accessoryWidth, b.height()});
    }
    // The delete button lies over the row's right end, in front of its accessory.
    if (deleteButton_) {
        // The delete button takes no width from the content view; it covers it, so the labels do
        // not move when it appears.
        deleteButton_->setFrame({b.width() - kDeleteWidth, 0, kDeleteWidth, b.height()});
        bringSubviewToFront(deleteButton_);
    }
    contentView_->setFrame({0, 0, b.width() - accessoryWidth, b.height()});
    const Rect c = contentView_->bounds();
    double x = 10 + 10.0 * static_cast<double>(indentation_);
    if (imageView_->hasImage()) {
        Size s = imageView_->image().size;
        // A picture without a size becomes a square 4 less than the height: 40 by 40 in a 44 high
        // row, so unindented text starts at 60.
        if (s == Size{}) s = {c.height() - 4, c.height() - 4};
        imageView_->setFrame({x, (c.height() - s.height) / 2, s.width, s.height});
        x = imageView_->frame().maxX() + 10;
    } else {
        imageView_->setFrame({});
    }
    double w = std::max(0.0, c.width() - x - 10);
    double th = TextMetrics::lineHeight(textLabel_->font());
    if (style_ == CellStyle::Subtitle && detailTextLabel_ && !detailTextLabel_->text().empty()) {
        double dh = TextMetrics::lineHeight(detailTextLabel_->font());
        // Both lines are centred as one block: heights 22 and 18 in a 44 high row put the text at
        // 2 and the detail at 24.
        double top = (c.height() - th - dh) / 2;
        textLabel_->setFrame({x, top, w, th});
        detailTextLabel_->setFrame({x, top + th, w, dh});
    } else if (detailTextLabel_) {
        // Side by side, each label gets half the width. Both use the text label's line height, so
        // their frames line up.
        textLabel_->setFrame({x, (c.height() - th) / 2, w / 2, th});
        detailTextLabel_->setFrame({x + w / 2, (c.height() - th) / 2, w / 2, th});
    } else {
        textLabel_->setFrame({x, (c.height() - th) / 2, w, th});
    }
}

std::string TableViewCell::describeSelf() const {
    std::string out = "Cell";
    if (selected_) out += " *";
    if (imageView_->hasImage()) out += " [" + imageView_->image().label() + "]";
    out += " " + quotedText(textLabel_->text());
    if (detailTextLabel_ && !detailTextLabel_->text().empty()) out += " | " + quotedText(detailTextLabel_->text());
    // An accessory view prints no mark here, because describe() lists it as a subview.
    if (!accessoryView_) {
        switch (accessoryType_) {
            case AccessoryType::DisclosureIndicator:
                out += " >";
                break;
            case AccessoryType::DetailDisclosureButton:
                out += " (i)>";
                break;
            case AccessoryType::Checkmark:
                out += " \u2713";
                break;
            case AccessoryType::DetailButton:
                out += " (i)";
                break;
            case AccessoryType::None:
                break;
        }
    }
    return out;
}

// A hidden or almost transparent cell prints nothing, nor do its subviews.
void TableViewCell::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += describeSelf();
    out += '\n';
    // The standard labels are in the line above; anything else a screen added follows it.
    for (auto& sub : contentView_->subviews())
        if (sub != textLabel_ && sub != detailTextLabel_ && sub != imageView_) sub->describe(out, indent + 1);
    // The detail and delete buttons are told by the accessory mark and by the table.
    for (auto& sub : subviews())
        if (sub != contentView_ && sub != accessoryButton_ && sub != deleteButton_) sub->describe(out, indent + 1);
}

}  // namespace platform::ui
