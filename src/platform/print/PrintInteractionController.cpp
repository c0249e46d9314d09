#include "platform/print/PrintInteractionController.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>

#include <fmt/format.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/ui/controllers/BarButtonItem.h"

namespace fs = std::filesystem;

namespace platform::print {

namespace {
std::atomic<bool> g_available{true};
std::shared_ptr<PrintInteractionController>& sharedSlot() {
    static std::shared_ptr<PrintInteractionController> shared;
    return shared;
}

// A job name as a file name: no separators or control characters, never empty or a dot name.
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
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return false;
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

void PrintInteractionController::presentAnimated(bool) {
    presented_ = true;
    fromItem_.reset();
}

void PrintInteractionController::presentFromBarButtonItem(const std::shared_ptr<ui::BarButtonItem>& item, bool) {
    presented_ = true;
    fromItem_ = item;
}

std::optional<PrintJob> PrintInteractionController::print() {
    if (!presented_) return std::nullopt;
    PrintJob job{info_.jobName, info_.outputType, info_.duplex, showsPageRange_, fromItem_ != nullptr, {}, {}};
    std::vector<uint8_t> data;
    std::string ext;
    // The job name without its extension; the copy takes the printed data's own.
    std::string stem = safeName(info_.jobName);
    if (auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.erase(dot);
    if (item_) {
        std::ifstream in(*item_, std::ios::binary);
        if (!in) return std::nullopt;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
        PZ_LOG_ERROR("PrintInteractionController", __func__, "cannot write the copy of {}", info_.jobName);
        return std::nullopt;
    }
    job.output = *out;
    presented_ = false;
    fromItem_.reset();
    jobs_.push_back(job);
    PZ_LOG("PrintInteractionController", __func__, "job={} output={}", job.jobName, out->filename().string());
    return job;
}

void PrintInteractionController::cancel() {
    presented_ = false;
    fromItem_.reset();
}

void PrintInteractionController::reset() {
    sharedSlot().reset();
    g_available = true;
}

}  // namespace platform::print
