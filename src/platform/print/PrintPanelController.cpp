/*
 * Builds the print panel's rows and turns its taps into calls on a print controller that it holds
 * only weakly, so each entry point locks that pointer first and does nothing once it is gone. The
 * copy count lives in the controller and changes with each tap, while the range and duplex choices
 * stay in their controls until Print reads them. Rows are laid out once, when the view loads, and
 * the optional controls stay null when their row is left out, which printTapped relies on. Results
 * come back through a callback and end up in the note line.
 */
#include "platform/print/PrintPanelController.h"

#include <fmt/format.h>

#include "platform/foundation/WeakSelf.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TextField.h"

namespace platform::print {

namespace {
constexpr double kRowHeight = 44;
constexpr double kMargin = 15;
}  // namespace

PrintPanelController::PrintPanelController(std::weak_ptr<PrintInteractionController> controller)
    : controller_(std::move(controller)) {
    setTitle("Printer Options");
    // Five rows is the fullest panel: printer, copies, range, duplex and note, 5 * 44 = 220 high.
    setPreferredContentSize({320, 5 * kRowHeight});
}

void PrintPanelController::viewDidLoad() {
    auto pc = controller_.lock();
    // Without a controller the view stays empty and the control pointers stay null, hence the null
    // checks in the other methods.
    if (!pc) return;
    // The buttons belong to this controller, so a strong capture in their handlers would keep it
    // alive in a cycle.
    auto weak = platform::weakSelf(this);
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->cancelTapped();
        }));
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withTitle("Print", ui::BarButtonItemStyle::Done, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->printTapped();
        }));

    const double width = view()->bounds().width();
    double y = 0;
    // Captures y by reference, so a label lands on the current row; advance y only after the row's
    // other controls are placed.
    auto label = [&](const std::string& text, double w) {
        auto l = ui::Label::create({kMargin, y, w, kRowHeight});
        l->setText(text);
        view()->addSubview(l);
        return l;
    };
    label("Printer: " + PrintInteractionController::printerName(), width - 2 * kMargin);
    y += kRowHeight;

    // The 100 taken off leaves room for the two buttons: at width 320 the label ends at 205, where
    // "-" starts, and "+" runs from 255 to 299.
    copiesLabel_ = label(fmt::format("Copies: {}", pc->copies()), width - 2 * kMargin - 100);
    copiesLabel_->setTag(kCopiesTag);
    for (auto [title, by, x] : {std::tuple{"-", -1, width - kMargin - 100}, std::tuple{"+", 1, width - kMargin - 50}}) {
        auto button = ui::Button::create(ui::ButtonType::System, {x, y + 4, 44, kRowHeight - 8});
        button->setTitle(title);
        button->addTarget(ui::TouchUpInside, [weak, by = by](ui::Control&) {
            if (auto self = weak.lock()) self->changeCopies(by);
        });
        view()->addSubview(button);
    }
    y += kRowHeight;

    if (pc->showsPageRange()) {
        label("Range", 80);
        rangeField_ = ui::TextField::create({kMargin + 80, y + 4, width - 2 * kMargin - 80, kRowHeight - 8});
        rangeField_->setPlaceholder("All Pages");
        rangeField_->setTag(kRangeTag);
        view()->addSubview(rangeField_);
        y += kRowHeight;
    }
    if (pc->printInfo().duplex != PrintDuplex::None) {
        label("Double-sided", width - 2 * kMargin - 60);
        duplexSwitch_ = ui::Switch::create({width - kMargin - 51, y + 6, 51, 31});
        // Starts on because this row exists only when the job already asks for two sides.
        duplexSwitch_->setOn(true);
        duplexSwitch_->setTag(kDuplexTag);
        view()->addSubview(duplexSwitch_);
        y += kRowHeight;
    }
    noteLabel_ = label("", width - 2 * kMargin);
    noteLabel_->setHidden(true);
}

void PrintPanelController::changeCopies(int64_t by) {
    auto pc = controller_.lock();
    if (!pc) return;
    pc->setCopies(pc->copies() + by);
    // Reads the count back instead of adding to the old text, so the label shows what the
    // controller holds.
    if (copiesLabel_) copiesLabel_->setText(fmt::format("Copies: {}", pc->copies()));
}

void PrintPanelController::printTapped() {
    auto pc = controller_.lock();
    if (!pc || pc->isPrinting()) return;
    if (rangeField_) {
        auto range = PageRange::parse(rangeField_->text());
        // On a range that does not parse, the controller keeps the page range it had.
        if (!range) {
            // Nothing is printed until the range reads as pages.
            showNote("The page range \"" + rangeField_->text() + "\" is not one of the forms 3 or 2-5.");
            return;
        }
        pc->setPageRange(*range);
    }
    // Two-sided along the edge the job asked for; off prints one side.
    if (duplexSwitch_ && !duplexSwitch_->isOn()) pc->setDuplex(PrintDuplex::None);
    // Copied now, so a later message quotes the range that was sent even if the field is edited
    // meanwhile.
    const std::string range = rangeField_ ? rangeField_->text() : std::string();
    auto weak = platform::weakSelf(this);
    const bool started = pc->print([weak, range](const PrintInteractionController::Printed& printed) {
        auto self = weak.lock();
        if (!self || printed.job) return;  // printed: the panel is gone
        if (const int64_t pages = printed.pagesWhenPastTheLast; pages > 0)
            // Nothing was printed: the range names pages the document does not have.
            self->showNote(
                fmt::format("The page range \"{}\" goes past the last page: the document has {} "
                            "page{}.",
                            range, pages, pages == 1 ? "" : "s"));
        else self->showNote("The job could not be printed.");
    });
    // Written after print() returns, so an outcome shows only if its callback runs later than this
    // line.
    if (started) showNote("Printing...");
    else showNote("The job could not be printed.");
}

void PrintPanelController::showNote(const std::string& text) {
    if (!noteLabel_) return;
    noteLabel_->setText(text);
    noteLabel_->setHidden(false);
}

void PrintPanelController::cancelTapped() {
    if (auto pc = controller_.lock()) pc->cancel();
}

}  // namespace platform::print
