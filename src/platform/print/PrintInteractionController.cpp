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

// Writes `data` to a new file in `folder` named after `stem` (with " 2", " 3", ... when taken).
std::optional<fs::path> writeNew(const fs::path& folder, const std::string& stem, const std::string& ext,
                                 const std::vector<uint8_t>& data) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto nameFor = [&](int n) {
        std::string name = n == 1 ? stem : fmt::format("{} {}", stem, n);
        return folder / (ext.empty() ? name : name + "." + ext);
    };
    return AtomicFile::writeNew(nameFor, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}
}  // namespace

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

int64_t PrintInteractionController::pageCount() const {
    if (formatter_) return formatter_->pageCount();
    if (!item_) return 0;
    if (Ascii::lowered(fs::path(*item_).extension().string()) != ".pdf") return 1;
    auto document = PdfDocument::open(*item_);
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

std::optional<PrintJob> PrintInteractionController::print() {
    if (!presented_) return std::nullopt;
    PrintJob job{info_.jobName,
                 info_.outputType,
                 info_.duplex,
                 showsPageRange_,
                 fromItem_ != nullptr,
                 printerName(),
                 copies_,
                 pages_,
                 {},
                 {},
                 {}};
    std::vector<uint8_t> data;
    std::string ext;
    // The job name without its extension; the copy takes the printed data's own.
    std::string stem = safeName(info_.jobName);
    if (auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.erase(dot);
    if (item_) {
        const FileDescriptor in = FileDescriptor::openFile(*item_);
        if (!in || !in.readUpTo(data, SIZE_MAX)) return std::nullopt;
        job.source = *item_;
        ext = fs::path(*item_).extension().string();
        if (!ext.empty()) ext.erase(0, 1);
    } else if (formatter_) {
        data = formatter_->printedData();
        job.source = "formatter";
        ext = formatter_->fileExtension();
    } else {
        return std::nullopt;
    }
    auto out = writeNew(printsFolder(), stem, ext, data);
    if (!out) {
        PZ_LOG_ERROR(kLogClass, __func__, "cannot write the copy of {}", info_.jobName);
        return std::nullopt;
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
    Error error;
    if (!AtomicFile::write(job.ticket, ticket.toJSON(true) + "\n", &error)) {
        PZ_LOG_ERROR(kLogClass, __func__, "cannot write the ticket of {}: {}", info_.jobName,
                     error.localizedDescription());
        std::error_code ec;
        fs::remove(*out, ec);
        return std::nullopt;
    }
    jobs_.push_back(job);
    PZ_LOG(kLogClass, __func__, "job={} output={} copies={} pages={}", job.jobName, out->filename().string(),
           job.copies, job.pages.toString());
    close(true);
    return job;
}

void PrintInteractionController::popoverControllerDidDismissPopover(ui::PopoverController&) { cancel(); }

void PrintInteractionController::cancel() {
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
