// Fuzz target: whatever bytes it is given open as a PDF (or are refused), and every page of what
// opens reports its size and draws a small tile.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pdf/PdfDocument.h"

// poppler finds its fonts through fontconfig, whose cache lives as long as the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-pdf-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path input = work / "input.pdf";
    {
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto doc = platform::PdfDocument::open(input.string());
    if (!doc) return 0;
    for (int page = 1; page <= doc->pageCount() && page <= 8; ++page) {
        (void)doc->pageSize(page);
        (void)doc->pageRotation(page);
        (void)doc->renderTile(page, 0.25, {{0, 0}, {64, 64}});
    }
    return 0;
}
