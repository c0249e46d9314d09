// Fuzz target: the rar and 7z readers (libarchive underneath) list, ask about encryption and
// extract whatever bytes they are given, as a ".rar" and as a ".7z".
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlacedLinks.h"
#include "archive/core/U7ZArchive.h"
#include "archive/core/URarArchive.h"
#include "archive/core/ZipEntry.h"

namespace {

// Goes through one reader's life in a fixed order: list, whole extraction, then single entries.
// The listing has to come first, since endsOf picks its entries from the root handed to the
// reader, and a root without children skips the last loop.
template <class Reader>
void run(const std::filesystem::path& input, const std::filesystem::path& out) {
    auto root = ZipEntry::rootEntry();
    Reader reader(input.string(), root, {}, std::nullopt);
    reader.listFiles();
    reader.isEncrypted();
    reader.unArchivePath(out.string());
    // When nothing was extracted and the folder is missing, the iterator inside only sets its
    // error code, so the check passes.
    fuzzcheck::checkPlacedLinks(out);
    for (const auto& entry : fuzzcheck::endsOf(*root)) reader.unArchivePath(entry, (out / "part").string());
    // Both inputs are written before the first run, so each run must allow both names.
    fuzzcheck::checkNothingBeside(out.parent_path(), {"input.rar", "input.7z", "out"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-rar7z-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path out = work / "out";
    for (const char* name : {"input.rar", "input.7z"}) {
        std::ofstream f(work / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    run<URarArchive>(work / "input.rar", out);
    // This run extracts into the folder the first one filled; it is cleared only after both.
    run<U7ZArchive>(work / "input.7z", out);
    std::error_code ec;
    fs::remove_all(out, ec);
    return 0;
}
