// Fuzz target: whatever bytes it is given are decoded as an MHT file into a scratch folder; every
// part must have been placed inside that folder, nothing may appear beside it, and the page
// answered must be a file the decoder wrote.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/FileStatus.h"
#include "platform/foundation/SafePath.h"
#include "viewers/engine/MhtFormatParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-mht-" + std::to_string(::getpid()));
    const fs::path out = work / "out";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(out);
    auto decoder = MhtFormatParser::instanceWithData(std::vector<uint8_t>(data, data + size));
    decoder->setTempRootFolder(out.string());
    const std::string root = decoder->parser();
    if (!root.empty() && !platform::SafePath::isWithin(out.string(), root)) __builtin_trap();
    // The page answered is the one written: a regular file, never a link found in its place.
    if (!root.empty() && !platform::FileStatus::isFile(root)) __builtin_trap();
    for (const auto& f : decoder->files())
        if (!f->basePath().empty() && !platform::SafePath::isWithin(out.string(), f->fullPath())) __builtin_trap();
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.path() != out) __builtin_trap();
    fs::remove_all(work, ec);
    return 0;
}
