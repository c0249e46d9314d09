// PrintInteractionController.h — the print dialog. Presenting shows it; printing (the user's
// "Print") records the job and puts a copy of what was printed into device/Prints of the container.
// Whether the device offers printing is a setting of this stand-in. Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/PrintInfo.h"

namespace platform::ui {
class BarButtonItem;
}

namespace platform::print {

class PrintInteractionController {
public:
    // The shared controller; none when the device offers no printing.
    static std::shared_ptr<PrintInteractionController> sharedPrintController();
    static bool isPrintingAvailable();
    static void setPrintingAvailable(bool available);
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

    // Shows the dialog as a sheet, or pointing at a bar button.
    void presentAnimated(bool animated);
    void presentFromBarButtonItem(const std::shared_ptr<ui::BarButtonItem>& item, bool animated);
    bool isPresented() const { return presented_; }
    const std::shared_ptr<ui::BarButtonItem>& presentedFromItem() const { return fromItem_; }

    // The user's buttons: Print writes the copy and records the job (none when there is nothing
    // to print or the copy cannot be written); Cancel closes the dialog.
    std::optional<PrintJob> print();
    void cancel();
    const std::vector<PrintJob>& jobs() const { return jobs_; }

    // A fresh controller and printing available (tests).
    static void reset();

private:
    PrintInfo info_;
    bool showsPageRange_ = false;
    std::optional<std::string> item_;
    std::shared_ptr<PrintFormatter> formatter_;
    bool presented_ = false;
    std::shared_ptr<ui::BarButtonItem> fromItem_;
    std::vector<PrintJob> jobs_;
};

}  // namespace platform::print
