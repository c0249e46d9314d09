#include "platform/print/PrintInteractionController.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileStatus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Value.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/print/PrintPanelController.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/PopoverController.h"
#include "platform/ui/controllers/Window.h"

namespace {
constexpr const char* kLogClass = "PrintInteractionController";
}  // namespace

namespace fs = std::filesystem;

namespace platform::print {

namespace {
std::atomic<bool> g_available{true};
Mutex gNameMutex;
std::string& printerSlot() PZ_REQUIRES(gNameMutex) {
    static std::string name = "Printer";
    return name;
}
std::shared_ptr<PrintInteractionController>& sharedSlot() {
    static std::shared_ptr<PrintInteractionController> shared;
    return shared;
}

// A job name as a file name: no separators (a job named after a page's title may hold a "/", and
// "\" is one elsewhere), no control characters (a line break would split the name in every listing
// read line by line), never empty or a dot name (a hidden copy). The ticket keeps the name as given.
std::string safeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) out += (c == '/' || c == '\\' || c < 0x20) ? '_' : char(c);
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    if (out.empty()) out = "Print";
    return out;
}

// What a print's job reads from the file it prints at a time: between two blocks it looks whether
// it should stop.
constexpr size_t kCopyBlock = size_t(1) << 20;

// Writes a new file in `folder` named after `stem` (with " 2", " 3", ... when taken), filled by
// `fill`. The copy is no one's only copy of anything: its new name needs no flush to disk (which,
// for a large copy, would hold the job where it cannot stop), and printing again makes it again.
std::optional<fs::path> writeNew(const fs::path& folder, const std::string& stem, const std::string& ext,
                                 const std::function<bool(AtomicFile&, Error*)>& fill, Error* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // What a print that the end of the program (or a kill) cut short left on its way.
    AtomicFile::removeStaleTemporaries(folder);
    auto nameFor = [&](int n) {
        std::string name = n == 1 ? stem : fmt::format("{} {}", stem, n);
        return folder / (ext.empty() ? name : name + "." + ext);
    };
    return AtomicFile::writeNewWith(nameFor, fill, AtomicFile::Durability::Copy, error);
}

// Copies what `in` has left to read into `out` a block at a time, until the calling job is cancelled
// (then false, with ECANCELED).
bool copyUnlessCancelled(const FileDescriptor& in, AtomicFile& out, Error* error) {
    std::vector<char> block(kCopyBlock);
    const auto job = Thread::current();
    for (;;) {
        if (job->isCancelled()) return setError(error, Error::posix(ECANCELED, out.path().string()));
        Error readError;
        const ssize_t n = in.readFully(block.data(), block.size(), &readError);
        if (n < 0) return setError(error, readError);
        if (n > 0 && !out.write(block.data(), size_t(n), error)) return false;
        if (size_t(n) < block.size()) return true;
    }
}

// What a print's job is given when it starts: all it reads, its own.
struct PrintOrder {
    PrintJob job;
    std::optional<std::string> item;
    std::shared_ptr<PrintFormatter> formatter;
    std::string stem;  // the copy's name without its extension
};

