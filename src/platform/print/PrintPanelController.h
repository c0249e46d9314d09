// PrintPanelController.h — the screen of the print panel ("Printer Options"): the printer, the
// copies with a minus and a plus button, a page-range field ("All Pages" while empty) where the
// job shows a range, a "Double-sided" switch where the job prints on both sides, and Cancel and
// Print in its bar. It edits the choices of its print controller and presses its buttons; a line
// under the choices says what became of a Print that printed nothing, and "Printing..." while the
// print's job runs (Cancel stops it). Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/controllers/ViewController.h"

namespace platform::ui {
class Label;
class Switch;
class TextField;
}  // namespace platform::ui

namespace platform::print {

class PrintInteractionController;

class PrintPanelController : public ui::ViewController {
public:
    static constexpr int64_t kCopiesTag = 7001;
    static constexpr int64_t kRangeTag = 7002;
    static constexpr int64_t kDuplexTag = 7003;

    explicit PrintPanelController(std::weak_ptr<PrintInteractionController> controller);

    void viewDidLoad() override;
    std::string className() const override { return "PrintPanelController"; }

    // The buttons of the panel.
    void printTapped();
    void cancelTapped();
    void changeCopies(int64_t by);

private:
    void showNote(const std::string& text);

    std::weak_ptr<PrintInteractionController> controller_;
    std::shared_ptr<ui::Label> copiesLabel_;
    std::shared_ptr<ui::TextField> rangeField_;
    std::shared_ptr<ui::Switch> duplexSwitch_;
    std::shared_ptr<ui::Label> noteLabel_;  // "Printing...", or why nothing was printed
};

}  // namespace platform::print
