// PrintInteractionController.h — the print dialog. Presenting shows the print panel ("Printer
// Options": the printer, the number of copies, the page range where the job offers one, two-sided
// printing where the job asks for it, and the buttons Print and Cancel): on a phone as a screen
// over the application, on a tablet in a popover from the bar button given. Print (the user's
// button, or print()) puts a copy of what was printed into device/Prints of the container with the
// job's settings beside it, and closes the panel; Cancel closes it and writes nothing. Whether the
// device offers printing, and the printer's name, are settings of this stand-in. Main thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/PrintInfo.h"
#include "platform/ui/controllers/PopoverController.h"

namespace platform::ui {
class BarButtonItem;
class NavigationController;
}  // namespace platform::ui

namespace platform::print {

class PrintPanelController;

class PrintInteractionController : public std::enable_shared_from_this<PrintInteractionController>,
                                   public ui::PopoverControllerDelegate {
public:
    // Told once when the panel closes: whether a job was printed.
    using Completion = std::function<void(bool printed)>;

    // The shared controller; none when the device offers no printing.
    static std::shared_ptr<PrintInteractionController> sharedPrintController();
    static bool isPrintingAvailable();
    static void setPrintingAvailable(bool available);
    // The printer the panel offers ("Printer" unless set).
    static std::string printerName();
    static void setPrinterName(std::string name);
    // Whether a file can be printed: an existing PDF or picture file.
    static bool canPrintURL(const std::string& path);
    static std::filesystem::path printsFolder();

    const PrintInfo& printInfo() const { return info_; }
    void setPrintInfo(PrintInfo info) { info_ = std::move(info); }
    bool showsPageRange() const { return showsPageRange_; }
    void setShowsPageRange(bool on) { showsPageRange_ = on; }
    // What is printed: a file, or a view's formatter (setting one clears the other).
    const std::optional<std::string>& printingItem() const { return item_; }
    void setPrintingItem(std::optional<std::string> path);
    const std::shared_ptr<PrintFormatter>& printFormatter() const { return formatter_; }
    void setPrintFormatter(std::shared_ptr<PrintFormatter> f);
    // The pages of what is printed: a PDF file's pages, one for a picture, the formatter's; 0 when
    // not known (a PDF that does not open).
    int64_t pageCount() const;

    // Shows the panel over the application's screens, or in a popover pointing at a bar button.
    // A panel already up is closed first (as cancelled).
    void presentAnimated(bool animated, Completion completion = {});
    void presentFromBarButtonItem(const std::shared_ptr<ui::BarButtonItem>& item, bool animated,
                                  Completion completion = {});
    bool isPresented() const { return presented_; }
    const std::shared_ptr<ui::BarButtonItem>& presentedFromItem() const { return fromItem_; }
    // The panel's screen while it is up (tests read it).
    std::shared_ptr<PrintPanelController> panel() const;

    // The panel's choices for the next job: copies (at least 1) and pages; they start at 1 and
    // all pages with every presentation.
    int64_t copies() const { return copies_; }
    void setCopies(int64_t n) { copies_ = n < 1 ? 1 : n; }
    const PageRange& pageRange() const { return pages_; }
    void setPageRange(PageRange r) { pages_ = r; }
    void setDuplex(PrintDuplex d) { info_.duplex = d; }

    // The user's buttons. Print writes the copy and its ticket, records the job and closes the
    // panel (none, and the panel stays, when there is nothing to print or the copy cannot be
    // written); Cancel closes it.
    std::optional<PrintJob> print();
    void cancel();
    const std::vector<PrintJob>& jobs() const { return jobs_; }

    // A tap beside the popover on a tablet cancels, as the Cancel button does.
    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

    // A fresh controller and printing available (tests).
    static void reset();

private:
    void show(const std::shared_ptr<ui::BarButtonItem>& item, Completion completion);
    void close(bool printed);

    PrintInfo info_;
    bool showsPageRange_ = false;
    std::optional<std::string> item_;
    std::shared_ptr<PrintFormatter> formatter_;
    bool presented_ = false;
    std::shared_ptr<ui::BarButtonItem> fromItem_;
    int64_t copies_ = 1;
    PageRange pages_;
    Completion completion_;
    std::shared_ptr<ui::NavigationController> panelStack_;
    std::shared_ptr<ui::PopoverController> popover_;
    std::vector<PrintJob> jobs_;
};

}  // namespace platform::print