// The print's job: the pages checked, the copy and its ticket written. Nothing of the controller.
PrintInteractionController::Printed printOrder(PrintOrder order) {
    PrintInteractionController::Printed printed;
    PrintJob& job = order.job;
    const auto thread = Thread::current();
    PZ_LOG(kLogClass, "print", "job={} printing", job.jobName);
    if (!job.pages.isAll()) {
        // A range that names pages the document does not have prints nothing.
        const int64_t pages = PrintInteractionController::pageCountOf(order.item, order.formatter);
        if (pages > 0 && job.pages.last > pages) {
            printed.pagesWhenPastTheLast = pages;
            return printed;
        }
    }
    if (thread->isCancelled()) return printed;
    std::string ext;
    Error error;
    std::optional<fs::path> out;
    if (order.item) {
        job.source = *order.item;
        ext = fs::path(*order.item).extension().string();
        if (!ext.empty()) ext.erase(0, 1);
        const FileDescriptor in = FileDescriptor::openFile(*order.item, 0, &error);
        if (in)
            out = writeNew(
                PrintInteractionController::printsFolder(), order.stem, ext,
                [&in](AtomicFile& file, Error* e) { return copyUnlessCancelled(in, file, e); }, &error);
    } else {
        job.source = "formatter";
        ext = order.formatter->fileExtension();
        const std::vector<uint8_t> data = order.formatter->printedData();
        if (!thread->isCancelled())
            out = writeNew(
                PrintInteractionController::printsFolder(), order.stem, ext,
                [&data](AtomicFile& file, Error* e) { return file.write(data.data(), data.size(), e); }, &error);
    }
    if (!out) {
        if (!thread->isCancelled())
            PZ_LOG_ERROR(kLogClass, "print", "cannot write the copy of {}: {}", job.jobName,
                         error.localizedDescription());
        return printed;
    }
    job.output = *out;
    // The settings of the job, as the printer received them with the document. A job named after
    // a file keeps the file's name, which need not be UTF-8: written as the settings write such text.
    static const char* kDuplexNames[] = {"none", "long edge", "short edge"};
    static const char* kOutputNames[] = {"general", "photo", "grayscale"};
    const Value ticket(Value::Dictionary{{"job", job.jobName},
                                         {"printer", job.printer},
                                         {"copies", job.copies},
                                         {"pages", job.pages.toString()},
                                         {"duplex", kDuplexNames[int(job.duplex)]},
                                         {"output", kOutputNames[int(job.outputType)]},
                                         {"document", out->filename().string()}});
    job.ticket = fs::path(out->string() + ".job");
    if (thread->isCancelled() || !AtomicFile::write(job.ticket, ticket.toJSON(true) + "\n", &error)) {
        if (!thread->isCancelled())
            PZ_LOG_ERROR(kLogClass, "print", "cannot write the ticket of {}: {}", job.jobName,
                         error.localizedDescription());
        std::error_code ec;
        fs::remove(*out, ec);
        return printed;
    }
    printed.job = std::move(job);
    return printed;
}
}  // namespace

PrintInteractionController::~PrintInteractionController() { printJobs_.retireJobs(); }

std::shared_ptr<PrintInteractionController> PrintInteractionController::sharedPrintController() {
    if (!g_available) return nullptr;
    auto& s = sharedSlot();
    if (!s) s = std::make_shared<PrintInteractionController>();
    return s;
}

bool PrintInteractionController::isPrintingAvailable() { return g_available; }
void PrintInteractionController::setPrintingAvailable(bool available) { g_available = available; }

bool PrintInteractionController::canPrintURL(const std::string& path) {
    if (!FileStatus::leadsToFile(path)) return false;
    std::string ext = fs::path(path).extension().string();
    ext = platform::Ascii::lowered(ext);
    static const char* kPrintable[] = {".pdf", ".jpg", ".jpeg", ".png", ".gif", ".bmp", ".tif", ".tiff", ".heic"};
    return std::find(std::begin(kPrintable), std::end(kPrintable), ext) != std::end(kPrintable);
}

fs::path PrintInteractionController::printsFolder() { return Container::device() / "Prints"; }

void PrintInteractionController::setPrintingItem(std::optional<std::string> path) {
    item_ = std::move(path);
    if (item_) formatter_.reset();
}

void PrintInteractionController::setPrintFormatter(std::shared_ptr<PrintFormatter> f) {
    formatter_ = std::move(f);
    if (formatter_) item_.reset();
}

int64_t PrintInteractionController::pageCountOf(const std::optional<std::string>& path,
                                                const std::shared_ptr<PrintFormatter>& formatter) {
    if (formatter) return formatter->pageCount();
    if (!path) return 0;
    if (Ascii::lowered(fs::path(*path).extension().string()) != ".pdf") return 1;
    if (FileStatus::fileSize(*path).value_or(0) >= PdfDocument::kLargestFileOpened) return 0;
    auto document = PdfDocument::open(*path);
    return document ? document->pageCount() : 0;
}

std::string PageRange::toString() const {
    if (isAll()) return "all";
    return first == last ? std::to_string(first) : fmt::format("{}-{}", first, last);
}

std::optional<PageRange> PageRange::parse(const std::string& text) {
    size_t at = 0;
    auto blanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    };
    // A page number: digits only, small enough for any document.
    auto number = [&]() -> std::optional<int64_t> {
        blanks();
        const size_t start = at;
        int64_t n = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9)
            n = n * 10 + (text[at++] - '0');
        if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return std::nullopt;
        blanks();
        return n;
    };
    blanks();
    if (at == text.size()) return PageRange{};
    auto first = number();
    if (!first || *first < 1) return std::nullopt;
    PageRange r{*first, *first};
    if (at < text.size() && text[at] == '-') {
        ++at;
        auto last = number();
        if (!last || *last < *first) return std::nullopt;
        r.last = *last;
    }
    if (at != text.size()) return std::nullopt;
    return r;
}

