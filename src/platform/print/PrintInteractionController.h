// PrintInteractionController.h — the print dialog. Presenting shows the print panel ("Printer
// Options": the printer, the number of copies, the page range where the job offers one, two-sided
// printing where the job asks for it, and the buttons Print and Cancel): on a phone as a screen
// over the application, on a tablet in a popover from the bar button given. Print (the user's
// button, or print()) puts a copy of what was printed into device/Prints of the container with the
// job's settings beside it, and closes the panel; Cancel closes it and writes nothing. Whether the
// device offers printing, and the printer's name, are settings of this stand-in.
//
// What Print does with the document is the print's job, never the main loop's: a printed file may
// be of any size (a PDF of a gigabyte that the viewer will not show), and counting a damaged PDF's
// pages keeps poppler busy for as long as it likes. The job reads what it prints from the file, a
// block at a time, and stops at its next block when it is cancelled (Cancel on the panel, the end
// of the program); a count inside poppler cannot stop, and the end of the program abandons it.
//
// Main thread only; the print's job holds what it uses itself and reaches the controller only on
// the main thread.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JobOwner.h"
#include "platform/print/PrintInfo.h"
#include "platform/ui/ContentLoading.h"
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
    // What a Print came to, told once its job has ended (on the main thread): the job printed, or
    // none; with the document's page count when none was printed because the range went past it.
    struct Printed {
        std::optional<PrintJob> job;
        int64_t pagesWhenPastTheLast = 0;
    };
    using PrintDone = std::function<void(const Printed&)>;

    PrintInteractionController() = default;
    // A print under way is abandoned (its job holds what it uses).
    ~PrintInteractionController() override;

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
    // not known (a PDF that does not open, or one too large to be opened). Opens the PDF: on a job.
    // Any thread.
    static int64_t pageCountOf(const std::optional<std::string>& path,
                               const std::shared_ptr<PrintFormatter>& formatter);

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

    // The user's buttons. Print starts the print's job and answers at once whether it did (not while
    // the panel is down, nothing is to be printed or a print is under way). The job checks a range
    // that names pages against the document's pages, writes the copy and its ticket; then the job
    // is recorded, the panel closes and `done` is told. A range past the last page, or a copy that
    // cannot be written, prints nothing: the panel stays, and `done` is told why. Cancel stops a
    // print under way (a copy not yet in place is dropped, and no job is recorded) and closes the
    // panel.
    bool print(PrintDone done = {});
    bool isPrinting() const { return printing_ != nullptr; }
    void cancel();
    const std::vector<PrintJob>& jobs() const { return jobs_; }

    // A tap beside the popover on a tablet cancels, as the Cancel button does.
    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

    // A fresh controller and printing available (tests).
    static void reset();

private:
    void show(const std::shared_ptr<ui::BarButtonItem>& item, Completion completion);
    void close(bool printed);
    // Cancels the print under way, if any: its end is told to nobody.
    void stopPrinting();
    // The end of the print's job `thread`, on the main thread.
    void printEnded(const std::shared_ptr<Thread>& thread, const Printed& printed, const PrintDone& done);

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
    std::shared_ptr<Thread> printing_;  // the print's job under way
    // The console writes the screen once the print has come to something, as the user sees it.
    std::unique_ptr<ui::ContentLoading::Wait> printWait_;
    JobOwner printJobs_{"PrintInteractionController"};  // last: its jobs end first
};

}  // namespace platform::print