std::string PrintInteractionController::printerName() {
    MutexLock lock(gNameMutex);
    return printerSlot();
}

void PrintInteractionController::setPrinterName(std::string name) {
    MutexLock lock(gNameMutex);
    printerSlot() = std::move(name);
}

std::shared_ptr<PrintPanelController> PrintInteractionController::panel() const {
    if (!panelStack_ || panelStack_->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<PrintPanelController>(panelStack_->viewControllers().front());
}

void PrintInteractionController::presentAnimated(bool, Completion completion) { show(nullptr, std::move(completion)); }

void PrintInteractionController::presentFromBarButtonItem(const std::shared_ptr<ui::BarButtonItem>& item, bool,
                                                          Completion completion) {
    show(item, std::move(completion));
}

void PrintInteractionController::show(const std::shared_ptr<ui::BarButtonItem>& item, Completion completion) {
    stopPrinting();
    if (presented_) close(false);
    presented_ = true;
    fromItem_ = item;
    completion_ = std::move(completion);
    copies_ = 1;
    pages_ = {};
    auto window = ui::Application::shared().keyWindow();
    if (!window || !window->rootViewController()) return;  // nothing to show it in: the buttons still work
    panelStack_ = ui::NavigationController::create(std::make_shared<PrintPanelController>(weak_from_this()));
    if (item) {
        popover_ = ui::PopoverController::create(panelStack_);
        popover_->setDelegate(std::weak_ptr<ui::PopoverControllerDelegate>(shared_from_this()));
        popover_->presentFromBarButtonItem(item, true);
    } else {
        window->rootViewController()->presentViewController(panelStack_, true);
    }
}

void PrintInteractionController::close(bool printed) {
    auto keep = shared_from_this();
    presented_ = false;
    fromItem_.reset();
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
    } else if (panelStack_ && panelStack_->presentingViewController()) {
        panelStack_->dismissViewController(true);
    }
    panelStack_.reset();
    if (auto done = std::move(completion_)) {
        completion_ = {};
        done(printed);
    }
}

bool PrintInteractionController::print(PrintDone done) {
    if (!presented_ || printing_ || (!item_ && !formatter_)) return false;
    PrintOrder order{PrintJob{info_.jobName,
                              info_.outputType,
                              info_.duplex,
                              showsPageRange_,
                              fromItem_ != nullptr,
                              printerName(),
                              copies_,
                              pages_,
                              {},
                              {},
                              {}},
                     item_, formatter_, safeName(info_.jobName)};
    // The job name without its extension; the copy takes the printed data's own.
    if (auto dot = order.stem.rfind('.'); dot != std::string::npos && dot > 0) order.stem.erase(dot);
    std::weak_ptr<PrintInteractionController> weak = weak_from_this();
    printWait_ = std::make_unique<ui::ContentLoading::Wait>();
    printing_ = printJobs_.start(
        [weak, order = std::move(order), done = std::move(done)]() mutable {
            const Printed printed = printOrder(std::move(order));
            const auto thread = Thread::current();
            // Told only while this print is still the one under way (a Cancel or a new panel stopped it).
            performOnMainUnlessCancelled([&] {
                if (auto self = weak.lock()) self->printEnded(thread, printed, done);
            });
        },
        "PrintInteractionController.print");
    return true;
}

void PrintInteractionController::printEnded(const std::shared_ptr<Thread>& thread, const Printed& printed,
                                            const PrintDone& done) {
    if (thread != printing_) return;
    printing_.reset();
    printWait_.reset();
    if (printed.job) {
        jobs_.push_back(*printed.job);
        PZ_LOG(kLogClass, "print", "job={} output={} copies={} pages={}", printed.job->jobName,
               printed.job->output.filename().string(), printed.job->copies, printed.job->pages.toString());
    }
    // The panel closes before its owner hears of the job, as a dialog does.
    if (printed.job) close(true);
    if (done) done(printed);
}

void PrintInteractionController::stopPrinting() {
    printWait_.reset();
    if (!printing_) return;
    printing_->cancel();
    printing_.reset();
}

void PrintInteractionController::popoverControllerDidDismissPopover(ui::PopoverController&) { cancel(); }

void PrintInteractionController::cancel() {
    stopPrinting();
    if (!presented_) return;
    close(false);
}

void PrintInteractionController::reset() {
    if (auto& s = sharedSlot(); s && s->presented_) s->close(false);
    sharedSlot().reset();
    g_available = true;
    setPrinterName("Printer");
}

}  // namespace platform::print
